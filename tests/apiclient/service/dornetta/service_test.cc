/*
 * Tests the dornetta scaler service against a scripted fake API, and its records against literal
 * JSON. DornettaFamily adapts the service to the shared record-family suite, which is instantiated
 * at the end, while the tests in between cover what is particular to this service: its exact
 * request bodies, the cluster-id read and the null and empty rules of its setters. Service tests
 * script an answer, make the call and compare both the request and the decoded result. Record
 * tests need no server and work on marshalled text or decoded structs.
 */
#include "apiclient/service/dornetta/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/apiclient/service/record_family.h"

namespace tarvenix::apiclient::dornetta {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;

// The traits through which the shared suite reaches this service. The suite is a template over
// this type, so the names and signatures here have to fit what it uses.
struct DornettaFamily {
  using Service = dornetta::Service;
  using Record = Scaler;
  using UpdateInput = UpdateScalerInput;
  static constexpr char const* kPath = "/aws/emr/dornetta";
  static constexpr char const* kItemPattern = "/aws/emr/dornetta/{dornettaId}";
  // Must be the same word as the placeholder in kItemPattern.
  static constexpr char const* kIdVariable = "dornettaId";
  static constexpr char const* kMissingCode = "DORNETTA_DOESNT_EXIST";
  static constexpr char const* kIdPrefix = "dor";

  static std::unique_ptr<Service> New(session::Session const& session,
                                      std::span<std::shared_ptr<Config const> const> configs) {
    // The namespace is spelled out because a plain New would find this struct's own member first.
    return dornetta::New(session, configs);
  }
  static Record Sample() { return Scaler{}.SetName("emr"); }

