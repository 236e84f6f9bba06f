// `tarvenix_vandrell_aws` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/aws/ec2/group" collection and
// its health and roll sub-paths.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/vandrell_aws_configs.h"
#include "tests/testing/fake_api/aws_groups.h"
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
using vandrell_aws::kMinimal;
using vandrell_aws::Patched;
using vandrell_aws::UpdateBody;

// Drives one group resource through its whole life (create, update, roll, refresh, import, delete)
// and compares three views of it: the requests the fake API recorded, the group its store holds
// and the state the host keeps. A test usually builds its configuration by patching `kMinimal` or
// `kFull`, creates the group, scripts the replies it needs and applies a change. The recorded
// requests are cleared between the set-up and the step under test wherever an exact request list
// or count would otherwise include the set-up. Scripted replies outlast that clearing, so the two
// may come in either order. An update is often followed by a plan of the same configuration, which
// must find nothing left to change.
constexpr char kType[] = "tarvenix_vandrell_aws";

// Every argument of every field package, with a plain-text user data, a
// signal in lower case, both kinds of block device, every kind of balancer
// and an instance profile given by its ARN (the create then waits 10 s).
constexpr char kFull[] = R"({
  "name": "web", "description": "web tier", "product": "Linux/UNIX",
  "max_size": 4, "min_size": 1, "desired_capacity": 2, "capacity_unit": "instance",
  "health_check_grace_period": 300, "health_check_type": "ELB", "health_check_unhealthy_duration_before_replacement": 120,
  "region": "us-west-2", "subnet_ids": ["subnet-1", "subnet-2"], "preferred_availability_zones": ["us-west-2a"],
  "elastic_ips": ["eipalloc-1"], "tags": [{"key": "env", "value": "prod"}],
  "elastic_load_balancers": ["web-elb"],
  "target_group_arns": ["arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/web/abc123"],
  "lumexa_target_sets": [{"target_set_id": "ts-1", "balancer_id": "lb-1"}],
  "signal": [{"name": "instance_ready", "timeout": 300}],
  "revert_to_spot": [{"perform_at": "timeWindow", "time_windows": ["Mon:12:00-Tue:12:00"]}],
  "wait_for_capacity": 2, "wait_for_capacity_timeout": 60,
  "image_id": "ami-1", "iam_instance_profile": "arn:aws:iam::123456789012:instance-profile/web", "key_name": "ops",
  "security_groups": ["sg-1"], "user_data": "#!/bin/sh\necho hello", "shutdown_script": "#!/bin/sh\necho bye",
  "enable_monitoring": true, "ebs_optimized": true, "placement_tenancy": "default", "cpu_credits": "standard",
  "metadata_options": [{"http_tokens": "required", "http_put_response_hop_limit": 2}],
  "ebs_block_device": [{"device_name": "/dev/xvdb", "volume_size": 100, "volume_type": "gp3",
                        "delete_on_termination": true, "iops": 3000}],
  "ephemeral_block_device": [{"device_name": "/dev/xvdc", "virtual_name": "ephemeral0"}],
  "network_interface": [{"device_index": "0", "description": "eth0", "associate_public_ip_address": true,
                         "delete_on_termination": true}],
  "persist_root_device": true, "persist_block_devices": true, "persist_private_ip": false,
  "block_devices_mode": "reattach", "private_ips": ["10.0.0.5"],
  "instance_types_ondemand": "m5.large", "instance_types_spot": ["m5.large", "c5.large"],
  "instance_types_preferred_spot": ["c5.large"], "instance_types_weights": [{"instance_type": "m5.large", "weight": 2}],
  "spot_percentage": 70, "orientation": "balanced", "lifetime_period": "days", "draining_timeout": 120,
  "utilize_reserved_instances": true, "fallback_to_ondemand": true,
  "scaling_strategy": [{"terminate_at_end_of_billing_hour": true, "termination_policy": "default"}]
})";

// What the full configuration sends, its balancer list aside.
constexpr char kFullBody[] = R"({"group": {
  "name": "web", "description": "web tier", "region": "us-west-2",
  "capacity": {"maximum": 4, "minimum": 1, "target": 2, "unit": "instance"},
  "compute": {
    "product": "Linux/UNIX", "subnetIds": ["subnet-1", "subnet-2"], "preferredAvailabilityZones": ["us-west-2a"],
    "elasticIps": ["eipalloc-1"], "privateIps": ["10.0.0.5"],
    "instanceTypes": {"ondemand": "m5.large", "spot": ["m5.large", "c5.large"], "preferredSpot": ["c5.large"],
                      "weights": [{"instanceType": "m5.large", "weightedCapacity": 2}]},
    "launchSpecification": {
      "healthCheckGracePeriod": 300, "healthCheckType": "ELB", "healthCheckUnhealthyDurationBeforeReplacement": 120,
      "tags": [{"tagKey": "env", "tagValue": "prod"}],
      "imageId": "ami-1", "iamRole": {"arn": "arn:aws:iam::123456789012:instance-profile/web"}, "keyPair": "ops",
      "securityGroupIds": ["sg-1"], "userData": "IyEvYmluL3NoCmVjaG8gaGVsbG8=", "shutdownScript": "IyEvYmluL3NoCmVjaG8gYnll",
      "monitoring": true, "ebsOptimized": true, "tenancy": "default", "creditSpecification": {"cpuCredits": "standard"},
      "metadataOptions": {"httpTokens": "required", "httpPutResponseHopLimit": 2},
      "blockDeviceMappings": [
        {"deviceName": "/dev/xvdc", "virtualName": "ephemeral0"},
        {"deviceName": "/dev/xvdb", "ebs": {"deleteOnTermination": true, "volumeSize": 100, "volumeType": "gp3", "iops": 3000}}],
      "networkInterfaces": [{"deviceIndex": 0, "description": "eth0", "associatePublicIpAddress": true,
                             "deleteOnTermination": true, "associateIpv6Address": false}]
    }
  },
  "strategy": {
    "risk": 70, "availabilityVsCost": "balanced", "lifetimePeriod": "days", "drainingTimeout": 120,
    "utilizeReservedInstances": true, "fallbackToOd": true,
    "signals": [{"name": "INSTANCE_READY", "timeout": 300}],
    "revertToSpot": {"performAt": "timeWindow", "timeWindows": ["Mon:12:00-Tue:12:00"]},
    "persistence": {"shouldPersistRootDevice": true, "shouldPersistBlockDevices": true, "shouldPersistPrivateIp": false,
                    "blockDevicesMode": "reattach"},
    "scalingStrategy": {"terminateAtEndOfBillingHour": true, "terminationPolicy": "default"}
  },
  "scaling": {}, "scheduling": {}, "thirdPartiesIntegration": {}
}})";

