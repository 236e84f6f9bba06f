// `tarvenix_quarn_aws` end to end, and what it shares with
// `tarvenix_quarn_aws_launch_spec`: the provider binary driven as Terraform
// drives it, against the fake API's "/quarn/aws/k8s/cluster" and
// "/quarn/aws/k8s/launchSpec" collections and the cluster's roll route.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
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
using ::testing::Not;
using ::testing::StartsWith;

// Drives the provider through applies, plans, refreshes, an import and destroys, then compares the
// requests the fake API recorded, the state the workspace kept and the text logged. The first part
// runs the same tests over two resource types, taking configurations and message parts from a
// table. The second part covers the cluster alone: exact create and update bodies, an import, and
// the roll that can follow an update. A refusal is scripted before the command that meets it, for
// a fixed number of requests, after which the fake's own collection answers again.
constexpr char kClusterType[] = "tarvenix_quarn_aws";
constexpr char kClusters[] = "/quarn/aws/k8s/cluster";

// The refusal that a create waits out. Its code, `InvalidParameterValue`, also covers refusals
// that must fail at once, so the words "Invalid IAM Instance Profile" in the message are what set
// this one apart. Changing that text here would turn the retry test into a plain failure.
Reply const kProfileRefused = Reply::ApiErrors(
    400, {{"InvalidParameterValue",
           "Value (arn:aws:iam::123456789012:instance-profile/p) for parameter iamInstanceProfile.arn is invalid. "
           "Invalid IAM Instance Profile"}});

// ---- what both resources share -----------------------------------------------------

struct QuarnCase {
  // Selects the row's resource: the fixture looks up its base path, id prefix and not-found code
  // by this name, and the suite's name generator compares it with `kClusterType`.
  std::string type;
  std::string config;     // creates at once (no instance profile)
  std::string twoBlocks;  // two blocks of a set that takes one
  std::string object;     // as the messages name it: "cluster", "launchSpec"
  // Kept apart from `object` because the two do not always agree: the launch spec is "launchSpec"
  // when a create or read fails, but "launchSpecId" when a delete does.
  std::string deleteError;
};

// GoogleTest finds this overload by argument lookup and prints the type name for a parameter,
// where it would otherwise fall back to a dump of the struct's bytes.
void PrintTo(QuarnCase const& c, std::ostream* os) { *os << c.type; }

// One row for each resource type the shared tests run on. A new row also needs a name of its own
// from the generator at the suite's instantiation, which calls everything but the cluster
// "LaunchSpec"; duplicate test names are rejected by GoogleTest.
std::vector<QuarnCase> const& quarnCases() {
  static std::vector<QuarnCase> const cases = {
      {.type = kClusterType,
       .config = R"({"name":"k8s","subnet_ids":["subnet-1"],"security_groups":["sg-1"]})",
       .twoBlocks = R"({"subnet_ids":["subnet-1"],"security_groups":["sg-1"],
         "scheduled_task":[{"tasks":[{"is_enabled":true,"task_type":"clusterRoll","cron_expression":"0 1 * * *"}]},
                           {"tasks":[{"is_enabled":false,"task_type":"clusterRoll","cron_expression":"0 2 * * *"}]}]})",
       .object = "cluster",
       .deleteError = "[ERROR] onDelete() -> Failed to delete cluster: DELETE "},
      {.type = "tarvenix_quarn_aws_launch_spec",
       .config = R"({"quarn_id":"qc-1","name":"spec","instance_types":["m5.large"]})",
       .twoBlocks = R"({"quarn_id":"qc-1","strategy":[{"spot_percentage":10},{"spot_percentage":20}]})",
       .object = "launchSpec",
       .deleteError = "[ERROR] onDelete() -> Failed to delete launchSpecId: DELETE "},
  };
  return cases;
}

