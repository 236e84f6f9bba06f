// Many resources at once, as Terraform runs them: every create is sent once
// with its own values, whatever the order of the parallel calls.
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::IsEmpty;

// Also sets the range of ports: proxy_port runs from 8000 to 8039.
constexpr int kCount = 40;

TEST_F(AcceptanceTest, FortyHealthChecksWithParallelismTwenty) {
  auto& store = mount({.basePath = "/healthCheck",
                       .wrapperKey = "healthCheck",
                       .idPrefix = "hc-",
                       .options = {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"}});
  // fmt reads doubled braces as single ones, so "web-${{count.index}}" reaches Terraform as
  // "web-${count.index}". The one plain {} takes kCount.
  write(fmt::format(R"(resource "tarvenix_health_check" "many" {{
  count         = {}
  name          = "web-${{count.index}}"
  resource_id   = "sig-${{count.index}}"
  proxy_address = "http://proxy.example"
  proxy_port    = 8000 + count.index
}})",
                    kCount));
  ASSERT_TRUE(init());
  // Terraform runs 10 operations at a time by default; the flag raises that to 20, half of the
  // resources.
  ASSERT_TRUE(expectExit({"apply", "-parallelism=20"}, 0));

  auto posts = requestsTo("POST", "/healthCheck");
  EXPECT_EQ(posts.size(), static_cast<size_t>(kCount));
  std::set<std::string> sent;
  for (auto const& post : posts) {
    auto const record = post.Json()["healthCheck"];
    auto const name = record.value("name", "");
    // The index in the name says what the other fields must be: "web-7" has to come with "sig-7"
    // and port 8007. Values mixed between two parallel creates break that match.
    auto const index = name.substr(name.find('-') + 1);
    EXPECT_EQ(record.value("resourceId", ""), "sig-" + index) << post.body;
    EXPECT_EQ(record.value("proxyPort", 0), 8000 + std::stoi(index)) << post.body;
    sent.insert(name);
  }
  // The number of requests alone would miss one name sent twice while another was left out: 40
  // requests, but 39 names in the set.
  EXPECT_EQ(sent.size(), static_cast<size_t>(kCount)) << "a health check was sent twice or not at all";
  EXPECT_EQ(store.All().size(), static_cast<size_t>(kCount));
  EXPECT_EQ(stateList().size(), static_cast<size_t>(kCount));

  // Exit code 0 here means an empty plan. It is an EXPECT, so the destroy below still runs after a
  // difference.
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode", "-parallelism=20"}, 0));

  ASSERT_TRUE(expectExit({"destroy", "-parallelism=20"}, 0));
  EXPECT_THAT(store.All(), IsEmpty());
  EXPECT_THAT(stateList(), IsEmpty());
}

// Ten types, each from its row of the fault table, five copies of each under
// their own names and with their own `name`: fifty resources at once.
constexpr char const* kMixedTypes[] = {"HealthCheck",   "LumexaBalancer", "LumexaDeployment", "LumexaTargetSet",
                                       "LumexaTarget",  "VandrellAws",    "VandrellAzure",    "VandrellGcp",
                                       "ManagedInstanceAws", "QuarnEcs"};
// Ten types with five copies make 50 resources, the number that -parallelism=50 lets run at once.
constexpr int kCopies = 5;