// The balancer entries of the full configuration; the order of the kinds
// follows the order in which their create callbacks ran.
constexpr char kFullBalancers[] = R"([
  {"type": "CLASSIC", "name": "web-elb"},
  {"type": "LUMEXA_TARGET_SET", "targetSetId": "ts-1", "balancerId": "lb-1"},
  {"type": "TARGET_GROUP", "name": "web", "arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/web/abc123"}
])";

// A roll of a third of the group at a time, waited for until it is done.
constexpr char kRollPolicy[] = R"([{"should_resume_stateful": false, "should_roll": true,
  "roll_config": [{"batch_size_percentage": 33, "wait_for_roll_percentage": 100, "wait_for_roll_timeout": 60,
                   "strategy": [{"action": "REPLACE_SERVER"}]}]}])";

// The full configuration without the instance profile, whose create does
// not wait.
std::string fullWithoutProfile() { return Patched(kFull, {{"iam_instance_profile", nullptr}}); }

// Ties the shared resource fixture to this resource type, so helpers such as `create`, `apply` and
// `stored` need no type or name. It adds one check of its own, for updates that must be refused
// before they reach the service.
class VandrellAWSE2E : public ResourceTest {
 protected:
  VandrellAWSE2E() : ResourceTest(kType) {}

  // Applies the configuration, which must fail with a message that starts
  // with `want`, having sent no update: the group and its id stay as they were.
  void expectUpdateRefused(std::string const& config, std::string const& want) {
    // Limits the search for a PUT below to the requests of this one apply.
    fake().Api().ClearRequests();
    // A snapshot of the whole collection, taken before the apply: comparing it afterwards also
    // shows a group added, removed or altered by something other than a PUT.
    auto const groups = store().All();
    std::string const id = IdOf(stored());
    auto updated = apply(config);
    EXPECT_THAT(FirstError(updated.diagnostics), StartsWith(want)) << updated.Text();
    // Looks for the PUT method on any path, which covers the update and the roll alike. Reads are
    // let through, because planning refreshes the group first.
    for (auto const& r : fake().Requests()) EXPECT_NE(r.method, "PUT") << r.String();
    EXPECT_EQ(store().All(), groups);
    // The refused update must leave the resource in the state under its old id, neither dropped
    // nor replaced.
    EXPECT_EQ(IdOf(stored()), id);
  }

  // The bodies of the requests of one method to one path, as JSON.
};

// Pins what the provider adds when a configuration gives only the required arguments: zeros for
// the capacity and the risk, false for the flags, and the empty parts.
TEST_F(VandrellAWSE2E, MinimalCreateSendsTheEmptyPartsAndTheDefaults) {
  auto state = create(kMinimal);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("sig-"));
  auto posts = fake().Api().RequestsTo("POST", "/aws/ec2/group");
  ASSERT_EQ(posts.size(), 1u);
  // Compares the raw text, not parsed JSON, so the order of the keys, the lack of spaces and the
  // newline at the end count too. A change in how the body is serialized fails here even if its
  // meaning stays the same.
  EXPECT_EQ(posts[0].body,
            R"({"group":{"capacity":{"maximum":0,"minimum":0,"target":0},"compute":{"instanceTypes":{"ondemand":"m5.large","spot":["m5.large"]},"launchSpecification":{"ebsOptimized":false,"loadBalancersConfig":{},"monitoring":false,"securityGroupIds":["sg-1"]},"product":"Linux/UNIX"},"name":"web","scaling":{},"scheduling":{},"strategy":{"availabilityVsCost":"balanced","fallbackToOd":false,"persistence":{"shouldPersistBlockDevices":false,"shouldPersistPrivateIp":false,"shouldPersistRootDevice":false},"risk":0},"thirdPartiesIntegration":{}}})"
            "\n");
  // The zeros and false values sent above come back with the read. Refreshing before the plan
  // shows that they are not taken for a difference from arguments the configuration leaves out.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