// Turns a table row into commands on one resource, at the address "main". The tests read paths and
// codes through `rt()` and wording through `GetParam()`, so that no test body has to branch on the
// type.
class QuarnResource : public PluginTest, public ::testing::WithParamInterface<QuarnCase> {
 protected:
  ResourceType const& rt() const { return ResourceTypeOf(GetParam().type); }
  host::ApplyResult applyConfig() { return apply(GetParam().type, "main", GetParam().config); }
  // Gives an empty string when there is no stored object or its id is unknown or null. A test that
  // expects an id then fails on a plain comparison instead of asking a missing value for its text.
  std::string storedId() {
    auto state = stored(GetParam().type, "main");
    if (!state.IsKnownAndNotNull()) return {};
    auto id = state.GetAttr("id");
    return id.IsKnownAndNotNull() ? id.AsString() : std::string();
  }
};

TEST_P(QuarnResource, CreateRetriesWhileTheInstanceProfileIsRefused) {
  // Two refusals are scripted, so the first and second POST get 400 and the third reaches the
  // collection, which creates the record. That gives the sequence 400, 400, 200 checked below.
  fake().Api().Script("POST", rt().basePath, 2, kProfileRefused);
  auto created = applyConfig();
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  EXPECT_THAT(storedId(), StartsWith(rt().idPrefix));
  std::vector<int> statuses;
  for (auto const& r : fake().Api().RequestsTo("POST", rt().basePath)) statuses.push_back(r.answerStatus);
  EXPECT_THAT(statuses, ElementsAre(400, 400, 200));
}

TEST_P(QuarnResource, CreateFailsAtOnceOnAnyOtherRefusal) {
  // Same status and same code as the retried refusal, but another message. Only one refusal is
  // scripted: a create that wrongly retried would succeed on its second POST, and the error, the
  // missing state and the request count would all show it.
  fake().Api().Script("POST", rt().basePath, 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "subnet-1 is not a subnet"}}));
  auto created = applyConfig();
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create " + GetParam().object + ": POST "));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("InvalidParameterValue: subnet-1 is not a subnet"));
  EXPECT_EQ(workspace().State(GetParam().type, "main"), nullptr);
  EXPECT_EQ(fake().Api().RequestsTo("POST", rt().basePath).size(), 1u);
  EXPECT_THAT(collection(GetParam().type).All(), IsEmpty());
}

// Nothing to keep and nothing to read: the create fails without an id.
TEST_P(QuarnResource, CreateAnsweredWithoutARecordFailsAndReadsNothing) {
  // The reply is a success whose item list is empty, so the status alone does not tell the
  // provider that it has no id.
  fake().Api().Script("POST", rt().basePath, 1, Reply::Ok(json::array()));
  fake().Api().ClearRequests();
  auto created = applyConfig();
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create " + GetParam().object + ": "));
  EXPECT_EQ(workspace().State(GetParam().type, "main"), nullptr);
  // The list must match in full: a second POST would mean the create was retried, and a GET would
  // mean a read was tried without an id.
  EXPECT_THAT(requestLines(), ElementsAre("POST " + rt().basePath));
}

// A second block of a set that takes one fails the plan; nothing is sent.
TEST_P(QuarnResource, TwoBlocksOfAOneBlockSetFailAtPlan) {
  // Drops whatever was recorded before the plan, so that the empty list expected at the end speaks
  // for the plan alone.
  fake().Api().ClearRequests();
  auto planned = workspace().Plan(GetParam().type, "main", GetParam().twoBlocks);
  EXPECT_TRUE(planned.HasErrors()) << planned.Text();
  EXPECT_THAT(planned.Text(), HasSubstr("supports 1 item maximum, config has 2 declared"));
  EXPECT_THAT(fake().Requests(), IsEmpty());
}

// One scripted answer to the read of a refresh, with the outcome it must lead to.
struct ReadCase {
  std::string name;
  Reply reply;
  bool dropped;  // the resource leaves the state without an error
};

