// The handlers of `tarvenix_vandrell_azure` through its resource definition,
// against the fake API; every sleep and wait goes through a fake clock.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/azure_groups.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The path of the one group the fixture stores. A roll goes to the same path with "/roll" added,
// so the two kinds of PUT can be counted separately.
constexpr char kGroup[] = "/compute/azure/group/sig-1";

// should_roll is true here, so an update that changes something else, such as the name, goes on to
// roll the group.
json const kConfig = json::parse(R"({"name": "web", "region": "eastus", "product": "Linux",
  "resource_group_name": "rg-1", "od_sizes": ["a1"], "low_priority_sizes": ["a2"], "strategy": [{"od_count": 1}],
  "network": [{"virtual_network_name": "vn", "subnet_name": "sn", "resource_group_name": "rg-1"}],
  "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 33}]}]})");

class VandrellAzureHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    // The stored group lets the fake API answer requests for sig-1 that no script covers, such as
    // the read after a successful roll.
    fake_api::MountAzureGroups(fake_.Api(), fake_.Store()).Insert({{"id", "sig-1"}, {"name", "web"}});
  }

  // An update of sig-1 whose only change is its name.
  schema::ResourceData renameData() {
    // State and configuration share the same update_policy, so the roll follows from the changed
    // name and not from a changed policy.
    json state = kConfig;
    state["id"] = "sig-1";
    json config = kConfig;
    config["name"] = "web-2";
    auto d = schema::TestResourceDataWithState(resource_, state.dump(), config.dump());
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  schema::Resource const resource_ = resourceTarvenixVandrellAzure();
  retry::FakeClock clock_;
  // This must be declared after clock_: members are destroyed in reverse order, so the override
  // ends before the clock it refers to is gone.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// A roll refused below the group's minimum waits a minute and is tried
// again, until five minutes have passed: five attempts, then the refusing
// entry alone. Any other refusal ends the roll at once.
TEST_F(VandrellAzureHandlers, RollRetriesOnlyBelowMinimumForFiveMinutes) {
  struct Case {
    std::string name;
    std::vector<fake_api::ApiError> refusal;
    int wantRolls;
    std::string wantError;
    std::string notInError;
  };
  // The rows show how a refusal is recognized: the code may be part of a longer one and may stand
  // in any entry, but its case must match. In LaterEntry the error then names the matching entry
  // and drops GROUP_BUSY.
  std::vector<Case> const cases = {
      {"Exact", {{"CANT_ROLL_CAPACITY_BELOW_MINIMUM", "too few"}}, 5, "CANT_ROLL_CAPACITY_BELOW_MINIMUM: too few", ""},
      {"InsideALongerCode", {{"GROUP_CANT_ROLL_CAPACITY_BELOW_MINIMUM_NOW", "too few"}}, 5,
       "GROUP_CANT_ROLL_CAPACITY_BELOW_MINIMUM_NOW: too few", ""},
      {"LaterEntry", {{"GROUP_BUSY", "busy"}, {"CANT_ROLL_CAPACITY_BELOW_MINIMUM", "too few"}}, 5,
       "CANT_ROLL_CAPACITY_BELOW_MINIMUM: too few", "GROUP_BUSY"},
      {"LowerCase", {{"cant_roll_capacity_below_minimum", "too few"}}, 1, "cant_roll_capacity_below_minimum", ""},
      {"Other", {{"GROUP_LOCKED", "busy"}}, 1, "GROUP_LOCKED: busy", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own clock in place of the fixture's, so its five minutes and its list of
    // sleeps start from nothing.
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    fake_.Api().ClearRequests();
    // A hundred refusals are far more than the five attempts can use up, so the time limit is what
    // ends the retries.
    fake_.Api().Script("PUT", std::string(kGroup) + "/roll", 100, Reply::ApiErrors(400, c.refusal));
    auto d = renameData();
    auto st = resource_.updateFunc(d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), HasSubstr(c.wantError));
    if (!c.notInError.empty()) {
      EXPECT_THAT(st.error().message(), Not(HasSubstr(c.notInError)));
    }
    EXPECT_THAT(fake_.Api().RequestsTo("PUT", std::string(kGroup) + "/roll"), SizeIs(c.wantRolls));
    // Only the roll is repeated; the group's own update is sent once.
    EXPECT_THAT(fake_.Api().RequestsTo("PUT", kGroup), SizeIs(1));
    auto const sleeps = clock.Sleeps();
    // A wait follows each refusal, the last one included: attempts at 0, 60, 120, 180 and 240 s,
    // and the fifth wait ends at 300 s. Only sleeps of 60 s are counted, so other waits on this
    // clock do not matter.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), seconds(60)), c.wantRolls == 5 ? 5 : 0)
        << ::testing::PrintToString(sleeps);
    // A failed roll ends the update before the group is read back.
    EXPECT_THAT(fake_.Api().RequestsTo("GET", kGroup), SizeIs(0));
    // Unused refusals, 95 after five attempts, would otherwise answer the next case's rolls.
    fake_.Api().ClearScripts();
  }
}

// Once the service takes the roll, the update reads the group and ends:
// nothing waits for the roll.
TEST_F(VandrellAzureHandlers, RollAcceptedAfterARefusalReadsTheGroup) {
  // Only the first roll is refused; the second one reaches the mounted handler.
  fake_.Api().Script("PUT", std::string(kGroup) + "/roll", 1,
                     Reply::ApiErrors(400, {{"CANT_ROLL_CAPACITY_BELOW_MINIMUM", "too few"}}));
  auto d = renameData();
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(fake_.Api().RequestLines(),
              ::testing::ElementsAre("PUT /compute/azure/group/sig-1", "PUT /compute/azure/group/sig-1/roll",
                                     "PUT /compute/azure/group/sig-1/roll", "GET /compute/azure/group/sig-1"));
  EXPECT_EQ(clock_.Sleeps().front(), seconds(60));
  // Two attempts are made but the line is logged once, so it belongs to the whole roll and not to
  // each attempt.
  EXPECT_THAT(log_.StartingWith("onRoll() -> Rolling group [sig-1] with configuration "), SizeIs(1));
  EXPECT_THAT(log_.StartingWith("onRoll() -> Successfully rolled group [sig-1]"), SizeIs(1));
}

}  // namespace
}  // namespace tarvenix::plugin::provider