// Checks the body in two pieces, since the balancer list has no fixed order while everything else
// must match `kFullBody` exactly.
TEST_F(VandrellAWSE2E, FullCreateSendsEveryPartWaitsForTheProfileAndTheCapacity) {
  auto state = create(kFull);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("sig-"));
  auto posts = requestBodies("POST", "/aws/ec2/group");
  ASSERT_EQ(posts.size(), 1u);
  // A copy of its own, because the balancer list is cut out of it further down.
  json body = posts[0];
  // A reference into `body`: it is valid until `loadBalancersConfig` is erased, so the entries are
  // copied out before that.
  json& balancers = body["group"]["compute"]["launchSpecification"]["loadBalancersConfig"]["loadBalancers"];
  ASSERT_TRUE(balancers.is_array()) << body.dump(2);
  std::vector<json> entries(balancers.begin(), balancers.end());
  // Sorting by type gives one definite order because the configuration has a single balancer of
  // each kind: CLASSIC, then LUMEXA_TARGET_SET, then TARGET_GROUP, as `kFullBalancers` lists them.
  std::sort(entries.begin(), entries.end(), [](json const& a, json const& b) { return a["type"] < b["type"]; });
  EXPECT_EQ(json(entries), json::parse(kFullBalancers));
  // With the list checked, its parent is removed so that the rest can be compared whole; a member
  // too many or too few anywhere in the body then fails.
  body["group"]["compute"]["launchSpecification"].erase("loadBalancersConfig");
  EXPECT_EQ(body, json::parse(kFullBody)) << body.dump(2);
  // The list is exact and ordered. One health read is enough, as the fake's first answer already
  // satisfies the wait for 2 instances, and the read that fills the state comes last.
  EXPECT_THAT(requestLines(), ElementsAre("POST /aws/ec2/group", "GET /aws/ec2/group/" + id + "/instanceHealthiness",
                                          "GET /aws/ec2/group/" + id));

  // The state keeps the Base64 of the user data and the signal's name as sent.
  EXPECT_EQ(state.GetAttr("user_data").AsString(), "IyEvYmluL3NoCmVjaG8gaGVsbG8=");
  // The configuration says `instance_ready`; the size is asserted before the first element is
  // used.
  auto signals = state.GetAttr("signal").Elements();
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0].GetAttr("name").AsString(), "INSTANCE_READY");

  // The configuration still holds the plain-text user data and the lower-case signal name while
  // the state holds the converted forms. An empty plan shows that the provider treats each pair as
  // equal.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(kFull)) << log();
}

// Each step changes the configuration before it: only the changed members
// are sent beside the empty parts, never the id; removals send null where
// the service would otherwise keep its value; the next plan is empty.
TEST_F(VandrellAWSE2E, UpdateSendsOnlyTheChangedMembers) {
  // Carries the configuration from step to step. The profile is left out so that the create does
  // not spend its wait on it.
  std::string config = fullWithoutProfile();
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // The expected balancer entry below has the name `api`, which is the part of this ARN between
  // `targetgroup/` and the last slash.
  constexpr char kNewArn[] = "arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/api/def456";
  // `patch` is laid over the configuration of the step before, where null removes an argument.
  // `changed` is what the update must send, where null is a JSON null in the body.
  struct Step {
    std::string name;
    json patch;
    json changed;
  };
  // The order of the rows matters, since each builds on the ones above: `OndemandCountZero` sends
  // null only because the row before set the count to 1. Removing `spot_percentage` sends a risk
  // of 0, not null. Lists go out whole: a new target group ARN sends the other two balancers
  // again, and a changed ephemeral device sends the EBS device too, because both kinds share
  // `blockDeviceMappings`.
  std::vector<Step> const table = {
      {"Description", {{"description", "web tier, second"}}, {{"description", "web tier, second"}}},
      {"DescriptionRemoved", {{"description", nullptr}}, {{"description", nullptr}}},
      {"KeyNameRemoved", {{"key_name", nullptr}}, {{"compute", {{"launchSpecification", {{"keyPair", nullptr}}}}}}},
      {"TagsRemoved", {{"tags", nullptr}}, {{"compute", {{"launchSpecification", {{"tags", nullptr}}}}}}},
      {"UserDataRemoved", {{"user_data", nullptr}}, {{"compute", {{"launchSpecification", {{"userData", nullptr}}}}}}},
      {"NetworkInterfaceRemoved",
       {{"network_interface", nullptr}},
       {{"compute", {{"launchSpecification", {{"networkInterfaces", nullptr}}}}}}},
      {"PrivateIPsRemoved", {{"private_ips", nullptr}}, {{"compute", {{"privateIps", nullptr}}}}},
      {"SpotPercentageToOndemandCount",
       {{"spot_percentage", nullptr}, {"ondemand_count", 1}},
       {{"strategy", {{"risk", 0}, {"onDemandCount", 1}}}}},
      {"OndemandCountZero", {{"ondemand_count", 0}}, {{"strategy", {{"onDemandCount", nullptr}}}}},
      {"TargetGroupChanged",
       {{"target_group_arns", {kNewArn}}},
       {{"compute",
         {{"launchSpecification",
           {{"loadBalancersConfig",
             {{"loadBalancers",
               {{{"type", "LUMEXA_TARGET_SET"}, {"targetSetId", "ts-1"}, {"balancerId", "lb-1"}},
                {{"type", "TARGET_GROUP"}, {"arn", kNewArn}, {"name", "api"}},
                {{"type", "CLASSIC"}, {"name", "web-elb"}}}}}}}}}}}},
      {"BalancersRemoved",
       {{"elastic_load_balancers", nullptr}, {"target_group_arns", nullptr}, {"lumexa_target_sets", nullptr}},
       {{"compute", {{"launchSpecification", {{"loadBalancersConfig", {{"loadBalancers", nullptr}}}}}}}}},
      {"EphemeralChanged",
       {{"ephemeral_block_device", {{{"device_name", "/dev/xvdc"}, {"virtual_name", "ephemeral1"}}}}},
       {{"compute",
         {{"launchSpecification",
           {{"blockDeviceMappings",
             {{{"deviceName", "/dev/xvdc"}, {"virtualName", "ephemeral1"}},
              {{"deviceName", "/dev/xvdb"},
               {"ebs", {{"deleteOnTermination", true}, {"volumeSize", 100}, {"volumeType", "gp3"}, {"iops", 3000}}}}}}}}}}}},
  };
  std::vector<UpdateStep> steps;
  for (auto const& step : table) {
    // Reassigning `config` is what makes the patches add up; each step stores the full
    // configuration reached so far, not the patch.
    config = Patched(config, step.patch);
    steps.push_back({step.name, config, UpdateBody(step.changed)});
  }
  auto state = applyUpdates(id, steps);
  // The fake's own copy after all the steps, to check that the nulls sent for the description and
  // the key removed those members and did not store a null.
  auto const group = store().Get(id).value_or(json());
  EXPECT_FALSE(group.contains("description")) << group.dump(2);
  EXPECT_FALSE(group["compute"]["launchSpecification"].contains("keyPair")) << group.dump(2);
  // A removed description is an empty string in the state, not null.
  EXPECT_EQ(state.GetAttr("description").AsString(), "");
}