// Runs three answers over one created resource. The record stays in the fake's collection
// throughout; only the scripted reply makes it look missing, so what is tested is how the answer
// is judged.
TEST_P(QuarnResource, RefreshDropsOnlyWhatTheServiceDoesNotHold) {
  ASSERT_FALSE(applyConfig().HasErrors()) << log();
  std::string const id = storedId();
  // Copied by value, because a case that drops the resource leaves no instance in the workspace to
  // point to. Each later case starts from this copy.
  host::Instance const saved = *workspace().State(GetParam().type, "main");
  // The not-found code stands second in the first case, behind an unrelated error, so a check of
  // the first error alone would not pass. An empty list with a success status counts as missing
  // too, while an error list without the code must stay an error.
  std::vector<ReadCase> const cases = {
      {"NotFoundAmongOtherErrors",
       Reply::ApiErrors(400, {{"REQUEST_THROTTLED", "slow down"}, {rt().notFoundCode, "no such id"}}), true},
      {"NoItems", Reply::Ok(json::array()), true},
      {"OtherCode", Reply::ApiErrors(400, {{"UNAUTHORIZED", "no luck"}}), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the instance back before each case. The first two cases remove it, and without this the
    // next refresh would have nothing to read.
    workspace().SetState(GetParam().type, "main", saved);
    fake().Api().Script("GET", rt().basePath + "/{id}", 1, c.reply);
    auto refreshed = workspace().Refresh(GetParam().type, "main");
    if (c.dropped) {
      EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
      EXPECT_EQ(workspace().State(GetParam().type, "main"), nullptr);
    } else {
      EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("failed to read " + GetParam().object + ": GET "));
      EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr("UNAUTHORIZED: no luck"));
      // A failed read must not cost the user the resource: the id is still in the state, so the
      // next refresh can try again.
      EXPECT_EQ(storedId(), id);
    }
  }
}

TEST_P(QuarnResource, DeleteRemovesItAndARefusedDeleteKeepsIt) {
  ASSERT_FALSE(applyConfig().HasErrors()) << log();
  std::string const id = storedId();
  // Only the first DELETE is refused. The second `Destroy` below reaches the collection, so one
  // test covers both the failure and the retry after it.
  fake().Api().Script("DELETE", rt().basePath + "/{id}", 1,
                      Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto refused = workspace().Destroy(GetParam().type, "main");
  EXPECT_THAT(FirstError(refused.diagnostics), StartsWith(GetParam().deleteError));
  EXPECT_THAT(FirstError(refused.diagnostics), HasSubstr("INTERNAL_ERROR: try again later"));
  EXPECT_EQ(storedId(), id);
  // The scripted reply stood in for the collection's own handling, so the record is still there.
  // With the state kept as well, both sides agree after the refusal.
  EXPECT_TRUE(collection(GetParam().type).Get(id).has_value());

  auto destroyed = workspace().Destroy(GetParam().type, "main");
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_EQ(workspace().State(GetParam().type, "main"), nullptr);
  EXPECT_FALSE(collection(GetParam().type).Get(id).has_value());
}

// The generator returns short alphanumeric names, which become the last part of each test's full
// name, as in `Quarn/QuarnResource.<test>/Cluster`.
INSTANTIATE_TEST_SUITE_P(Quarn, QuarnResource, ::testing::ValuesIn(quarnCases()), [](auto const& info) {
  return info.param.type == kClusterType ? std::string("Cluster") : std::string("LaunchSpec");
});

// ---- the cluster ------------------------------------------------------------------------

constexpr char kMinimal[] = R"({"subnet_ids": ["subnet-1"], "security_groups": ["sg-1"]})";

// Every attribute but the instance profile (whose create waits 10 s first),
// the update policy included.
constexpr char kFull[] = R"({
  "name": "k8s", "controller_id": "ctl-1", "region": "us-west-2",
  "max_size": 10, "min_size": 1, "desired_capacity": 2,
  "subnet_ids": ["subnet-1", "subnet-2"],
  "tags": [{"key": "env", "value": "prod"}, {"key": "team", "value": "core"}],
  "update_policy": [{"should_roll": false, "roll_config": [{"batch_size_percentage": 20}]}],
  "autoscaler": [{"autoscale_cooldown": 300, "auto_headroom_percentage": 0,
                  "autoscale_headroom": [{"num_of_units": 2}],
                  "autoscale_down": [{"evaluation_periods": 3, "max_scale_down_percentage": 10.5}],
                  "resource_limits": [{"max_vcpu": 64, "max_memory_gib": 256}]}],
  "whitelist": ["m5.large", "m5.xlarge"], "blacklist": ["t2.micro"],
  "image_id": "ami-1", "root_volume_size": 50, "key_name": "kp", "security_groups": ["sg-1", "sg-2"],
  "user_data": "#!/bin/bash\necho hello\n",
  "associate_public_ip_address": true, "monitoring": false, "ebs_optimized": true,
  "load_balancers": [{"name": "classic", "type": "CLASSIC"},
                     {"arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/tg/1", "type": "TARGET_GROUP"}],
  "grace_period": 0, "draining_timeout": 120, "spot_percentage": 0,
  "utilize_reserved_instances": false, "fallback_to_ondemand": true,
  "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *"},
                                {"is_enabled": false, "task_type": "", "cron_expression": "0 2 * * *"}],
                      "shutdown_hours": [{"time_windows": ["Sat:20:00-Sun:06:00"]}]}]
})";