  // This and the adapters below reduce an output object to the value that the suite compares, and
  // pass an error on unchanged.
  static Result<std::vector<Record>> List(Service& s) {
    auto out = s.List({}, {});
    if (!out) return out.error();
    return out->Scalers;
  }
  // An answer without a record is not an error here: it comes back as an empty optional inside a
  // successful result.
  static Result<std::optional<Record>> Create(Service& s, Record r) {
    auto out = s.Create({}, {.Scaler = std::move(r)});
    if (!out) return out.error();
    return out->Scaler;
  }
  // The id is optional so that a test can also ask for a record without giving one.
  static Result<std::optional<Record>> Read(Service& s, std::optional<std::string> id) {
    auto out = s.Read({}, {.ScalerID = std::move(id)});
    if (!out) return out.error();
    return out->Scaler;
  }
  static Result<std::optional<Record>> Update(Service& s, UpdateInput const& input) {
    auto out = s.Update({}, input);
    if (!out) return out.error();
    return out->Scaler;
  }
  // The output of a delete is dropped; only success or the error is passed on.
  static Status Delete(Service& s, std::optional<std::string> id) {
    auto out = s.Delete({}, {.ScalerID = std::move(id)});
    if (!out) return out.error();
    return OkStatus();
  }
  static UpdateInput UpdateOf(std::optional<Record> r) { return {.Scaler = std::move(r)}; }
  // Returns a reference into the given input, so it is valid only as long as that input lives.
  static std::optional<Record> const& RecordOf(UpdateInput const& input) { return input.Scaler; }
};

using DornettaServiceTest = servicetest::RecordFamilyTest<DornettaFamily>;
using F = DornettaFamily;

// The cluster-id read, as a call of the shared operation table: its answer's
// id stands where the others' record ids stand.
servicetest::Call<F> ReadClusterCall(std::optional<std::string> id) {
  // The lambda keeps its own copy of the id, because it runs after this function has returned.
  return [id](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.ReadScalerCluster({}, {.ScalerID = id});
    if (!out) return out.error();
    // A missing id becomes an empty list. The two cluster cases without an id, one with an empty
    // item and one with no items, both expect that.
    if (!out->ScalerClusterId) return std::vector<std::string>{};
    return std::vector<std::string>{*out->ScalerClusterId};
  };
}

TEST_F(DornettaServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  Scaling scaling;
  // Only the up list is set, and to an empty one. The expected body therefore has "up":[] and no
  // "down" key at all, since a field that was never touched is not sent.
  scaling.SetUp(std::vector<ScalingPolicy>{});
  auto const created = Scaler{}
                           .SetName("emr")
                           .SetDescription("")
                           .SetStrategy(Strategy{}.SetCreateNew(CreateNew{}.SetRetries(0)))
                           .SetScaling(scaling)
                           .SetCluster(std::nullopt);
  // Bodies are compared as text, including the sorted keys and the closing newline. In the create
  // case the empty description and the zero retries are sent, and the cluster set to nothing goes
  // out as null. When an answer holds several items, create and the cluster read take the first,
  // so dor-9 is expected and dor-other is ignored. The update moves the id into the path: dor-1
  // stands in the URL and is absent from the body.
  RunOperationCases({
      {"list", servicetest::ListCall<F>(), "GET", "/aws/emr/dornetta", "/aws/emr/dornetta?accountId=act-1", "",
       Reply::Ok(json::array({{{"id", "dor-1"}}, {{"id", "dor-2"}}, {{"id", "dor-3"}}})), {"dor-1", "dor-2", "dor-3"}},
      {"create", servicetest::CreateCall<F>(created), "POST", "/aws/emr/dornetta",
       "/aws/emr/dornetta?accountId=act-1",
       R"({"dornetta":{"cluster":null,"description":"","name":"emr","scaling":{"up":[]},)"
       R"("strategy":{"new":{"numberOfRetries":0}}}})"
       "\n",
       Reply::Ok(json::array({{{"id", "dor-9"}}, {{"id", "dor-other"}}})), {"dor-9"}},
      {"create answered without items", servicetest::CreateCall<F>(created), "POST", "/aws/emr/dornetta",
       "/aws/emr/dornetta?accountId=act-1",
       R"({"dornetta":{"cluster":null,"description":"","name":"emr","scaling":{"up":[]},)"
       R"("strategy":{"new":{"numberOfRetries":0}}}})"
       "\n",
       Reply::Ok(json::array()), {}},
      {"read", servicetest::ReadCall<F>("dor-1"), "GET", "/aws/emr/dornetta/{dornettaId}",
       "/aws/emr/dornetta/dor-1?accountId=act-1", "", Reply::Ok(json::array({{{"id", "dor-1"}}})), {"dor-1"}},
      {"cluster id, the first item's", ReadClusterCall("dor-1"), "GET", "/aws/emr/dornetta/{dornettaId}/cluster",
       "/aws/emr/dornetta/dor-1/cluster?accountId=act-1", "",
       Reply::Ok(json::array({{{"id", "j-1"}}, {{"id", "j-2"}}})), {"j-1"}},
      {"cluster item without an id", ReadClusterCall("dor-1"), "GET", "/aws/emr/dornetta/{dornettaId}/cluster",
       "/aws/emr/dornetta/dor-1/cluster?accountId=act-1", "", Reply::Ok(json::array({json::object()})), {}},
      {"cluster answer without items", ReadClusterCall("dor-1"), "GET", "/aws/emr/dornetta/{dornettaId}/cluster",
       "/aws/emr/dornetta/dor-1/cluster?accountId=act-1", "", Reply::Ok(json::array()), {}},
      {"update", servicetest::UpdateCall<F>(Scaler{}.SetId("dor-1").SetName("db").SetTerminationPolicies(std::nullopt)),
       "PUT", "/aws/emr/dornetta/{dornettaId}", "/aws/emr/dornetta/dor-1?accountId=act-1",
       R"({"dornetta":{"name":"db","terminationPolicies":null}})"
       "\n",
       Reply::Ok(json::array({{{"id", "dor-1"}}})), {"dor-1"}},
      {"delete", servicetest::DeleteCall<F>("dor-1"), "DELETE", "/aws/emr/dornetta/{dornettaId}",
       "/aws/emr/dornetta/dor-1?accountId=act-1", "", Reply::Ok(), {}},
  });
}

TEST_F(DornettaServiceTest, ClusterReadFailsWithTheErrorListAndRefusesEmptyIds) {
  // The API reports the failure as a list of codes, which has to survive into the error that the
  // caller gets.
  api_->Script("GET", "/aws/emr/dornetta/{dornettaId}/cluster", 1,
               Reply::ApiErrors(400, {{"DORNETTA_DOESNT_EXIST", "no such scaler"}}));
  auto failed = service_->ReadScalerCluster({}, {.ScalerID = "dor-1"});
  ASSERT_FALSE(failed);
  EXPECT_THAT(servicetest::CodesOf(failed.error()), ElementsAre("DORNETTA_DOESNT_EXIST"));
  // Forgets the request made above, so that the final check counts only what the loop sends.
  api_->ClearRequests();
  // Besides a missing and an empty id, the two dot segments are refused. In a URL path they are
  // resolved away: /aws/emr/dornetta/../cluster would become /aws/emr/cluster, which is another
  // resource.
  for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>(""),
                                        std::optional<std::string>("."), std::optional<std::string>("..")}) {
    EXPECT_FALSE(service_->ReadScalerCluster({}, {.ScalerID = id}));
  }
  // Shows that the ids were refused before anything was sent, and not by an answer from the
  // server.
  EXPECT_THAT(api_->Requests(), ::testing::IsEmpty());
}

