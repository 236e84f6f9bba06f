// `tarvenix_dornetta_aws` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/aws/emr/dornetta" collection.
// Every read waits 10 s first, so each test reads only a few times.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/dornetta_scalers.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_dornetta_aws";
constexpr char kMinimal[] = R"({"name": "emr", "strategy": "new"})";
// The message, not the error code, has to select the retry: the OtherMessage case below sends the
// same InvalidParameterValue code with another text and must fail after one POST.
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile (arn:aws:iam::1:instance-profile/p)";

// Binds the shared one-resource fixture to the scaler type. The base helpers look the name up in
// ResourceTypes(), so it has to match a row there.
class DornettaE2E : public ResourceTest {
 protected:
  DornettaE2E() : ResourceTest(kType) {}

  // Bodies of the creates in the fake's request log. The log grows until ClearRequests, so the
  // count also tells how many times a create was attempted.
  std::vector<json> posts() const { return requestBodies("POST", fake_api::kDornettaScalersPath); }
};

// The whole body is compared, so a field added or dropped by the provider fails the test. With no
// sizes configured, both groups still go out with minimum, maximum and target 0 in unit instance,
// and the three scaling and scheduling objects go out empty.
TEST_F(DornettaE2E, MinimalCreateSendsTheFixedPartsAndPlansNoChange) {
  auto created = apply(kMinimal);
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  std::string const id = IdOf(created.newState);
  ASSERT_THAT(id, StartsWith("dor-"));
  EXPECT_THAT(posts(), ElementsAre(json::parse(R"({"dornetta": {
    "name": "emr", "description": "",
    "strategy": {"new": {"numberOfRetries": 0}},
    "compute": {"instanceGroups": {
      "coreGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"}},
      "taskGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"},
                    "ebsConfiguration": {"ebsOptimized": false}}}},
    "scaling": {}, "coreScaling": {}, "scheduling": {}}})")));
  EXPECT_TRUE(expectNoChanges(kMinimal));

  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  // Looks into the fake's collection itself, because a provider that merely forgot the scaler
  // would also leave no diagnostics.
  EXPECT_THAT(store().All(), IsEmpty());
}