// "#!/bin/bash\necho hello\n" in Base64, as it is sent and kept.
constexpr char kScript64[] = "IyEvYmluL2Jhc2gKZWNobyBoZWxsbwo=";

// Binds the shared resource fixture to the cluster type, so the tests below pass only a
// configuration. The two helpers build the pair an update step needs: the configuration to apply
// and the body it must send.
class QuarnAWSE2E : public ResourceTest {
 protected:
  QuarnAWSE2E() : ResourceTest(kClusterType) {}

  // The partial cluster of an update: the changed members over the empty
  // sub-records that every update carries.
  static json updateBody(json const& members) {
    json body = json::parse(
        R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}}, "scheduling": {},
            "strategy": {}})");
    // The merge has to go into nested objects. For `{"compute": {"launchSpecification": {"tags":
    // null}}}` it keeps `instanceTypes` as `{}` beside the changed part; a flat update would
    // replace `compute` whole and lose it. A null is not an object, so `{"scheduling": null}`
    // replaces the empty record.
    body.update(members, /*merge_objects=*/true);
    return body;
  }

  // The full configuration with changes: top-level members replaced (null
  // removes one).
  static std::string fullWith(json const& changes) {
    // Starts from `kFull` on each call, so the caller must pass all changes made so far, not just
    // the latest one.
    return plugin::testing::WithMembers(json::parse(kFull), changes).dump();
  }
};

TEST_F(QuarnAWSE2E, MinimalCreateSendsTheEmptyPartsAndTheDefaults) {
  auto state = create(kMinimal);
  ASSERT_THAT(IdOf(state), StartsWith("qc-"));
  auto posts = fake().Api().RequestsTo("POST", kClusters);
  ASSERT_EQ(posts.size(), 1u);
  // The body shows which unset attributes still travel: the capacity goes as 1000, 0 and 0, the
  // name and controller id as empty strings, and both strategy flags as true. Others, such as the
  // region and the autoscaler, are left out altogether.
  EXPECT_EQ(posts[0].Json(), json::parse(R"({"cluster":{"capacity":{"maximum":1000,"minimum":0,"target":0},
    "compute":{"instanceTypes":{},"launchSpecification":{"securityGroupIds":["sg-1"]},"subnetIds":["subnet-1"]},
    "controllerClusterId":"","name":"","scheduling":{},"strategy":{"fallbackToOd":true,"utilizeReservedInstances":true}}})"));
  EXPECT_TRUE(logged("===> Cluster created successfully: " + IdOf(state) + " <==="));
  // The defaults come back from the service as real values. Planning the same short configuration
  // must not see them as differences.
  EXPECT_TRUE(expectNoChanges(kMinimal));
}