// ---- the records -------------------------------------------------------------------

json wire(Scaler const& s) {
  // The text is parsed again, so comparisons do not depend on key order or spacing.
  auto text = jsonutil::MarshalJSON(s);
  EXPECT_TRUE(text) << text.error().message();
  // A marshalling failure is recorded above without ending the test, so a null value is returned
  // in place of reading a missing text. The caller's comparison then fails as well.
  return text ? json::parse(*text) : json();
}

TEST(DornettaScaling, UpAndDownSendEmptyListsNullsAndPoliciesIndependently) {
  struct Case {
    std::string name;
    std::optional<std::vector<ScalingPolicy>> up;
    std::optional<std::vector<ScalingPolicy>> down;
    json want;
  };
  // An empty list is sent as [] and no value as null, and what one direction holds must not affect
  // the other. The first case has up empty while down carries a policy.
  std::vector<Case> const cases = {
      {"empty up", std::vector<ScalingPolicy>{}, std::vector<ScalingPolicy>{ScalingPolicy{}.SetNamespace("aws")},
       R"({"up": [], "down": [{"namespace": "aws"}]})"_json},
      {"null up", std::nullopt, std::vector<ScalingPolicy>{}, R"({"up": null, "down": []})"_json},
      {"one each", std::vector<ScalingPolicy>{ScalingPolicy{}.SetThreshold(0.5)}, std::nullopt,
       R"({"up": [{"threshold": 0.5}], "down": null})"_json},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Scaling scaling;
    // Both setters run in each case, so both keys are expected every time, even when one is null.
    scaling.SetUp(c.up).SetDown(c.down);
    auto text = jsonutil::MarshalJSON(scaling);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(json::parse(*text), c.want);
  }
}