// The update policy's flags go into the query, each only when true.
TEST_F(VandrellAWSE2E, UpdatePolicyFlagsGoToTheQueryOnlyWhenTrue) {
  // Starts without an update policy, so the update below brings the policy and the description
  // together.
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // One flag is true and two are false, so both outcomes show in a single request. The description
  // changes as well because a change of the policy alone sends no update, and there would be no
  // query to look at.
  std::string const config = Patched(kMinimal, {{"description", "resumed"},
                                                {"update_policy", json::parse(R"([{"should_resume_stateful": true,
                                                   "auto_apply_tags": false, "should_roll": false}])")}});
  // The expected body holds the description and nothing of the policy.
  applyUpdates(id, {{"ResumeStateful", config, UpdateBody({{"description", "resumed"}})}});
  auto puts = fake().Api().RequestsTo("PUT", "/aws/ec2/group/" + id);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].Query("shouldResumeStateful"), "true");
  // A false flag is missing from the query altogether; it is not sent as `false`.
  EXPECT_EQ(puts[0].Query("autoApplyTags"), std::nullopt);
}

// Attributes without update callbacks change the state only.
TEST_F(VandrellAWSE2E, HandlerOnlyAttributesSendNoUpdate) {
  // The patches below are applied to this one group in turn.
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // The patches add up, so the policy with `should_roll` true from the first pass is still there
  // in the later ones, and must not start a roll in those either.
  std::string config = kMinimal;
  for (auto const& [name, patch] : std::vector<std::pair<std::string, json>>{
           {"UpdatePolicy", {{"update_policy", json::parse(kRollPolicy)}}},
           {"WaitAttributes", {{"wait_for_capacity", 0}, {"wait_for_capacity_timeout", 30}}},
           {"StatefulDeallocation", {{"stateful_deallocation", json::parse(R"([{"should_delete_volumes": true}])")}}},
       }) {
    SCOPED_TRACE(name);
    config = Patched(config, patch);
    fake().Api().ClearRequests();
    auto updated = apply(config);
    ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
    // The host does plan an update, as the state has to change; what must not happen is a write to
    // the service.
    EXPECT_EQ(updated.change.action, host::Action::kUpdate);
    // Every recorded request must be a read. The prefix also admits the paths below the group,
    // such as its health.
    EXPECT_THAT(requestLines(), ::testing::Each(StartsWith("GET /aws/ec2/group/" + id)));
    EXPECT_TRUE(expectNoChanges(config));
  }
}

// Goes from `Linux/UNIX` to `Windows`. The helper checks that the refusal comes before any PUT and
// leaves the stored group as it was.
TEST_F(VandrellAWSE2E, ProductCannotChange) {
  ASSERT_FALSE(IdOf(create(kMinimal)).empty());
  expectUpdateRefused(Patched(kMinimal, {{"product", "Windows"}}),
                      "field [product] is immutable, cannot be changed post creation");
}

// What the configuration alone shows to be wrong fails before the update is
// sent, with the message the failure would have had after it.
TEST_F(VandrellAWSE2E, UpdatesTheConfigurationCannotCompleteSendNothing) {
  // A desired capacity of 2 is the starting point that `WaitAboveDesired` lowers to 1.
  std::string const id = IdOf(create(Patched(kMinimal, {{"desired_capacity", 2}})));
  ASSERT_FALSE(id.empty());
  // `want` is matched as the start of the message, so what follows it is left open.
  struct Case {
    std::string name;
    json patch;
    std::string want;
  };
  // In the first case 2 healthy instances are asked for while 1 is desired. The two roll cases
  // change the description too, because the policy alone would send no update and so reach no
  // roll. In the last one the missing percentage counts as 0, which is where `complete=0` in the
  // message comes from, next to the configured timeout of 60.
  std::vector<Case> const cases = {
      {"WaitAboveDesired",
       {{"desired_capacity", 1}, {"wait_for_capacity", 2}, {"wait_for_capacity_timeout", 30}},
       "[ERROR] You've asked to wait for a healthy capacity that is above your desired capacity"},
      {"RollWithoutRollConfig",
       {{"description", "x"},
        {"update_policy", json::parse(R"([{"should_resume_stateful": false, "should_roll": true}])")}},
       "[ERROR] onRoll() -> Field [roll_config] is missing, skipping roll for group [" + id + "]"},
      {"RollWithoutWaitPercentage",
       {{"description", "x"},
        {"update_policy", json::parse(R"([{"should_resume_stateful": false, "should_roll": true,
           "roll_config": [{"batch_size_percentage": 33, "wait_for_roll_timeout": 60}]}])")}},
       "[ERROR] Timed out when waiting for minimum roll percentage: invalid timeout/complete durations: "
       "timeout=60, complete=0"},
  };
  // The same values the group was created with. Each case patches this base and not the case
  // before it, which works because a refused update leaves both the state and the service
  // unchanged.
  std::string const config = Patched(kMinimal, {{"desired_capacity", 2}});
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    expectUpdateRefused(Patched(config, c.patch), c.want);
  }
}