TEST_F(QuarnAWSE2E, FullCreateSendsEveryAttributeAndReadsItBack) {
  auto state = create(kFull);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("qc-"));
  auto posts = fake().Api().RequestsTo("POST", kClusters);
  ASSERT_EQ(posts.size(), 1u);
  json body = posts[0].Json()["cluster"];
  // Tags go in the set's order, which is the order of their hashes.
  auto& tags = body["compute"]["launchSpecification"]["tags"];
  // Sorting makes the comparison independent of hash order. JSON objects compare by their members,
  // so the tag with key "env" comes before the one with "team". The other lists are compared in
  // the order they were sent.
  std::sort(tags.begin(), tags.end());
  // Zeros are not treated alike: `grace_period` and `spot_percentage` go as 0, while
  // `auto_headroom_percentage` 0 goes as null. An empty `task_type` is left out, unset headroom
  // units go as 0, and `update_policy` does not appear at all. In the format string doubled braces
  // stand for single ones; the one `{}` takes the script.
  EXPECT_EQ(body, json::parse(fmt::format(R"({{
    "name": "k8s", "controllerClusterId": "ctl-1", "region": "us-west-2",
    "capacity": {{"maximum": 10, "minimum": 1, "target": 2}},
    "autoScaler": {{"cooldown": 300, "isAutoConfig": false, "isEnabled": true, "autoHeadroomPercentage": null,
                    "headroom": {{"cpuPerUnit": 0, "gpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 2}},
                    "down": {{"evaluationPeriods": 3, "maxScaleDownPercentage": 10.5}},
                    "resourceLimits": {{"maxVCpu": 64, "maxMemoryGib": 256}}}},
    "compute": {{
      "subnetIds": ["subnet-1", "subnet-2"],
      "instanceTypes": {{"whitelist": ["m5.large", "m5.xlarge"], "blacklist": ["t2.micro"]}},
      "launchSpecification": {{
        "imageId": "ami-1", "rootVolumeSize": 50, "keyPair": "kp", "securityGroupIds": ["sg-1", "sg-2"],
        "userData": "{}", "associatePublicIpAddress": true, "monitoring": false, "ebsOptimized": true,
        "loadBalancers": [{{"name": "classic", "type": "CLASSIC"}},
                          {{"arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/tg/1",
                            "type": "TARGET_GROUP"}}],
        "tags": [{{"tagKey": "env", "tagValue": "prod"}}, {{"tagKey": "team", "tagValue": "core"}}]}}}},
    "strategy": {{"gracePeriod": 0, "drainingTimeout": 120, "spotPercentage": 0,
                  "utilizeReservedInstances": false, "fallbackToOd": true}},
    "scheduling": {{"tasks": [{{"isEnabled": true, "taskType": "clusterRoll", "cronExpression": "0 1 * * *"}},
                              {{"isEnabled": false, "cronExpression": "0 2 * * *"}}],
                    "shutdownHours": {{"isEnabled": false, "timeWindows": ["Sat:20:00-Sun:06:00"]}}}}
  }})",
                                          kScript64)));

  // The state differs from `kFull` where defaults were filled in: the autoscaler reads as enabled,
  // and the missing `arn` and `name` of the load balancers are empty strings. `user_data` is held
  // in Base64, although the configuration gives it as plain text.
  auto const want = object(fmt::format(R"({{
    "id": "{}", "name": "k8s", "controller_id": "ctl-1", "region": "us-west-2",
    "max_size": 10, "min_size": 1, "desired_capacity": 2, "subnet_ids": ["subnet-1", "subnet-2"],
    "tags": [{{"key": "env", "value": "prod"}}, {{"key": "team", "value": "core"}}],
    "update_policy": [{{"should_roll": false, "roll_config": [{{"batch_size_percentage": 20}}]}}],
    "autoscaler": [{{"autoscale_is_enabled": true, "autoscale_is_auto_config": false, "autoscale_cooldown": 300,
                     "auto_headroom_percentage": 0,
                     "autoscale_headroom": [{{"cpu_per_unit": 0, "gpu_per_unit": 0, "memory_per_unit": 0,
                                              "num_of_units": 2}}],
                     "autoscale_down": [{{"evaluation_periods": 3, "max_scale_down_percentage": 10.5}}],
                     "resource_limits": [{{"max_vcpu": 64, "max_memory_gib": 256}}]}}],
    "whitelist": ["m5.large", "m5.xlarge"], "blacklist": ["t2.micro"],
    "image_id": "ami-1", "root_volume_size": 50, "iam_instance_profile": "", "key_name": "kp",
    "security_groups": ["sg-1", "sg-2"], "user_data": "{}",
    "associate_public_ip_address": true, "monitoring": false, "ebs_optimized": true,
    "load_balancers": [{{"arn": "", "name": "classic", "type": "CLASSIC"}},
                       {{"arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/tg/1", "name": "",
                         "type": "TARGET_GROUP"}}],
    "grace_period": 0, "draining_timeout": 120, "spot_percentage": 0,
    "utilize_reserved_instances": false, "fallback_to_ondemand": true,
    "scheduled_task": [{{"tasks": [{{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *"}},
                                   {{"is_enabled": false, "task_type": "", "cron_expression": "0 2 * * *"}}],
                         "shutdown_hours": [{{"is_enabled": false, "time_windows": ["Sat:20:00-Sun:06:00"]}}]}}]
  }})",
                                       id, kScript64));
  // The next command refreshes, then plans the same configuration. The
  // scheduled task's members the configuration leaves out hold their zero
  // value, as the apply stored the set: the refresh changes nothing.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(stored(), want) << GoString(stored());
  // This also proves that the plain script in the configuration and its Base64 form in the state
  // count as equal.
  EXPECT_TRUE(expectNoChanges(kFull));
}