TEST(DornettaRecords, KeysAndSetterRules) {
  // Several setter names differ from the JSON keys, for instance SetManagedPrimarySecurityGroup
  // fills emrManagedMasterSecurityGroup and SetType fills taskType. Renaming a member must leave
  // the key alone, as the key is what the API reads.
  Compute compute;
  compute.SetManagedPrimarySecurityGroup("sg-m").SetAdditionalReplicaSecurityGroups(std::vector<std::string>{"sg-s"});
  // The rule differs from field to field: the up list of a Scaling is sent as [] when empty, but
  // here no "tags" key is expected.
  compute.SetTags(std::vector<Tag>{});  // an empty list is left out
  Strategy strategy;
  // Zero retries is a value and is sent. CreateNew goes out under the key "new", which cannot be a
  // C++ member name.
  strategy.SetCloning(Cloning{}.SetOriginClusterId("j-1").SetRetries(2)).SetCreateNew(CreateNew{}.SetRetries(0));
  Task task;
  task.SetIsEnabled(true).SetType("scale").SetCronExpression("* * * * *").SetTargetCapacity(1).SetMinCapacity(0).SetMaxCapacity(3);
  Scheduling scheduling;
  scheduling.SetTasks(std::vector<Task>{task});
  Scaler scaler;
  scaler.SetCompute(compute).SetStrategy(strategy);
  // Assigned straight to the member, without a setter; the value is marshalled just like the
  // others.
  scaler.Scheduling = scheduling;
  EXPECT_EQ(wire(scaler), R"({
    "compute": {"emrManagedMasterSecurityGroup": "sg-m", "additionalSlaveSecurityGroups": ["sg-s"]},
    "strategy": {"cloning": {"originClusterId": "j-1", "numberOfRetries": 2}, "new": {"numberOfRetries": 0}},
    "scheduling": {"tasks": [{"isEnabled": true, "taskType": "scale", "cronExpression": "* * * * *",
                              "targetCapacity": 1, "minCapacity": 0, "maxCapacity": 3}]}})"_json);

  // A null-listed field given a value later cannot be sent.
  Scaler refused;
  refused.SetName(std::nullopt).SetName("late");
  // The first setter call put the name on the null list and the second did not take it off, so the
  // record says both null and "late". Marshalling refuses it instead of picking one.
  EXPECT_FALSE(jsonutil::MarshalJSON(refused));
  EXPECT_EQ(wire(Scaler{}.SetRegion(std::nullopt)), R"({"region": null})"_json);
}

// Everything the service may answer, read and written back as it came.
TEST(DornettaRecords, FullScalerAnswerReadAndWrittenBackIsTheSameJSON) {
  // Whatever the decoder does not know is dropped, so a key missing from the record types shows up
  // as a difference at the end. Zeros, false values and the empty coreScaling object are included
  // because they must not be lost as if absent. The capacities inside a policy's action are
  // strings, such as "5", while those of a task are numbers. There are no nulls, since those would
  // not survive the reading.
  json const answer = R"({
    "id": "dor-1", "name": "emr", "description": "d", "region": "us-east-1",
    "strategy": {"cloning": {"originClusterId": "j-1", "numberOfRetries": 1},
                 "wrapping": {"sourceClusterId": "j-2"},
                 "new": {"releaseLabel": "emr-6.0.0", "numberOfRetries": 0},
                 "provisioningTimeout": {"timeout": 15, "timeoutAction": "terminate"}},
    "compute": {
      "availabilityZones": [{"name": "us-east-1a", "subnetId": "subnet-1"}],
      "tags": [{"tagKey": "env", "tagValue": "prod"}],
      "instanceGroups": {
        "masterGroup": {"instanceTypes": ["m5.xlarge"], "target": 1, "lifeCycle": "ON_DEMAND",
                        "ebsConfiguration": {"ebsOptimized": false}},
        "coreGroup": {"instanceTypes": ["m5.xlarge"], "capacity": {"target": 1, "minimum": 0, "maximum": 3, "unit": "instance"},
                      "lifeCycle": "SPOT",
                      "ebsConfiguration": {"ebsOptimized": true, "ebsBlockDeviceConfigs": [
                        {"volumesPerInstance": 1, "volumeSpecification": {"volumeType": "gp2", "sizeInGB": 30, "iops": 100}}]}},
        "taskGroup": {"capacity": {"target": 0, "minimum": 0, "maximum": 0, "unit": "weight"}}},
      "configurations": {"file": {"bucket": "b", "key": "c.json"}},
      "ebsRootVolumeSize": 20,
      "emrManagedMasterSecurityGroup": "sg-1", "emrManagedSlaveSecurityGroup": "sg-2",
      "serviceAccessSecurityGroup": "sg-3",
      "additionalMasterSecurityGroups": ["sg-4"], "additionalSlaveSecurityGroups": ["sg-5"],
      "customAmiId": "ami-1", "repoUpgradeOnBoot": "NONE", "ec2KeyName": "ops",
      "applications": [{"args": ["a"], "name": "Hadoop", "version": "3"}],
      "bootstrapActions": {"file": {"bucket": "b", "key": "ba.json"}},
      "steps": {"file": {"bucket": "b", "key": "s.json"}},
      "instanceWeights": [{"instanceType": "m5.xlarge", "weightedCapacity": 0}]},
    "cluster": {"logUri": "s3://logs", "additionalInfo": "{}", "jobFlowRole": "r", "securityConfiguration": "sc",
                "serviceRole": "sr", "visibleToAllUsers": true, "terminationProtected": false,
                "keepJobFlowAliveWhenNoSteps": true},
    "scaling": {"up": [{"policyName": "up", "namespace": "AWS/EMR", "metricName": "m",
                        "dimensions": [{"name": "JobFlowId", "value": "j-1"}], "statistic": "average",
                        "unit": "percent", "threshold": 75.5, "period": 300, "evaluationPeriods": 1,
                        "cooldown": 60, "operator": "gte",
                        "action": {"type": "adjustment", "adjustment": "1", "minTargetCapacity": "1",
                                   "maxTargetCapacity": "5", "target": "2", "minimum": "0", "maximum": "9"}}],
                "down": [{"namespace": "AWS/EMR"}]},
    "coreScaling": {},
    "scheduling": {"tasks": [{"isEnabled": false, "taskType": "setCapacity", "instanceGroupType": "task",
                              "cronExpression": "0 1 * * *", "targetCapacity": 0, "minCapacity": 0, "maxCapacity": 2}]},
    "terminationPolicies": [{"statements": [{"namespace": "AWS/EMR", "metricName": "Idle", "statistic": "sum",
                                             "unit": "count", "threshold": 0, "period": 300,
                                             "evaluationPeriods": 1, "operator": "gte"}]}]})"_json;
  // Wraps the record the way the service answers, as {"response": {"items": [record]}}, because
  // the list decoder starts from the whole body.
  auto envelope = json{{"response", {{"items", json::array({answer})}}}};
  auto read = scalersFromJSON(envelope.dump());
  ASSERT_TRUE(read) << read.error().message();
  // Has to stop the test when the list is empty, as front() on an empty vector is undefined.
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(wire(read->front()), answer);
}

