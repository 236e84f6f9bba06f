// Many resources at once, as Terraform runs them: every create is sent once
// with its own values, whatever the order of the parallel calls.
#include <set>
#include <string>

#include <fmt/format.h>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::IsEmpty;

constexpr int kCount = 40;

TEST_F(AcceptanceTest, FortyHealthChecksWithParallelismTwenty) {
  auto& store = mount({.basePath = "/healthCheck",
                       .wrapperKey = "healthCheck",
                       .idPrefix = "hc-",
                       .options = {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"}});
  write(fmt::format(R"(resource "tarvenix_health_check" "many" {{
  count         = {}
  name          = "web-${{count.index}}"
  resource_id   = "sig-${{count.index}}"
  proxy_address = "http://proxy.example"
  proxy_port    = 8000 + count.index
}})",
                    kCount));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply", "-parallelism=20"}, 0));

  auto posts = requestsTo("POST", "/healthCheck");
  EXPECT_EQ(posts.size(), static_cast<size_t>(kCount));
  std::set<std::string> sent;
  for (auto const& post : posts) {
    auto const record = post.Json()["healthCheck"];
    auto const name = record.value("name", "");
    auto const index = name.substr(name.find('-') + 1);
    EXPECT_EQ(record.value("resourceId", ""), "sig-" + index) << post.body;
    EXPECT_EQ(record.value("proxyPort", 0), 8000 + std::stoi(index)) << post.body;
    sent.insert(name);
  }
  EXPECT_EQ(sent.size(), static_cast<size_t>(kCount)) << "a health check was sent twice or not at all";
  EXPECT_EQ(store.All().size(), static_cast<size_t>(kCount));
  EXPECT_EQ(stateList().size(), static_cast<size_t>(kCount));

  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode", "-parallelism=20"}, 0));

  ASSERT_TRUE(expectExit({"destroy", "-parallelism=20"}, 0));
  EXPECT_THAT(store.All(), IsEmpty());
  EXPECT_THAT(stateList(), IsEmpty());
}

}  // namespace
}  // namespace tarvenix::acceptance