// Each step changes one thing of the configuration before it: the update
// sends that member beside the empty sub-records, and no id.
TEST_F(QuarnAWSE2E, UpdateSendsTheChangedMemberAndNullForWhatWasRemoved) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  json changes = json::object();
  // Adds `change` to the shared `changes`, then builds the configuration from all of them but the
  // expected body from `member` alone. A later value for the same attribute wins: `grace_period`
  // is first set to 300, and the next step replaces that with null, which removes it.
  auto step = [&](std::string name, json change, json member) {
    changes.update(change);
    return UpdateStep{std::move(name), fullWith(changes), updateBody(member)};
  };
  // The order of the steps matters, since each call of `step` changes `changes`. A braced list
  // evaluates its elements from left to right, so every configuration holds the changes up to its
  // own step. Note the two zeros: `desired_capacity` 0 is sent as 0, but `root_volume_size` 0 is
  // sent as null.
  std::vector<UpdateStep> const steps = {
      step("Name", {{"name", "k8s-2"}}, {{"name", "k8s-2"}}),
      step("DesiredCapacity", {{"desired_capacity", 0}}, {{"capacity", {{"target", 0}}}}),
      step("TagsRemoved", {{"tags", nullptr}}, {{"compute", {{"launchSpecification", {{"tags", nullptr}}}}}}),
      step("AutoscalerRemoved", {{"autoscaler", nullptr}}, {{"autoScaler", nullptr}}),
      step("ScheduledTaskRemoved", {{"scheduled_task", nullptr}}, {{"scheduling", nullptr}}),
      step("WhitelistRemoved", {{"whitelist", nullptr}}, {{"compute", {{"instanceTypes", {{"whitelist", nullptr}}}}}}),
      step("LoadBalancersRemoved", {{"load_balancers", nullptr}},
           {{"compute", {{"launchSpecification", {{"loadBalancers", nullptr}}}}}}),
      step("InstanceProfileAdded", {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/nodes"}},
           {{"compute",
             {{"launchSpecification",
               {{"iamInstanceProfile", {{"arn", "arn:aws:iam::123456789012:instance-profile/nodes"}}}}}}}}),
      step("InstanceProfileRemoved", {{"iam_instance_profile", nullptr}},
           {{"compute", {{"launchSpecification", {{"iamInstanceProfile", nullptr}}}}}}),
      step("GracePeriod", {{"grace_period", 300}}, {{"strategy", {{"gracePeriod", 300}}}}),
      step("GracePeriodRemoved", {{"grace_period", nullptr}}, {{"strategy", {{"gracePeriod", nullptr}}}}),
      step("RootVolumeSizeZero", {{"root_volume_size", 0}},
           {{"compute", {{"launchSpecification", {{"rootVolumeSize", nullptr}}}}}}),
  };
  applyUpdates(id, steps);
}

