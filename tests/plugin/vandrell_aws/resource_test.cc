// The handlers of `tarvenix_vandrell_aws` through its resource definition,
// against the fake API; every sleep and wait goes through a fake clock.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "plugin/provider/resource_tarvenix_vandrell_aws.h"
#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/aws_groups.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::vandrell::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kGroup[] = "/aws/ec2/group/sig-1";
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile: the profile is not ready";

// What the resource requires.
json const kConfig = json::parse(R"({"name": "web", "product": "Linux/UNIX", "security_groups": ["sg-1"],
  "orientation": "balanced", "fallback_to_ondemand": false, "instance_types_ondemand": "m5.large",
  "instance_types_spot": ["m5.large"]})");

// The group the service holds for kConfig.
json const kStoredGroup = json::parse(R"({"id": "sig-1", "name": "web", "capacity": {"target": 0},
  "compute": {"product": "Linux/UNIX", "instanceTypes": {"ondemand": "m5.large", "spot": ["m5.large"]},
              "launchSpecification": {"securityGroupIds": ["sg-1"]}},
  "strategy": {"availabilityVsCost": "balanced", "fallbackToOd": false}})");

// A roll of a third of the group, waited for until done within a minute.
json const kRollPolicy = json::parse(R"([{"should_resume_stateful": false, "should_roll": true,
  "roll_config": [{"batch_size_percentage": 33, "wait_for_roll_percentage": 100, "wait_for_roll_timeout": 60,
                   "strategy": [{"action": "REPLACE_SERVER"}]}]}])");

json with(json base, json const& patch) {
  base.merge_patch(patch);
  return base;
}

class VandrellAWSHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    store_ = &fake_api::MountAwsGroups(fake_.Api(), fake_.Store());
  }

  schema::ResourceData createData(json const& patch = json::object()) {
    auto d = schema::TestResourceDataFromJSON(resource_, with(kConfig, patch).dump());
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  // The data of an update of the stored group sig-1: its state is kConfig
  // with the state patch, the new configuration kConfig with the config
  // patch. The group is put in the store first.
  schema::ResourceData updateData(json const& statePatch, json const& configPatch,
                                  schema::Resource const* resource = nullptr) {
    store_->Insert(kStoredGroup);
    auto d = schema::TestResourceDataWithState(resource ? *resource : resource_,
                                               with(with(kConfig, {{"id", "sig-1"}}), statePatch).dump(),
                                               with(kConfig, configPatch).dump());
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  // "METHOD path" of every request so far.
  std::vector<std::string> sent() { return fake_.Api().RequestLines(); }

  std::vector<json> bodies(std::string const& method, std::string const& path) {
    return fake_.Api().BodiesTo(method, path);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixVandrellAWS();
  retry::FakeClock clock_;
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// Only a configured instance profile makes the create wait first.
TEST_F(VandrellAWSHandlers, CreateWaitsTenSecondsOnlyForAnInstanceProfile) {
  struct Case {
    std::string name;
    json patch;
    std::vector<retry::Duration> wantSleeps;
  };
  std::vector<Case> const cases = {
      {"ProfileArn", {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/web"}}, {seconds(10)}},
      {"ProfileName", {{"iam_instance_profile", "web"}}, {seconds(10)}},
      {"NoProfile", json::object(), {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    fake_.Api().ClearRequests();
    auto d = createData(c.patch);
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(clock.Sleeps(), c.wantSleeps);
    EXPECT_THAT(sent(), ElementsAre("POST /aws/ec2/group", "GET /aws/ec2/group/" + d.Id()));
  }
}

// Only the refused instance profile is retried, for at most 60 s.
TEST_F(VandrellAWSHandlers, CreateRetriesOnlyTheRefusedProfile) {
  struct Case {
    std::string name;
    int refusals;
    fake_api::ApiError refusal;
    std::string wantError;  // empty: created
    int wantPosts;
  };
  std::vector<Case> const cases = {
      {"RefusedTwice", 2, {"InvalidParameterValue", kProfileRefused}, "", 3},
      {"RefusedUntilTheDeadline", 1000, {"InvalidParameterValue", kProfileRefused},
       std::string("InvalidParameterValue: ") + kProfileRefused, 0},
      {"OtherMessage", 1000, {"InvalidParameterValue", "imageId is invalid"}, "InvalidParameterValue: imageId is invalid", 1},
      {"OtherCode", 1000, {"InvalidParameter", kProfileRefused}, std::string("InvalidParameter: ") + kProfileRefused, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    fake_.Api().ClearRequests();
    fake_.Api().Script("POST", "/aws/ec2/group", c.refusals, Reply::ApiErrors(400, {c.refusal}));
    auto d = createData({{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/web"}});
    auto const start = clock.Now();
    auto st = resource_.createFunc(d, fake_.Client());
    auto posts = fake_.Api().RequestsTo("POST", "/aws/ec2/group");
    if (c.wantError.empty()) {
      ASSERT_TRUE(st) << st.error().message();
      EXPECT_THAT(d.Id(), StartsWith("sig-"));
      EXPECT_THAT(posts, SizeIs(c.wantPosts));
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create group: POST "));
    EXPECT_THAT(st.error().message(), HasSubstr(c.wantError));
    EXPECT_EQ(d.Id(), "");
    if (c.wantPosts > 0) {
      EXPECT_THAT(posts, SizeIs(c.wantPosts));
      EXPECT_EQ(clock.Sleeps(), std::vector<retry::Duration>{seconds(10)});
    } else {
      // Retried until the next wait would pass the deadline, 60 s after the 10 s pause.
      EXPECT_GT(clock.Now() - start, seconds(60));
      EXPECT_LE(clock.Now() - start, seconds(70));
    }
    fake_.Api().ClearScripts();
  }
  // Only the create that went through was stored.
  EXPECT_EQ(store_->All().size(), 1u);
}

// Only instances that report exactly "HEALTHY" count; a wait that runs out
// fails the create after the id was stored.
TEST_F(VandrellAWSHandlers, CapacityWaitCountsOnlyHealthyInstances) {
  struct Case {
    std::string name;
    std::vector<std::string> health;  // answered every time
    std::string wantError;            // empty: the wait ends
  };
  std::vector<Case> const cases = {
      {"AllHealthy", {"HEALTHY", "HEALTHY", "HEALTHY", "UNHEALTHY"}, ""},
      {"OneUnhealthy", {"HEALTHY", "HEALTHY", "UNHEALTHY"},
       "[ERROR] Timed out when creating group: [ERROR] Instances not ready: ===> waiting for 1 more healthy instances <==="},
      {"LowerCaseAndMissing", {"HEALTHY", "healthy", ""},
       "[ERROR] Timed out when creating group: [ERROR] Instances not ready: ===> waiting for 2 more healthy instances <==="},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Api().Script("GET", "/aws/ec2/group/{id}/instanceHealthiness", 1000, fake_api::InstanceHealthReply(c.health));
    auto d = createData({{"desired_capacity", 3}, {"wait_for_capacity", 3}, {"wait_for_capacity_timeout", 30}});
    auto st = resource_.createFunc(d, fake_.Client());
    EXPECT_THAT(d.Id(), StartsWith("sig-"));
    if (c.wantError.empty()) {
      EXPECT_TRUE(st) << st.error().message();
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().message(), c.wantError);
    }
    fake_.Api().ClearScripts();
  }
  EXPECT_THAT(log_.StartingWith("===> waiting for 1 more healthy instances <===\n"), ::testing::Not(IsEmpty()));
}

// The health call failing ends the wait at once.
TEST_F(VandrellAWSHandlers, CapacityWaitStopsWhenTheHealthCallFails) {
  fake_.Api().Script("GET", "/aws/ec2/group/{id}/instanceHealthiness", 1,
                     Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again"}}));
  auto d = createData({{"desired_capacity", 1}, {"wait_for_capacity", 1}, {"wait_for_capacity_timeout", 30}});
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(),
              StartsWith("[ERROR] Timed out when creating group: [ERROR] Instances not ready: [ERROR] awaitReady() -> "
                         "getInstanceHealthiness [" + d.Id() + "] API call failed, error: GET "));
  EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

// A wait of no instances, or without a time limit, or of no time, polls nothing.
TEST_F(VandrellAWSHandlers, CapacityWaitWithoutCapacityOrTimeoutPollsNothing) {
  for (json const& patch : {json{{"wait_for_capacity", 0}, {"wait_for_capacity_timeout", 30}},
                            json{{"desired_capacity", 2}, {"wait_for_capacity", 2}},
                            json{{"desired_capacity", 2}, {"wait_for_capacity", 2}, {"wait_for_capacity_timeout", 0}}}) {
    SCOPED_TRACE(patch.dump());
    fake_.Api().ClearRequests();
    auto d = createData(patch);
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_THAT(sent(), ElementsAre("POST /aws/ec2/group", "GET /aws/ec2/group/" + d.Id()));
  }
}

// A roll refused while it would take the group below its minimum is tried
// again after a minute, on the same group; any other refusal ends it.
TEST_F(VandrellAWSHandlers, RollRetriesOnlyBelowMinimumAfterAMinute) {
  struct Case {
    std::string name;
    std::string code;
    int wantRolls;
    bool wantOk;
  };
  std::vector<Case> const cases = {
      {"BelowMinimum", "GROUP_CANT_ROLL_CAPACITY_BELOW_MINIMUM", 3, true},
      {"Other", "GROUP_CANT_ROLL", 1, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    fake_.Api().ClearRequests();
    fake_.Api().Script("PUT", std::string(kGroup) + "/roll", 2, Reply::ApiErrors(400, {{c.code, "not now"}}));
    // Time enough for two more tries after a minute each.
    json policy = kRollPolicy;
    policy[0]["roll_config"][0]["wait_for_roll_timeout"] = 300;
    auto d = updateData({{"update_policy", policy}}, {{"update_policy", policy}, {"description", "x"}});
    d.Partial(true);  // on, as the host runs an update
    auto st = resource_.updateFunc(d, fake_.Client());
    EXPECT_THAT(fake_.Api().RequestsTo("PUT", std::string(kGroup) + "/roll"), SizeIs(c.wantRolls));
    if (c.wantOk) {
      EXPECT_TRUE(st) << st.error().message();
      auto sleeps = clock.Sleeps();
      EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), seconds(60)), 2) << ::testing::PrintToString(sleeps);
    } else {
      ASSERT_FALSE(st);
      EXPECT_THAT(st.error().message(), StartsWith("PUT "));
      EXPECT_THAT(st.error().message(), HasSubstr("GROUP_CANT_ROLL: not now"));
      EXPECT_THAT(log_.StartingWith("[ERROR] Group [sig-1] roll failed, error: PUT "), SizeIs(1));
      EXPECT_TRUE(d.IsPartial()) << "a refused roll commits nothing";
    }
    fake_.Api().ClearScripts();
  }
}

// What the roll request holds, block by block.
TEST_F(VandrellAWSHandlers, RollRequestHoldsWhatItsBlocksSay) {
  struct Case {
    std::string name;
    json rollConfig;
    json want;
  };
  std::vector<Case> const cases = {
      {"Defaults", json::parse(R"({"batch_size_percentage": 33, "strategy": [{"action": "REPLACE_SERVER"}]})"),
       json::parse(R"({"batchSizePercentage": 33, "strategy": {"action": "REPLACE_SERVER",
         "batchMinHealthyPercentage": 50, "shouldDrainInstances": false}})")},
      {"Everything",
       json::parse(R"({"batch_size_percentage": 20, "grace_period": 0, "health_check_type": "ELB",
         "strategy": [{"action": "RESTART_SERVER", "should_drain_instances": true, "batch_min_healthy_percentage": 0,
                       "on_failure": [{"action_type": "DETACH_NEW", "batch_num": 0, "draining_timeout": 120,
                                       "should_handle_all_batches": true}]}]})"),
       json::parse(R"({"batchSizePercentage": 20, "gracePeriod": 0, "healthCheckType": "ELB",
         "strategy": {"action": "RESTART_SERVER", "shouldDrainInstances": true, "batchMinHealthyPercentage": 0,
                      "onFailure": {"actionType": "DETACH_NEW", "batchNum": 0, "drainingTimeout": 120,
                                    "shouldHandleAllBatches": true, "shouldDecrementTargetCapacity": false}}})")},
      {"NoStrategy", json::parse(R"({"batch_size_percentage": 50, "grace_period": 300})"),
       json::parse(R"({"batchSizePercentage": 50, "gracePeriod": 300})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Api().ClearRequests();
    json rollConfig = c.rollConfig;
    rollConfig["wait_for_roll_percentage"] = 100;
    rollConfig["wait_for_roll_timeout"] = 60;
    json policy = {{{"should_resume_stateful", false}, {"should_roll", true}, {"roll_config", {rollConfig}}}};
    auto d = updateData({{"update_policy", policy}}, {{"update_policy", policy}, {"description", "x"}});
    auto st = resource_.updateFunc(d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(bodies("PUT", std::string(kGroup) + "/roll"), std::vector<json>{c.want});
  }
}

// The roll waits for its first status to reach the percentage, within the
// roll's own time limit. A roll the service accepted is applied whatever its
// wait says: a failed wait commits the whole change (partial mode off) and
// names the group and the roll.
TEST_F(VandrellAWSHandlers, RollWaitsForItsProgress) {
  std::string const roll = std::string(kGroup) + "/roll";
  struct Case {
    std::string name;
    std::vector<fake_api::RollStatus> started;  // the roll's answer
    int progressReplies;                         // answers at 40 percent before 100
    std::string wantError;
  };
  std::vector<Case> const cases = {
      {"ReachedAfterTwoPolls", {{"r-0", "FINISHED", 100}, {"r-1", "Starting", 0}}, 2, ""},
      {"NeverReached", {{"r-1", "IN_PROGRESS", 0}}, 1000,
       "[ERROR] Group [sig-1] roll [r-1] was accepted: the update and the roll are applied and kept in the state, "
       "but waiting for the roll failed: [ERROR] Timed out when waiting for minimum roll percentage: did not reach "
       "target deployment amount: roll at 40% complete"},
      {"NoRollInProgress", {{"r-1", "FINISHED", 100}},  0,
       "[ERROR] Group [sig-1] roll [] was accepted: the update and the roll are applied and kept in the state, but "
       "waiting for the roll failed: [ERROR] Timed out when waiting for minimum roll percentage: invalid roll id: "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Api().ClearRequests();
    fake_.Api().Script("PUT", roll, 1, fake_api::RollReply(c.started));
    fake_.Api().Script("GET", roll + "/r-1", c.progressReplies, fake_api::RollReply({{"r-1", "IN_PROGRESS", 40}}));
    auto d = updateData({{"update_policy", kRollPolicy}}, {{"update_policy", kRollPolicy}, {"description", "x"}});
    d.Partial(true);  // on, as the host runs an update
    auto st = resource_.updateFunc(d, fake_.Client());
    if (c.wantError.empty()) {
      ASSERT_TRUE(st) << st.error().message();
      EXPECT_THAT(fake_.Api().RequestsTo("GET", roll + "/r-1"), SizeIs(c.progressReplies + 1));
      EXPECT_THAT(log_.StartingWith("awaitReadyRoll() Waiting for at least 100% of batches to complete, current "
                                    "status: 40%"),
                  ::testing::Not(IsEmpty()));
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().message(), c.wantError);
      EXPECT_FALSE(d.IsPartial()) << "the accepted roll was not committed";
      EXPECT_THAT(fake_.Api().RequestsTo("PUT", roll), SizeIs(1));
    }
    fake_.Api().ClearScripts();
  }
}

// With an ECS integration the roll is an ECS cluster roll of the batch size
// alone. The integration's fields are not part of the resource yet: a copy
// of the definition carries a stand-in of its attribute.
TEST_F(VandrellAWSHandlers, GroupWithAnECSIntegrationRollsItsCluster) {
  schema::Resource withECS = resource_;
  withECS.schema["integration_ecs"] = {
      .type = schema::ValueType::kList,
      .optional = true,
      .elem = schema::Resource{.schema = {{"cluster_name", {.type = schema::ValueType::kString, .required = true}}}},
      .maxItems = 1};
  json const ecs = json::parse(R"([{"cluster_name": "web"}])");
  auto d = updateData({{"update_policy", kRollPolicy}, {"integration_ecs", ecs}},
                      {{"update_policy", kRollPolicy}, {"integration_ecs", ecs}, {"description", "x"}}, &withECS);
  auto st = withECS.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  auto rolls = fake_.Api().RequestsTo("POST", std::string(kGroup) + "/clusterRoll");
  ASSERT_THAT(rolls, SizeIs(1));
  EXPECT_EQ(rolls[0].Json(), json::parse(R"({"roll": {"batchSizePercentage": 33}})"));
  auto answer = json::parse(rolls[0].answerBody);
  std::string const rollID = answer["response"]["items"][0]["id"];
  EXPECT_THAT(sent(), ElementsAre("PUT " + std::string(kGroup), "POST " + std::string(kGroup) + "/clusterRoll",
                                  "GET " + std::string(kGroup) + "/clusterRoll/" + rollID, "GET " + std::string(kGroup)));

  // Without the integration the same update rolls the group itself.
  fake_.Api().ClearRequests();
  auto plain = updateData({{"update_policy", kRollPolicy}}, {{"update_policy", kRollPolicy}, {"description", "x"}},
                          &withECS);
  ASSERT_TRUE(withECS.updateFunc(plain, fake_.Client()));
  EXPECT_THAT(fake_.Api().RequestsTo("PUT", std::string(kGroup) + "/roll"), SizeIs(1));
}

// An update without changes sends nothing, rolls and waits for nothing, and reads.
TEST_F(VandrellAWSHandlers, UpdateWithoutChangesOnlyReads) {
  auto d = updateData({{"update_policy", kRollPolicy}}, {{"update_policy", kRollPolicy},
                                                        {"wait_for_capacity", 1},
                                                        {"wait_for_capacity_timeout", 30}});
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(sent(), ElementsAre("GET " + std::string(kGroup)));
  EXPECT_THAT(log_.StartingWith("===> Vandrell updated successfully: sig-1 <==="), SizeIs(1));
}

// The shared update step, given the data of a resource that has none of the
// update policy or wait attributes: one update, nothing else.
TEST_F(VandrellAWSHandlers, UpdateStepOfAResourceWithoutPolicyOrWaits) {
  store_->Insert(kStoredGroup);
  schema::Resource const bare{.schema = {{"name", {.type = schema::ValueType::kString, .optional = true}}}};
  auto d = schema::TestResourceDataWithState(bare, R"({"id": "sig-1", "name": "web"})");
  ASSERT_TRUE(d) << d.error().message();
  aws::Group group;
  group.SetId("sig-1").SetName("web-2");
  auto st = updateGroup(std::move(group), *d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(sent(), ElementsAre("PUT " + std::string(kGroup)));
  EXPECT_EQ(bodies("PUT", kGroup), std::vector<json>{json::parse(R"({"group": {"name": "web-2"}})")});
}

TEST_F(VandrellAWSHandlers, ReadDropsTheGroupOnlyWhenTheServiceHoldsNone) {
  testing::ExpectReadOutcomes(
      resource_, fake_, kGroup, with(kConfig, {{"id", "sig-1"}}).dump(),
      {
          {"NotFoundCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}), ""},
          {"NoItems", Reply::Ok(json::array()), ""},
          {"OtherCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXISTS", "no luck"}}), "failed to read group: GET "},
      });
}

}  // namespace
}  // namespace tarvenix::plugin::provider