TEST(DornettaRecords, DecodingDropsUnknownKeysAndReadsNullAsAbsent) {
  auto scaler = scalerFromJSON(R"({"id": "dor-1", "name": null, "somethingNew": 1})");
  ASSERT_TRUE(scaler) << scaler.error().message();
  EXPECT_EQ(scaler->ID, "dor-1");
  EXPECT_FALSE(scaler->Name);
  // A null that was read is not put on the null list, so writing the record back leaves the name
  // out and does not clear it on the service.
  EXPECT_THAT(scaler->nullFields, ::testing::IsEmpty());
  // A fraction in a whole-number field fails the decoding; 1.5 is not cut down to 1.
  EXPECT_FALSE(scalerFromJSON(R"({"compute": {"ebsRootVolumeSize": 1.5}})"));
}

TEST(DornettaInstanceGroupType, NamesAndValues) {
  EXPECT_EQ(String(InstanceGroupTypeMaster), "master");
  EXPECT_EQ(String(InstanceGroupTypeCore), "core");
  EXPECT_EQ(String(InstanceGroupTypeTask), "task");
  // Numbers that stand for no group type, positive or negative, give an empty string.
  EXPECT_EQ(String(static_cast<InstanceGroupType>(3)), "");
  EXPECT_EQ(String(static_cast<InstanceGroupType>(-1)), "");
  // The map goes the other way, from name to number; at() throws if the name is missing, which
  // fails the test.
  EXPECT_EQ(InstanceGroupTypeValue().at("core"), 1);
}

}  // namespace
}  // namespace tarvenix::apiclient::dornetta

namespace tarvenix::apiclient::servicetest {
// Runs the shared suite's tests for this family. It stands in the suite's own namespace because
// the macro refers to names that the suite's registration defined there.
INSTANTIATE_TYPED_TEST_SUITE_P(Dornetta, RecordFamilyTest, dornetta::DornettaFamily);
}  // namespace tarvenix::apiclient::servicetest