// The service's own forms read back: a float spot percentage is cut to an
// integer, missing parts read as their defaults, and the state written into
// the configuration plans no change.
TEST_F(QuarnAWSE2E, ImportReadsTheServicesRecord) {
  // Puts the record straight into the fake's collection, so no create by the provider has shaped
  // it. It leaves out parts a create would send, such as `utilizeReservedInstances`, and carries
  // extra ones, such as the timestamps.
  std::string const id = store().Insert(json::parse(R"({
    "id": "qc-imported", "name": "imported", "controllerClusterId": "ctl-9", "region": "eu-west-1",
    "capacity": {"minimum": 1, "maximum": 5, "target": 3},
    "strategy": {"spotPercentage": 33.7, "fallbackToOd": false},
    "compute": {"subnetIds": ["subnet-9"],
                "launchSpecification": {"securityGroupIds": ["sg-9"], "imageId": "ami-9",
                                        "iamInstanceProfile": {"arn": "arn:aws:iam::123456789012:instance-profile/a",
                                                               "name": "a"}}},
    "createdAt": "2024-01-01T00:00:00.000Z", "updatedAt": "2024-01-02T00:00:00.000Z"})"));
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  auto const state = stored();
  EXPECT_EQ(state.GetAttr("spot_percentage"), value::Value::Int(33)) << GoString(state);
  // Missing from the record, the flag reads as false, although a create without it sends true.
  // That is why the configuration planned below has to say false outright.
  EXPECT_EQ(state.GetAttr("utilize_reserved_instances"), value::Value::Bool(false)) << GoString(state);
  // The record gives the profile both an ARN and a name; the state keeps the ARN.
  EXPECT_EQ(state.GetAttr("iam_instance_profile"),
            value::Value::String("arn:aws:iam::123456789012:instance-profile/a"));
  EXPECT_TRUE(expectNoChanges(R"({
    "name": "imported", "controller_id": "ctl-9", "region": "eu-west-1", "max_size": 5, "min_size": 1,
    "desired_capacity": 3, "subnet_ids": ["subnet-9"], "security_groups": ["sg-9"], "image_id": "ami-9",
    "iam_instance_profile": "arn:aws:iam::123456789012:instance-profile/a", "spot_percentage": 33,
    "utilize_reserved_instances": false, "fallback_to_ondemand": false})"));
}

// ---- the roll -------------------------------------------------------------------------------

constexpr char kRolling[] = R"({"name": "k8s", "subnet_ids": ["subnet-1"], "security_groups": ["sg-1"],
  "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]}]})";
// Differs from `kRolling` in the name alone. The cluster itself has to change, because a change
// confined to the update policy sends no update and so starts no roll.
constexpr char kRenamedRolling[] = R"({"name": "k8s-2", "subnet_ids": ["subnet-1"], "security_groups": ["sg-1"],
  "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]}]})";

// The requests of the apply from its update on, with the read that follows.
std::vector<std::string> fromTheUpdate(std::vector<std::string> const& requests) {
  // `rfind` with position 0 can match only at the start, so this tests for a prefix. The reads
  // made before the update are cut off. If there is no PUT, the result is empty and the callers'
  // `ElementsAre` fails.
  auto put = std::find_if(requests.begin(), requests.end(), [](auto const& r) { return r.rfind("PUT ", 0) == 0; });
  return {put, requests.end()};
}

TEST_F(QuarnAWSE2E, UpdateRollsTheClusterWithoutWaitingForTheRoll) {
  std::string const id = IdOf(create(kRolling));
  ASSERT_FALSE(id.empty());
  fake().Api().ClearRequests();
  auto updated = apply(kRenamedRolling);
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  std::string const cluster = std::string(kClusters) + "/" + id;
  // The roll comes after the update, and a single read of the cluster closes the apply. Any
  // polling of the roll's progress would show up as further requests.
  EXPECT_THAT(fromTheUpdate(requestLines()),
              ElementsAre("PUT " + cluster, "POST " + cluster + "/roll", "GET " + cluster));
  auto rolls = fake().Api().RequestsTo("POST", cluster + "/roll");
  ASSERT_EQ(rolls.size(), 1u);
  // The percentage is taken from `roll_config` of the configuration, 20 in both rolling constants.
  EXPECT_EQ(rolls[0].Json(), json::parse(R"({"roll": {"batchSizePercentage": 20}})"));
  EXPECT_TRUE(logged("onRoll() -> Successfully rolled cluster [" + id + "]"));
  EXPECT_TRUE(expectNoChanges(kRenamedRolling));
}