TEST_F(AcceptanceTest, FiftyResourcesOfTenTypesWithParallelismFifty) {
  // Matches `name` only as the first word of a line, so an attribute that merely ends in "name" is
  // passed over. Group 1 is the value without its quotes.
  static std::regex const nameLine(R"re(\n\s*name\s*=\s*"([^"]*)")re");
  std::string config;
  std::map<std::string, std::vector<std::string>> wantNames;  // by create path
  std::vector<fake_api::Collection*> collections;
  std::map<std::string, std::string> createPaths;  // by type
  for (std::string const name : kMixedTypes) {
    auto const* row = FaultCaseNamed(name);
    ASSERT_NE(row, nullptr) << "the fault table has no row " << name;
    // The pointers are used again after the destroy, so the collections have to stay where they
    // are while further types are mounted.
    for (auto const& m : row->collections) collections.push_back(&mount(m));
    if (row->serve) row->serve(fake());
    // The part before the dot is the type: "tarvenix_health_check.main" gives
    // "tarvenix_health_check".
    auto const type = row->address.substr(0, row->address.find('.'));
    createPaths[type] = row->createPath;
    auto const header = fmt::format("resource \"{}\" \"main\"", type);
    for (int k = 0; k < kCopies; ++k) {
      std::string copy = row->create;
      auto const at = copy.find(header);
      ASSERT_NE(at, std::string::npos) << copy;
      // A label of its own, copy0 to copy4, gives each copy its own address; two resources of a
      // type with one label would be a configuration error.
      copy.replace(at, header.size(), fmt::format("resource \"{}\" \"copy{}\"", type, k));
      std::smatch m;
      ASSERT_TRUE(std::regex_search(copy, m, nameLine)) << "no name in\n" << copy;
      // The match points into `copy`, so the new value is built and the position read before the
      // replace changes the text. The search follows the header's replacement for the same reason.
      auto value = fmt::format("{}-{}", m[1].str(), k);
      copy.replace(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)), value);
      config += copy + "\n";
      wantNames[row->createPath].push_back(std::move(value));
    }
  }
  write(config);
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply", "-parallelism=50"}, 0));

  // Not const, because `want` is sorted in place below.
  for (auto& [path, want] : wantNames) {
    SCOPED_TRACE(path);
    std::vector<std::string> sent;
    for (auto const& post : requestsTo("POST", path)) {
      auto const body = post.Json();
      // The body must be an object with the wrapper as its single key. That lets the next line
      // read the name through begin() without knowing each type's wrapper.
      ASSERT_TRUE(body.is_object() && body.size() == 1) << post.body;
      sent.push_back(body.begin()->value("name", ""));
    }
    // Parallel creates arrive in any order, so both lists are sorted. Comparing lists and not sets
    // keeps duplicates visible.
    std::ranges::sort(sent);
    std::ranges::sort(want);
    EXPECT_EQ(sent, want) << "a create was sent twice, not at all, or with another's values";
  }
  // Each resource holds the id of its own object: the one the service made
  // from its values.
  auto shown = terraform({"show", "-json"});
  ASSERT_EQ(shown.ExitCode(), 0) << shown.Text();
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no object,
  // so the assertion below fails with the output shown.
  auto const state = nlohmann::json::parse(shown.result.out, nullptr, false);
  ASSERT_TRUE(state.is_object()) << shown.Text();
  // A state without this path gives an empty array, which the count of 50 below then refuses.
  auto const resources =
      state.value(nlohmann::json::json_pointer("/values/root_module/resources"), nlohmann::json::array());
  EXPECT_EQ(resources.size(), std::size(kMixedTypes) * kCopies);
  std::set<std::string> ids;
  for (auto const& resource : resources) {
    auto const address = resource.value("address", "");
    auto const id = resource.value(nlohmann::json::json_pointer("/values/id"), "");
    ids.insert(resource.value("type", "") + " " + id);  // ids are unique within a collection
    auto const* own = fake().Store().Find(createPaths[resource.value("type", "")]);
    ASSERT_NE(own, nullptr) << address;
    // Looks up the object under the id in the state and compares names. If two creates had swapped
    // their ids, each id would exist, but its object would carry the other's name.
    auto const record = own->Get(id);
    ASSERT_TRUE(record.has_value()) << address << " holds " << id << ", which the service does not";
    EXPECT_EQ(record->value("name", ""), resource.value(nlohmann::json::json_pointer("/values/name"), ""))
        << address << " holds the id of another resource";
  }
  EXPECT_EQ(ids.size(), resources.size()) << "two resources of a type hold one id";

  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode", "-parallelism=50"}, 0));

  ASSERT_TRUE(expectExit({"destroy", "-parallelism=50"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  for (auto const* collection : collections) EXPECT_THAT(collection->All(), IsEmpty());
}

}  // namespace
}  // namespace tarvenix::acceptance
