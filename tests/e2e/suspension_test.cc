// `tarvenix_vandrell_aws_suspension` end to end: the provider binary driven as
// Terraform drives it, against the fake API's suspensions of a group of its
// "/aws/ec2/group" collection.
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_vandrell_aws_suspension";
constexpr char kGroup[] = "sig-0000a001";

// A configuration of the group's suspensions, by name.
std::string config(std::vector<std::string> const& names) {
  json blocks = json::array();
  for (auto const& n : names) blocks.push_back({{"name", n}});
  return json{{"group_id", kGroup}, {"suspension", blocks}}.dump();
}

json suspensionsBody(std::vector<std::string> const& names) {
  json list = json::array();
  for (auto const& n : names) list.push_back({{"name", n}});
  return {{"suspensions", list}};
}

class SuspensionE2E : public ResourceTest {
 protected:
  SuspensionE2E() : ResourceTest(kType) {}

  void SetUp() override {
    ResourceTest::SetUp();
    store().Insert({{"id", kGroup}, {"name", "web"}});
  }

  static std::string path() { return fmt::format("{}/{}/suspension", fake_api::kAwsGroupsPath, kGroup); }
  std::vector<json> bodies(std::string_view method) { return requestBodies(method, path()); }
  // The names of the stored `suspension` blocks, in order.
  std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    auto blocks = stored().GetAttr("suspension");
    if (!blocks.IsKnownAndNotNull()) return names;
    for (auto const& block : blocks.Elements()) names.push_back(block.GetAttr("name").AsString());
    return names;
  }
};

TEST_F(SuspensionE2E, CreateSuspendsTheNamesAndTakesTheGroupsId) {
  auto created = apply(config({"A", "B"}));
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  auto const want = object(fmt::format(
      R"({{"id": "{0}", "group_id": "{0}", "suspension": [{{"name": "A"}}, {{"name": "B"}}]}})", kGroup));
  EXPECT_EQ(created.newState, want) << GoString(created.newState);
  EXPECT_THAT(bodies("POST"), ElementsAre(suspensionsBody({"A", "B"})));
  EXPECT_THAT(suspensions().Names(kGroup), ElementsAre("A", "B"));
  EXPECT_TRUE(logged(std::string("===> SuspendProcesses created successfully for Vandrell: ") + kGroup + " <==="));
  EXPECT_TRUE(expectNoChanges(config({"A", "B"})));
}

// Each step changes the configuration before it: only the difference from
// what the group has suspended is sent, and the next plan is empty.
TEST_F(SuspensionE2E, UpdatesSendOnlyWhatDiffers) {
  create(config({"A", "B"}));
  struct Step {
    std::string name;
    std::vector<std::string> names;
    std::vector<json> wantPosts;
    std::vector<json> wantDeletes;
  };
  std::vector<Step> const steps = {
      {"AddOne", {"A", "B", "C"}, {suspensionsBody({"A", "B", "C"})}, {}},
      {"DropOne", {"A", "C"}, {}, {json::parse(R"({"processes": ["B"]})")}},
      {"Reorder", {"C", "A"}, {}, {}},
      // The service appends the new name; the state keeps the configured order.
      {"InsertBetween", {"C", "A2", "A"}, {suspensionsBody({"C", "A2", "A"})}, {}},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    fake().Api().ClearRequests();
    auto updated = apply(config(step.names));
    ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
    EXPECT_EQ(updated.change.action, host::Action::kUpdate);
    EXPECT_EQ(IdOf(updated.newState), kGroup);
    EXPECT_EQ(bodies("POST"), step.wantPosts);
    EXPECT_EQ(bodies("DELETE"), step.wantDeletes);
    EXPECT_EQ(storedNames(), step.names);
    EXPECT_TRUE(expectNoChanges(config(step.names)));
  }
  EXPECT_THAT(suspensions().Names(kGroup), ElementsAre("A", "C", "A2"));
}

// Processes suspended by other means are resumed by the next update and by
// the delete.
TEST_F(SuspensionE2E, ForeignProcessesAreResumed) {
  create(config({"A"}));
  suspensions().Suspend(kGroup, {"X"});
  auto updated = apply(config({"A"}));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  EXPECT_EQ(updated.change.action, host::Action::kUpdate);
  EXPECT_THAT(bodies("DELETE"), ElementsAre(json::parse(R"({"processes": ["X"]})")));
  EXPECT_TRUE(expectNoChanges(config({"A"})));

  suspensions().Suspend(kGroup, {"Y"});
  fake().Api().ClearRequests();
  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(bodies("DELETE"), ElementsAre(json::parse(R"({"processes": ["A", "Y"]})")));
  EXPECT_THAT(suspensions().Names(kGroup), IsEmpty());
  EXPECT_TRUE(store().Get(kGroup).has_value()) << "the group stays";
}

TEST_F(SuspensionE2E, ReadOfAGoneGroupDropsTheResource) {
  create(config({"A"}));
  ASSERT_TRUE(store().Erase(kGroup));
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(instance(), nullptr);
}

TEST_F(SuspensionE2E, ListingWithoutAnItemKeepsTheIdWithNoSuspension) {
  create(config({"A"}));
  fake().Api().Script("GET", path(), 1, Reply::Ok(json::array()));
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(IdOf(stored()), kGroup);
  EXPECT_THAT(storedNames(), IsEmpty());
}

// The import brings the id only; the read fills `group_id` from it, so the
// configuration that names the group plans nothing, not a replacement.
TEST_F(SuspensionE2E, ImportThenNoChanges) {
  suspensions().Suspend(kGroup, {"A", "B"});
  auto imported = importId(kGroup);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_EQ(stored(), object(fmt::format(
                          R"({{"id": "{0}", "group_id": "{0}", "suspension": [{{"name": "A"}}, {{"name": "B"}}]}})",
                          kGroup)))
      << GoString(stored());
  EXPECT_TRUE(expectNoChanges(config({"A", "B"})));
}

TEST_F(SuspensionE2E, CreateForAGroupTheServiceDoesNotHoldFails) {
  auto created = apply(R"({"group_id": "sig-missing", "suspension": [{"name": "A"}]})");
  EXPECT_THAT(FirstError(created.diagnostics),
              StartsWith("[ERROR] failed to create SuspendProcesses for Vandrell: POST "));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr(fake_api::kSuspendProcessesDoesntExist));
  EXPECT_EQ(instance(), nullptr);
}

}  // namespace
}  // namespace tarvenix::e2e