// A change of the policy alone sends nothing and starts no roll.
TEST_F(QuarnAWSE2E, ChangingOnlyTheUpdatePolicyOnlyReads) {
  std::string const id = IdOf(create(kMinimal));
  fake().Api().ClearRequests();
  constexpr char kPolicyOnly[] = R"({"subnet_ids": ["subnet-1"], "security_groups": ["sg-1"],
    "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 50}]}]})";
  auto updated = apply(kPolicyOnly);
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  // The plan still sees a difference and calls it an update; it is the apply that finds nothing in
  // it to send.
  EXPECT_EQ(updated.change.action, host::Action::kUpdate);
  // Leaves the number of reads open and requires only that each request is a GET of this cluster,
  // which rules out a PUT and a roll.
  for (auto const& r : requestLines()) EXPECT_EQ(r, "GET " + std::string(kClusters) + "/" + id);
  EXPECT_TRUE(logged("===> Cluster updated successfully: " + id + " <==="));
  EXPECT_TRUE(expectNoChanges(kPolicyOnly));
}

// A roll that cannot start fails the update before anything is sent, so that
// the change is not applied without its roll.
TEST_F(QuarnAWSE2E, RollWithoutRollConfigFailsBeforeTheUpdateIsSent) {
  std::string const id = IdOf(create(kMinimal));
  constexpr char kNoRollConfig[] = R"({"name": "k8s-2", "subnet_ids": ["subnet-1"], "security_groups": ["sg-1"],
    "update_policy": [{"should_roll": true}]})";
  // What planning the change alone reads.
  fake().Api().ClearRequests();
  // The plan accepts a policy without `roll_config`; the error comes only with the apply. The
  // requests of this plan serve as the measure for the apply below.
  ASSERT_FALSE(plan(kNoRollConfig).HasErrors());
  auto const planning = requestLines();

  // The apply plans again, so its own list must start empty to be comparable with the one just
  // saved.
  fake().Api().ClearRequests();
  auto updated = apply(kNoRollConfig);
  EXPECT_EQ(FirstError(updated.diagnostics),
            "[ERROR] onRoll() -> Field [roll_config] is missing, skipping roll for cluster [" + id + "]");
  // The plan's reads and nothing else: no update, no roll, no read after.
  EXPECT_EQ(requestLines(), planning);
  EXPECT_THAT(planning, ::testing::Each("GET " + std::string(kClusters) + "/" + id));
  // The minimal create sent an empty name, and "k8s-2" must not have replaced it. If the record
  // were gone, the lookup would give null, which is not equal to the empty string either.
  EXPECT_EQ(store().Get(id).value_or(json())["name"], "");
}

// The update stays made; the read after it does not run.
TEST_F(QuarnAWSE2E, RefusedRollFailsTheUpdateAfterItWasApplied) {
  std::string const id = IdOf(create(kRolling));
  std::string const cluster = std::string(kClusters) + "/" + id;
  // Only the roll's route is scripted, so the PUT before it reaches the collection and takes
  // effect.
  fake().Api().Script("POST", cluster + "/roll", 1, Reply::ApiErrors(400, {{"ROLL_IN_PROGRESS", "a roll is running"}}));
  fake().Api().ClearRequests();
  auto updated = apply(kRenamedRolling);
  EXPECT_THAT(FirstError(updated.diagnostics),
              StartsWith("onRoll() -> Roll failed for cluster [" + id + "], error: POST "));
  EXPECT_THAT(FirstError(updated.diagnostics), HasSubstr("ROLL_IN_PROGRESS: a roll is running"));
  EXPECT_THAT(fromTheUpdate(requestLines()), ElementsAre("PUT " + cluster, "POST " + cluster + "/roll"));
  // The new name is held although the apply reported an error: the failed roll does not undo the
  // update.
  EXPECT_EQ(store().Get(id).value_or(json())["name"], "k8s-2");
  EXPECT_TRUE(logged("[ERROR] Cluster [" + id + "] roll failed, error: "));
}

}  // namespace
}  // namespace tarvenix::e2e