// The update, then the roll of its strategy, polled until done, then the read.
TEST_F(VandrellAWSE2E, RollAfterTheUpdate) {
  // The policy is already in place at the create, so the update below differs in the description
  // alone.
  std::string const config = Patched(kMinimal, {{"update_policy", json::parse(kRollPolicy)}});
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  std::string const group = "/aws/ec2/group/" + id;
  // The roll's id is that of its first status in progress, in any letter case.
  fake().Api().Script("PUT", group + "/roll", 1,
                      fake_api::RollReply({{"sbgd-old", "FINISHED", 100}, {"sbgd-new", "in_progress", 0}}));
  // A percentage with a fraction is read as it is.
  fake().Api().Script("GET", group + "/roll/sbgd-new", 1, fake_api::RollReply({{"sbgd-new", "in_progress", 12.5}}));
  // Drops the recorded requests of the create but keeps the replies scripted above, which the
  // apply still has to meet.
  fake().Api().ClearRequests();
  auto updated = apply(Patched(config, {{"description", "rolled"}}));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  // The first GET is the refresh before the plan. The first status read gets the scripted 12.5,
  // short of the 100 percent the policy waits for, so a second one follows, answered by the fake
  // itself, and ends the wait. Both go to `sbgd-new`, not to the finished `sbgd-old` that stands
  // first in the roll's reply.
  EXPECT_THAT(requestLines(),
              ElementsAre("GET " + group, "PUT " + group, "PUT " + group + "/roll", "GET " + group + "/roll/sbgd-new",
                          "GET " + group + "/roll/sbgd-new", "GET " + group));
  // The minimum healthy percentage of 50 and the false drain flag are not in `kRollPolicy`: the
  // provider fills them in. The two `wait_for_roll` settings steer the provider's own polling and
  // are not sent.
  EXPECT_EQ(requestBodies("PUT", group + "/roll"),
            std::vector<json>{json::parse(R"({"batchSizePercentage": 33, "strategy": {"action": "REPLACE_SERVER",
              "batchMinHealthyPercentage": 50, "shouldDrainInstances": false}})")});
  EXPECT_TRUE(logged("onRoll() -> Successfully rolled group [" + id + "]"));
}