// Policies without an action type and a cluster id that a new cluster does
// not use converge: the next plans change nothing. The exposed cluster id
// is read into the state. The policies name their computed members: the set
// hash still covers them.
TEST_F(DornettaE2E, FullConfigurationCreatesAndPlansNoChangeTwice) {
  json const config = json::parse(R"({
    "name": "emr", "strategy": "new", "cluster_id": "j-unused", "release_label": "emr-6.9.0", "retries": 1,
    "description": "analytics", "region": "us-east-1", "expose_cluster_id": true,
    "provisioning_timeout": [{"timeout": 30, "timeout_action": "terminate"}],
    "availability_zones": ["us-east-1a:subnet-1"],
    "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}],
    "steps_file": [{"bucket": "b", "key": "steps.json"}],
    "ec2_key_name": "ops", "ebs_root_volume_size": 30,
    "additional_primary_security_groups": ["sg-1"],
    "instance_weights": [{"instance_type": "m5.xlarge", "weighted_capacity": 2}],
    "core_min_size": 1, "core_max_size": 3, "core_desired_capacity": 2, "core_lifecycle": "SPOT",
    "core_instance_types": ["m5.xlarge"], "core_ebs_optimized": true,
    "core_ebs_block_device": [{"volumes_per_instance": 1, "volume_type": "gp2", "size_in_gb": 40}],
    "master_lifecycle": "ON_DEMAND", "master_instance_types": ["m5.xlarge"],
    "task_min_size": 0, "task_max_size": 4, "task_desired_capacity": 1, "task_instance_types": ["m5.xlarge"],
    "log_uri": "s3://logs", "termination_protected": false,
    "task_scaling_up_policy": [{"policy_name": "up", "namespace": "AWS/ElasticMapReduce",
                                "metric_name": "YARNMemoryAvailablePercentage", "unit": "percent",
                                "threshold": 15.5, "dimensions": {"JobFlowId": "j-1"}, "statistic": "average",
                                "period": 300, "evaluation_periods": 1, "cooldown": 60, "operator": "gte"}],
    "core_scaling_down_policy": [{"policy_name": "down", "namespace": "AWS/ElasticMapReduce",
                                  "metric_name": "ContainerPending", "unit": "count", "threshold": 1,
                                  "period": 300, "evaluation_periods": 2, "operator": "lte", "cooldown": 60,
                                  "statistic": "average"}],
    "scheduled_task": [{"task_type": "setCapacity", "instance_group_type": "task", "cron": "0 1 * * *",
                        "desired_capacity": "2"}],
    "termination_policies": [{"statements": [{"namespace": "AWS/ElasticMapReduce", "metric_name": "IsIdle",
                                              "threshold": 1}]}]
  })");
  auto created = apply(config.dump());
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  std::string const id = IdOf(created.newState);
  auto const sentBodies = posts();
  ASSERT_THAT(sentBodies, SizeIs(1));
  json const& sent = sentBodies[0]["dornetta"];
  // Exact equality also shows that j-unused is not sent: the strategy carries the release label,
  // the retries and the timeout, and no cluster id.
  EXPECT_EQ(sent["strategy"], json::parse(R"({"new": {"releaseLabel": "emr-6.9.0", "numberOfRetries": 1},
                                              "provisioningTimeout": {"timeout": 30, "timeoutAction": "terminate"}})"));
  // Key and value of both tags join to the same text, a-b, so a set hash that merely joined them
  // would fold the two into one. Two sent tags show that they stay distinct.
  EXPECT_EQ(sent["compute"]["tags"].size(), 2u);
  // The configuration gives no master size, yet a target of 1 is sent along with the lifecycle and
  // the types.
  EXPECT_EQ(sent["compute"]["instanceGroups"]["masterGroup"],
            json::parse(R"({"target": 1, "lifeCycle": "ON_DEMAND", "instanceTypes": ["m5.xlarge"]})"));
  EXPECT_EQ(sent["cluster"], json::parse(R"({"logUri": "s3://logs", "terminationProtected": false})"));
  // Tests absence with count because sent is const, and operator[] on a const json needs the key
  // to be present.
  EXPECT_EQ(sent["scaling"]["up"][0].count("action"), 0u);
  // Configured as the string "2" and sent as a number; a JSON string would not compare equal to 2.
  EXPECT_EQ(sent["scheduling"]["tasks"][0]["targetCapacity"], 2);
  EXPECT_EQ(created.newState.GetAttr("output_cluster_id").AsString(), fake_api::DornettaClusterID(id));
  EXPECT_EQ(created.newState.GetAttr("cluster_id").AsString(), "j-unused");

  EXPECT_TRUE(expectNoChanges(config.dump()));
  EXPECT_TRUE(expectNoChanges(config.dump()));
  // The log has not been cleared since the create, so this covers both plans as well as the apply.
  EXPECT_THAT(requestLines(), ::testing::Not(::testing::Contains(HasSubstr("PUT"))));
}

TEST_F(DornettaE2E, CreateRetriesTheInstanceProfileRefusalAndKeepsNothingOnOtherFailures) {
  // Two refusals are scripted, then the collection answers again: POST 1 and 2 get the 400 and
  // POST 3 creates the scaler, which makes the three bodies counted below.
  fake().Api().Script("POST", fake_api::kDornettaScalersPath, 2,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", kProfileRefused}}));
  auto created = apply(kMinimal);
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  EXPECT_THAT(IdOf(created.newState), StartsWith("dor-"));
  EXPECT_THAT(posts(), SizeIs(3));
  // The cases below need an empty state, or their apply would plan against the existing scaler
  // instead of creating one.
  ASSERT_FALSE(destroy().HasErrors());

  struct Case {
    std::string name;
    Reply reply;
    std::string want;
  };
  std::vector<Case> const cases = {
      {"OtherMessage", Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid subnet"}}), "Invalid subnet"},
      {"NoScaler", Reply::Ok(json::array()), "the service answered without the created scaler"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    // A single scripted reply: if the provider tried again, the second POST would reach the
    // collection and succeed, and the checks below would fail.
    fake().Api().Script("POST", fake_api::kDornettaScalersPath, 1, c.reply);
    auto failed = apply(kMinimal);
    EXPECT_THAT(FirstError(failed.diagnostics), StartsWith("[ERROR] failed to create scaler: "));
    EXPECT_THAT(FirstError(failed.diagnostics), HasSubstr(c.want));
    // No instance is kept, not even a tainted one, so the next case starts from a create again.
    EXPECT_EQ(instance(), nullptr);
    // One POST and nothing after it: neither a retry nor a read of a scaler that has no id.
    EXPECT_THAT(requestLines(), ElementsAre("POST /aws/emr/dornetta"));
  }
}

// An imported scaler reads back what a configuration of the read-back
// attributes says; the read fills the strategy and the defaults the state
// lacks, so nothing is planned.
TEST_F(DornettaE2E, ImportThenNoChangesAndRefreshOutcomes) {
  // Put straight into the collection, past the provider, so the import has nothing but the
  // service's answer to build the state from. The task group has no capacity and the cloning
  // strategy has zero retries, neither of which the configuration below mentions.
  std::string const id = store().Insert(json::parse(R"({
    "name": "emr", "description": "analytics", "region": "us-east-1",
    "strategy": {"cloning": {"originClusterId": "j-1", "numberOfRetries": 0}},
    "compute": {"tags": [{"tagKey": "env", "tagValue": "prod"}], "ec2KeyName": "ops",
                "instanceGroups": {"coreGroup": {"capacity": {"minimum": 1, "maximum": 3, "target": 2, "unit": "weight"},
                                                 "lifeCycle": "SPOT"},
                                   "masterGroup": {"target": 1, "lifeCycle": "ON_DEMAND", "instanceTypes": ["m5.xlarge"]},
                                   "taskGroup": {"ebsConfiguration": {"ebsOptimized": true}}}},
    "cluster": {"terminationProtected": true},
    "scaling": {"up": [{"policyName": "up", "namespace": "AWS/ElasticMapReduce", "metricName": "m",
                        "unit": "percent", "threshold": 15, "statistic": "average", "period": 300,
                        "evaluationPeriods": 1, "cooldown": 60, "operator": "gte"}]},
    "coreScaling": {}, "scheduling": {}})"));
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  // Cloning with originClusterId j-1 has to read back as strategy clone and cluster_id j-1, and
  // the capacity 1, 3, 2 as the core minimum, maximum and desired sizes.
  EXPECT_TRUE(expectNoChanges(R"({
    "name": "emr", "description": "analytics", "region": "us-east-1", "strategy": "clone", "cluster_id": "j-1",
    "tags": [{"key": "env", "value": "prod"}], "ec2_key_name": "ops",
    "core_min_size": 1, "core_max_size": 3, "core_desired_capacity": 2, "core_unit": "weight",
    "core_lifecycle": "SPOT", "master_lifecycle": "ON_DEMAND", "master_instance_types": ["m5.xlarge"],
    "task_ebs_optimized": true, "termination_protected": true,
    "task_scaling_up_policy": [{"policy_name": "up", "namespace": "AWS/ElasticMapReduce", "metric_name": "m",
                                "unit": "percent", "threshold": 15, "statistic": "average", "period": 300,
                                "evaluation_periods": 1, "cooldown": 60, "operator": "gte"}]
  })"));

  // The last member says whether the refresh drops the scaler from the state. An error reply keeps
  // it, even with a code that says the scaler does not exist; an OK reply with an empty list drops
  // it.
  expectRefreshes("failed to read dornetta: ",
                  {
                      {"ApiError", Reply::ApiErrors(400, {{"DORNETTA_DOESNT_EXIST", "no such scaler"}}), false},
                      {"NoScaler", Reply::Ok(json::array()), true},
                  });
}

}  // namespace
}  // namespace tarvenix::e2e