// Once the update and its roll are done, a read that fails keeps them: the
// next plan is empty and nothing rolls twice.
TEST_F(VandrellAWSE2E, AReadAfterTheRollFailsAndNothingRollsTwice) {
  // Uses a policy that rolls, so that a lost state would show as a second roll on the next apply.
  std::string const config = Patched(kMinimal, {{"update_policy", json::parse(kRollPolicy)}});
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  std::string const group = "/aws/ec2/group/" + id;
  fake().Api().Script("PUT", group + "/roll", 1, fake_api::RollReply({{"sbgd-1", "in_progress", 0}}));
  // The path is also read by the refresh before the update, which has to succeed. Holding the
  // error back until after a write makes it meet the final read instead.
  fake().Api().ScriptAfterAWrite("GET", group, 1, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  fake().Api().ClearRequests();
  std::string const rolled = Patched(config, {{"description", "rolled"}});
  auto updated = apply(rolled);
  EXPECT_THAT(FirstError(updated.diagnostics), HasSubstr("try again later")) << updated.Text();
  // Must run before the request list is checked, as its own refresh is part of that list.
  EXPECT_TRUE(expectNoChanges(rolled));
  // The fifth request is the read that fails, and the sixth is the refresh of the plan above. One
  // PUT to the group and one to its roll show that neither was repeated.
  EXPECT_THAT(requestLines(), ElementsAre("GET " + group, "PUT " + group, "PUT " + group + "/roll",
                                          "GET " + group + "/roll/sbgd-1", "GET " + group, "GET " + group));
}

// Once the service accepted the roll, the update and the roll are applied,
// whatever then ends the wait for the roll's progress: the apply fails
// naming the group and the roll, the state holds what the update sent, the
// next plan is empty, and nothing is sent twice (one update, one roll).
TEST_F(VandrellAWSE2E, AnAcceptedRollIsAppliedWhateverEndsItsWait) {
  // Each case picks the kind of roll, the answer to its status reads and what ends the wait, along
  // with the texts the error must contain.
  struct Case {
    std::string name;
    bool ecs;             // an ECS cluster roll
    int64_t rollTimeout;  // wait_for_roll_timeout
    Reply status;         // every answer to the roll's status
    bool stop;            // Terraform asks the provider to stop once the status was read
    std::vector<std::string> wantInError;
  };
  Reply const failing = Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}});
  // Progress that stays at 10 percent, so the wait can end only through its timeout or a stop.
  Reply const halfway = fake_api::RollReply({{"sbgd-any", "IN_PROGRESS", 10}});
  // The timeout of 1 lets `TimedOut` run out quickly. The others have 60, so that the failing read
  // or the stop ends the wait first.
  std::vector<Case> const cases = {
      {"StatusReadFails", false, 60, failing, false, {"failed: GET ", "try again later"}},
      {"TimedOut", false, 1, halfway, false, {"did not reach target deployment amount: roll at 10% complete"}},
      {"Interrupted", false, 60, halfway, true, {"the operation was interrupted"}},
      {"ClusterRollStatusReadFails", true, 60, failing, false, {"failed: GET ", "try again later"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the policy for each case, whose timeout is then overwritten.
    json policy = json::parse(kRollPolicy);
    policy[0]["roll_config"][0]["wait_for_roll_timeout"] = c.rollTimeout;
    json patch = {{"update_policy", policy}};
    // The integration alone turns the roll into a cluster roll; the policy is the same for both
    // kinds.
    if (c.ecs) patch["integration_ecs"] = json::parse(R"([{"cluster_name": "ecs-1"}])");
    std::string const config = Patched(kMinimal, patch);
    std::string const id = IdOf(create(config));
    ASSERT_FALSE(id.empty());
    std::string const group = "/aws/ec2/group/" + id;
    // The two kinds of roll differ in both method and path, and the status reads go below the same
    // path.
    std::string const rollMethod = c.ecs ? "POST" : "PUT";
    std::string const rollPath = group + (c.ecs ? "/clusterRoll" : "/roll");

    // The status polls, each seen.
    struct Polls {
      // Guards `seen`, which the fake's handler writes and the stopper thread reads.
      std::mutex mu;
      std::condition_variable cv;
      int seen = 0;
    };
    // Shared with the handler, which nothing here removes when this pass of the loop ends. A plain
    // local captured by reference could be gone by the time a late status read arrives.
    auto polls = std::make_shared<Polls>();
    // Gives the same answer to every status read, however many there are, where a script covers a
    // fixed number. The reply is copied into the handler for the same reason as the shared
    // counter.
    fake().Api().Route("GET", rollPath + "/{rollId}", [polls, reply = c.status](fake_api::Call const&) {
      std::lock_guard lock(polls->mu);
      ++polls->seen;
      polls->cv.notify_all();
      return reply;
    });
    // The apply blocks this thread until the wait for the roll is over, so the stop has to come
    // from another one. The thread captures by reference and so must be joined within this pass.
    std::thread stopper([&] {
      if (!c.stop) return;
      std::unique_lock lock(polls->mu);
      // The condition on `seen` also covers a status read that came before this wait began. If
      // none arrives within 20 seconds the thread gives up, so the join below cannot wait for one
      // forever.
      if (!polls->cv.wait_for(lock, std::chrono::seconds(20), [&] { return polls->seen > 0; })) return;
      // The handler takes the same mutex. Holding it while the provider stops would block a status
      // read that is still being answered.
      lock.unlock();
      auto stopped = process().Stop();
      EXPECT_TRUE(stopped && stopped->empty());
    });
    // After the create, so that the counts of one update and one roll below are those of this
    // change.
    fake().Api().ClearRequests();
    std::string const rolled = Patched(config, {{"description", "rolled"}});
    auto updated = apply(rolled);
    // Comes before the assertions: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    stopper.join();

    auto rolls = fake().Api().RequestsTo(rollMethod, rollPath);
    ASSERT_EQ(rolls.size(), 1u) << updated.Text();
    // The id is taken from the answer the fake gave to the roll request. The `sbgd-any` in the
    // status replies is not the id the error has to name.
    std::string const rollID = json::parse(rolls[0].answerBody)["response"]["items"][0]["id"];
    std::string const error = FirstError(updated.diagnostics);
    EXPECT_THAT(error, StartsWith("[ERROR] Group [" + id + "] roll [" + rollID + "] was accepted: ")) << updated.Text();
    for (auto const& want : c.wantInError) EXPECT_THAT(error, HasSubstr(want));
    // The apply failed, yet the state must hold the new description, in agreement with the service
    // checked next.
    EXPECT_EQ(stored().GetAttr("description"), value::Value::String("rolled")) << GoString(stored());
    EXPECT_EQ(store().Get(id).value_or(json())["description"], "rolled");

    EXPECT_TRUE(expectNoChanges(rolled));
    // Counted after the plan above, so a write sent by either would show. The path is matched
    // whole: the PUT to `/roll` does not count as one to the group.
    EXPECT_EQ(fake().Api().RequestsTo("PUT", group).size(), 1u);
    EXPECT_EQ(fake().Api().RequestsTo(rollMethod, rollPath).size(), 1u);

    // Each pass creates the same resource again, so this one must leave no instance behind.
    ASSERT_FALSE(destroy().HasErrors());
  }
}

// A roll the service refuses leaves the whole change to the next apply: the
// state keeps what it held, the next plan shows the change again (what the
// service reports back, such as the description, reads as it is there; a
// write-only integration plans again), and the next apply sends the update
// again and rolls.
TEST_F(VandrellAWSE2E, ARefusedRollCommitsNothing) {
  std::string const config = Patched(kMinimal, {{"update_policy", json::parse(kRollPolicy)}});
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // The whole state before the change, to compare with what is left after the refused roll.
  value::Value const prior = stored();
  std::string const group = "/aws/ec2/group/" + id;
  // Refuses one roll only. The update before it is accepted, and so is the roll of the second
  // apply.
  fake().Api().Script("PUT", group + "/roll", 1, Reply::ApiErrors(400, {{"GROUP_CANT_ROLL", "not now"}}));
  fake().Api().ClearRequests();
  // Together with the description this covers both kinds of attribute: one the service reports
  // back and one it does not.
  json const nomad = json::parse(R"([{"master_host": "nomad.internal", "master_port": 4646}])");
  std::string const rolled = Patched(config, {{"description", "rolled"}, {"integration_nomad", nomad}});
  auto refused = apply(rolled);
  EXPECT_THAT(FirstError(refused.diagnostics), HasSubstr("GROUP_CANT_ROLL: not now")) << refused.Text();
  EXPECT_THAT(FirstError(refused.diagnostics), ::testing::Not(HasSubstr("was accepted")));
  // Nothing of the change may reach the state, although the service has already taken the update.
  EXPECT_EQ(stored(), prior) << GoString(stored());
  // The refresh finds the new description at the service, where it matches the configuration. It
  // is the integration, which no read brings back, that keeps the plan from being empty.
  EXPECT_EQ(plan(rolled).change.action, host::Action::kUpdate) << "the change that did not roll is not planned again";

  // Starts the count afresh, so the single PUT and the single roll expected below belong to the
  // second apply.
  fake().Api().ClearRequests();
  auto again = apply(rolled);
  ASSERT_THAT(again.diagnostics, IsEmpty()) << again.Text() << log();
  auto puts = requestBodies("PUT", group);
  ASSERT_EQ(puts.size(), 1u);
  // Checks the integration and not the description, which may already match after the refresh.
  EXPECT_EQ(puts[0]["group"]["thirdPartiesIntegration"]["nomad"]["masterHost"], "nomad.internal") << puts[0].dump(2);
  EXPECT_EQ(fake().Api().RequestsTo("PUT", group + "/roll").size(), 1u);
  EXPECT_TRUE(expectNoChanges(rolled));
}

// A create can fail after the service has made the group; the group must then stay in the state so
// that it is not lost from Terraform's control.
TEST_F(VandrellAWSE2E, CapacityWaitTimesOutAndKeepsTheGroup) {
  std::string const config =
      Patched(kMinimal, {{"desired_capacity", 2}, {"wait_for_capacity", 2}, {"wait_for_capacity_timeout", 1}});
  // One hundred replies are meant to outnumber the polls that fit in a timeout of 1, so the wait
  // keeps seeing one healthy instance. The path has a placeholder because the group has no id yet.
  fake().Api().Script("GET", "/aws/ec2/group/{id}/instanceHealthiness", 100,
                      fake_api::InstanceHealthReply({"HEALTHY", "UNHEALTHY"}));
  auto created = apply(config);
  // The wait wants 2 healthy instances and the replies show one HEALTHY and one UNHEALTHY, which
  // leaves the 1 that the message names.
  EXPECT_EQ(FirstError(created.diagnostics),
            "[ERROR] Timed out when creating group: [ERROR] Instances not ready: ===> waiting for 1 more healthy "
            "instances <===");
  ASSERT_NE(instance(), nullptr) << created.Text();
  // A tainted instance is replaced by the next apply, which is how Terraform deals with a create
  // that went only part of the way.
  EXPECT_TRUE(instance()->tainted);
  EXPECT_THAT(IdOf(stored()), StartsWith("sig-"));
  EXPECT_EQ(store().All().size(), 1u);
}

// A create answered without the group, or without its id, keeps nothing and
// goes no further.
TEST_F(VandrellAWSE2E, CreateAnsweredWithoutTheGroupFailsAndKeepsNoId) {
  // The first answer has no item at all; the second has one that carries a name but no id.
  for (auto const& [name, reply] : std::vector<std::pair<std::string, Reply>>{
           {"NoGroup", Reply::Ok(json::array())},
           {"NoId", Reply::Ok(json::array({{{"name", "web"}}}))},
       }) {
    SCOPED_TRACE(name);
    fake().Api().ClearRequests();
    fake().Api().Script("POST", "/aws/ec2/group", 1, reply);
    // The wait settings are given so that the request list below also shows that no health read
    // follows the failed create.
    auto created = apply(Patched(kMinimal, {{"wait_for_capacity", 0}, {"wait_for_capacity_timeout", 30}}));
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create group: the service answered"));
    EXPECT_EQ(instance(), nullptr);
    // Neither a health read nor a read of the group may follow, as there is no id to build their
    // paths from.
    EXPECT_THAT(requestLines(), ElementsAre("POST /aws/ec2/group"));
  }
}

// `kMinimal` gives no desired capacity, so the target is 0 and waiting for 1 instance is already
// too many. Nothing was created before, so the empty request list needs no clearing.
TEST_F(VandrellAWSE2E, CreateWaitingAboveTheTargetSendsNothing) {
  auto created = apply(Patched(kMinimal, {{"wait_for_capacity", 1}}));
  EXPECT_EQ(FirstError(created.diagnostics),
            "[ERROR] Your target healthy capacity must be less than or equal to your desired capcity");
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(requestLines(), IsEmpty());
}

// Tags whose key and value would read as one text stay two tags.
TEST_F(VandrellAWSE2E, TagsWhoseTextsRunTogetherStayTwo) {
  // Joined together, key and value give `a-b` for both tags. If a set told its elements apart by
  // that text, it would keep one of them.
  std::string const config =
      Patched(kMinimal, {{"tags", json::parse(R"([{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}])")}});
  auto state = create(config);
  // The state and the body sent are checked separately, since a tag could be lost on the way to
  // either.
  EXPECT_EQ(state.GetAttr("tags").Length(), 2u) << GoString(state);
  auto posts = requestBodies("POST", "/aws/ec2/group");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["group"]["compute"]["launchSpecification"]["tags"].size(), 2u);
  EXPECT_TRUE(expectNoChanges(config));
}

// Stops at the plan: the second block must be refused there, with a message that names the
// attribute.
TEST_F(VandrellAWSE2E, OneScalingStrategyBlockAtMost) {
  auto planned = plan(Patched(kMinimal, {{"scaling_strategy", json::parse(R"([{"termination_policy": "default"},
                                                                             {"termination_policy": "newest"}])")}}));
  EXPECT_TRUE(planned.HasErrors()) << planned.Text();
  EXPECT_THAT(planned.Text(), HasSubstr("scaling_strategy"));
}

// A refresh drops the group only when the service says it holds none.
TEST_F(VandrellAWSE2E, RefreshDropsOnlyAGroupTheServiceDoesNotHold) {
  std::string const id = IdOf(create(kMinimal));
  // Guards the dereference on the next line.
  ASSERT_NE(instance(), nullptr);
  // Held by value, because a refresh that drops the resource takes the instance away and the next
  // case needs it back.
  host::Instance const saved = *instance();
  struct Case {
    std::string name;
    Reply reply;
    bool dropped;
  };
  // The first and the last case share the status 400, so the error code decides and not the
  // status. An answer without items counts as a group that is gone.
  std::vector<Case> const cases = {
      {"NotFoundCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}), true},
      {"NoItems", Reply::Ok(json::array()), true},
      {"OtherCode", Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the instance back, as the case before may have dropped it.
    setInstance(saved);
    fake().Api().Script("GET", "/aws/ec2/group/{id}", 1, c.reply);
    auto refreshed = refresh();
    if (c.dropped) {
      EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
      EXPECT_EQ(instance(), nullptr);
    } else {
      EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("failed to read group: GET "));
      EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr("GROUP_LOCKED: busy"));
      // An error other than a missing group leaves the resource in the state, so a passing failure
      // does not make Terraform create a second group.
      EXPECT_EQ(IdOf(stored()), id);
    }
  }
}

// What an import cannot know (the arguments the service never returns) is
// left out of the configuration; the rest plans no change.
TEST_F(VandrellAWSE2E, ImportByIdThenNoChanges) {
  // The profile is left out to avoid the wait at the create.
  std::string const config = fullWithoutProfile();
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // Forgets the resource on the host's side only. The group stays at the service, so there is
  // something to import.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  // The four arguments set to null are those an import cannot fill; all the others must match what
  // the read brought.
  EXPECT_TRUE(expectNoChanges(Patched(config, {{"wait_for_capacity", nullptr},
                                              {"wait_for_capacity_timeout", nullptr},
                                              {"preferred_availability_zones", nullptr},
                                              {"instance_types_weights", nullptr}})));
}

// A single dot is a path segment that URL resolution removes, so a request built from it would
// address the collection instead of one group. The id has to be refused before a request is made.
TEST_F(VandrellAWSE2E, ImportOfAPathSegmentSendsNothing) {
  fake().Api().ClearRequests();
  auto imported = importId(".");
  EXPECT_TRUE(imported.HasErrors()) << imported.Text();
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(requestLines(), IsEmpty());
}

// The deallocation options go with the delete, only those that are true.
TEST_F(VandrellAWSE2E, DeleteSendsTheDeallocationOptions) {
  struct Case {
    std::string name;
    json patch;
    std::string wantBody;
  };
  // `should_delete_images` is false and so missing from the body. An empty patch leaves `kMinimal`
  // as it is; without the block the delete has no body at all, not an empty object.
  std::vector<Case> const cases = {
      {"VolumesOnly",
       {{"stateful_deallocation", json::parse(R"([{"should_delete_volumes": true, "should_delete_images": false}])")}},
       "{\"statefulDeallocation\":{\"shouldDeleteVolumes\":true}}\n"},
      {"NoBlock", json::object(), ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a group of its own, which the delete below removes before the next one is
    // created.
    std::string const id = IdOf(create(Patched(kMinimal, c.patch)));
    ASSERT_FALSE(id.empty());
    auto destroyed = destroy();
    ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
    EXPECT_EQ(instance(), nullptr);
    // Looks for the delete by the group's id, so the deletes of other cases do not count.
    auto deletes = fake().Api().RequestsTo("DELETE", "/aws/ec2/group/" + id);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].body, c.wantBody);
    // The group must be gone from the service as well as from the state.
    EXPECT_FALSE(store().Get(id).has_value());
  }
}

// The counterpart of the deletes above: after an error, both the state and the service must still
// hold the group, so that the delete can be tried again.
TEST_F(VandrellAWSE2E, DeleteFailureKeepsTheGroup) {
  std::string const id = IdOf(create(kMinimal));
  fake().Api().Script("DELETE", "/aws/ec2/group/{id}", 1, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again"}}));
  auto destroyed = destroy();
  EXPECT_THAT(FirstError(destroyed.diagnostics), StartsWith("[ERROR] onDelete() -> Failed to delete group: DELETE "));
  EXPECT_EQ(IdOf(stored()), id);
  EXPECT_TRUE(store().Get(id).has_value());
}

}  // namespace
}  // namespace tarvenix::e2e
