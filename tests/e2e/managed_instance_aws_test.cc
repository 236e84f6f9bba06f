// `tarvenix_managed_instance_aws` end to end: the provider binary driven as
// Terraform drives it, against the fake API's "/aws/ec2/managedInstance"
// collection.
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
using ::testing::Not;
using ::testing::StartsWith;

// Exercises an AWS managed instance from create to delete, looking at the exact JSON sent and at
// whether the next plan is empty. Configurations are derived from a few JSON texts by merging
// patches into them, and expected update bodies are built by laying the changed members over a
// fixed set of empty parts. The update tests therefore show what a change sends and also that
// nothing else goes with it. Scripted replies cover failed creates and refreshes, and they are set
// before the command that is to receive them.
constexpr char kType[] = "tarvenix_managed_instance_aws";
// Creates post to this path; the tests append a slash and the id to address one instance.
constexpr char kBase[] = "/aws/ec2/managedInstance";

// The smallest configuration used here, and the base that several tests patch. It sets
// persist_block_devices, so the expected create body has that flag true beside two persistence
// flags that are false.
constexpr char kMinimal[] = R"({"name": "mi", "product": "Linux/UNIX", "subnet_ids": ["subnet-1"],
  "vpc_id": "vpc-1", "instance_types": ["t3.micro"], "image_id": "ami-1", "persist_block_devices": true})";

// Every attribute the update steps below remove, one at a time.
constexpr char kRemovable[] = R"({"name": "mi", "product": "Linux/UNIX", "subnet_ids": ["subnet-1"],
  "vpc_id": "vpc-1", "instance_types": ["t3.micro"], "image_id": "ami-1", "persist_block_devices": true,
  "description": "d", "key_pair": "kp", "tags": [{"key": "team", "value": "core"}],
  "revert_to_spot": [{"perform_at": "timeWindow"}], "grace_period": 300, "block_devices_mode": "reattach",
  "user_data": "echo hi", "network_interface": [{"device_index": "0"}], "fall_back_to_od": true,
  "integration_route53": [{"domains": [{"hosted_zone_id": "z-1",
                                        "record_sets": [{"name": "mi.example.com", "use_public_dns": true}]}]}],
  "load_balancers": [{"type": "TARGET_GROUP", "arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:tg/a"}],
  "cpu_credits": "standard"})";

// The parts every update body holds, empty where no changed attribute wrote.
constexpr char kEmptyParts[] = R"({"compute": {"launchSpecification": {"instanceTypes": {}}}, "healthCheck": {},
  "integrations": {}, "scheduling": {}, "strategy": {}})";

// Takes just the members a change is expected to write and fills in the rest. There is no
// persistence part in the base, so that part shows up only when a step names it, as
// block_devices_mode does. The result has no managedInstance wrapper.
json updateBody(json const& changed) { return plugin::testing::LayOver(json::parse(kEmptyParts), changed); }

// Returns a new configuration text and leaves its input alone, so constants and earlier
// configurations can be patched repeatedly.
std::string patched(std::string_view config, json const& patch) {
  json c = json::parse(config);
  // JSON merge patch rules apply: null removes a member, another value replaces it, and an array
  // is replaced as a whole. Patching description with null therefore yields a configuration
  // without a description.
  c.merge_patch(patch);
  return c.dump();
}

class ManagedInstanceE2E : public ResourceTest {
 protected:
  ManagedInstanceE2E() : ResourceTest(kType) {}

  // The body of the one create sent so far.
  json created() {
    // Expects exactly one POST, so it fits tests that create once. If none was sent it records a
    // failure and returns a null value instead of indexing an empty list.
    auto posts = fake().Api().RequestsTo("POST", kBase);
    EXPECT_EQ(posts.size(), 1u);
    return posts.empty() ? json() : posts[0].Json();
  }
};

TEST_F(ManagedInstanceE2E, MinimalCreateSendsTheEmptyPartsAndPlansNothingNext) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_THAT(id, StartsWith("smi-"));
  // Flags missing from the configuration, such as ebsOptimized, monitoring and autoHealing, are
  // sent as false, while parts without any value are sent as empty objects. Unset strings and
  // numbers do not appear at all.
  EXPECT_EQ(created(), json::parse(R"({"managedInstance":{"compute":{"launchSpecification":{"ebsOptimized":false,
    "imageId":"ami-1","instanceTypes":{"types":["t3.micro"]},"monitoring":false},"product":"Linux/UNIX",
    "subnetIds":["subnet-1"],"vpcId":"vpc-1"},"healthCheck":{"autoHealing":false},"integrations":{},"name":"mi",
    "persistence":{"persistBlockDevices":true,"persistPrivateIp":false,"persistRootDevice":false},
    "scheduling":{},"strategy":{}}})"));
  // The order matters: the POST supplies the id, and one read of that id then fills the state.
  EXPECT_THAT(requestLines(), ElementsAre("POST /aws/ec2/managedInstance", "GET /aws/ec2/managedInstance/" + id));
  EXPECT_TRUE(logged("===> ManagedInstance created successfully: " + id + " <==="));
  EXPECT_TRUE(expectNoChanges(kMinimal));
}

// The update sends the changed member beside the empty parts, the id only in
// the path and no tag query; an unchanged configuration sends nothing; a
// changed product fails before anything is sent.
TEST_F(ManagedInstanceE2E, UpdateSendsTheChangeAloneAndRefusesAProductChange) {
  std::string const id = IdOf(create(patched(kMinimal, {{"description", "d1"}})));
  ASSERT_FALSE(id.empty());
  // Drops the create's requests, so the checks below look at the update alone.
  fake().Api().ClearRequests();
  auto updated = apply(patched(kMinimal, {{"description", "d2"}}));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  auto puts = fake().Api().RequestsTo("PUT", std::string(kBase) + "/" + id);
  ASSERT_EQ(puts.size(), 1u);
  // One changed attribute gives one member beside the empty parts; name, product and the flags of
  // the create are not repeated.
  EXPECT_EQ(puts[0].Json(), json::parse(R"({"managedInstance":{"compute":{"launchSpecification":{"instanceTypes":{}}},
    "description":"d2","healthCheck":{},"integrations":{},"scheduling":{},"strategy":{}}})"));
  // Comparing the full list of parameters proves that the account is the sole one, so nothing
  // about tags is added to the query.
  EXPECT_EQ(puts[0].query, (std::vector<std::pair<std::string, std::string>>{{"accountId", "act-e2e"}}));
  EXPECT_TRUE(expectNoChanges(patched(kMinimal, {{"description", "d2"}})));

  fake().Api().ClearRequests();
  // Changes the description together with the product, so that a change allowed by itself is
  // present when the other is refused.
  auto refused = apply(patched(kMinimal, {{"description", "d3"}, {"product", "Windows"}}));
  EXPECT_EQ(FirstError(refused.diagnostics), "field [product] is immutable, cannot be changed post creation");
  EXPECT_THAT(fake().Api().RequestsTo("PUT", std::string(kBase) + "/" + id), IsEmpty());
  // The service still holds d2 and not d3: the refusal covers the whole update and does not let
  // the permitted part through.
  EXPECT_EQ(store().Get(id).value_or(json())["description"], "d2");
}

// Each removal either sends null, so that the service drops the value and the
// next plan is empty, or (fall_back_to_od) the false that turns it off.
TEST_F(ManagedInstanceE2E, RemovalsSendNullAndThenPlanNothing) {
  std::string const id = IdOf(create(kRemovable));
  ASSERT_FALSE(id.empty());
  // The configuration gives user_data as the plain text echo hi, and the provider encodes it in
  // Base64 before sending.
  EXPECT_EQ(created()["managedInstance"]["compute"]["launchSpecification"]["userData"], "ZWNobyBoaQ==");
  EXPECT_TRUE(expectNoChanges(kRemovable));

  // One step of the removal chain: what to take out of the configuration and which members the
  // update must then send.
  struct Removal {
    // Names the step, so a failure can be traced to the attribute being removed.
    std::string attribute;
    json patch;  // over the configuration so far
    // Holds the changed members only; updateBody adds the empty parts around them.
    json body;
  };
  // Almost every entry removes its attribute by patching it with null. The grace period is set to
  // 0 instead, which must still go out as null, and fall_back_to_od is set to false and goes out
  // as false. The null of load_balancers sits inside loadBalancersConfig, not in place of it.
  std::vector<Removal> const removals = {
      {"tags", {{"tags", nullptr}}, {{"compute", {{"launchSpecification", {{"tags", nullptr}}}}}}},
      {"revert_to_spot", {{"revert_to_spot", nullptr}}, {{"strategy", {{"revertToSpot", nullptr}}}}},
      {"grace_period", {{"grace_period", 0}}, {{"healthCheck", {{"gracePeriod", nullptr}}}}},
      {"block_devices_mode", {{"block_devices_mode", nullptr}}, {{"persistence", {{"blockDevicesMode", nullptr}}}}},
      {"user_data", {{"user_data", nullptr}}, {{"compute", {{"launchSpecification", {{"userData", nullptr}}}}}}},
      {"network_interface",
       {{"network_interface", nullptr}},
       {{"compute", {{"launchSpecification", {{"networkInterfaces", nullptr}}}}}}},
      {"integration_route53", {{"integration_route53", nullptr}}, {{"integrations", {{"route53", nullptr}}}}},
      {"load_balancers",
       {{"load_balancers", nullptr}},
       {{"integrations", {{"loadBalancersConfig", {{"loadBalancers", nullptr}}}}}}},
      {"description", {{"description", nullptr}}, {{"description", nullptr}}},
      {"key_pair", {{"key_pair", nullptr}}, {{"compute", {{"launchSpecification", {{"keyPair", nullptr}}}}}}},
      {"fall_back_to_od", {{"fall_back_to_od", false}}, {{"strategy", {{"fallbackToOd", false}}}}},
  };
  // Grows with the loop below: each patch is applied to the result of the one before, so a step
  // differs from its predecessor in a single attribute and must not send earlier removals again.
  std::string config = kRemovable;
  std::vector<UpdateStep> steps;
  for (auto const& r : removals) {
    config = patched(config, r.patch);
    steps.push_back({r.attribute, config, updateBody(r.body)});
  }
  // Applies the steps in order to the one instance; the checks after it look at what the service
  // holds once the whole chain has run.
  applyUpdates(id, steps);
  auto held = store().Get(id).value_or(json());
  // A null in an update removes the member from the service's record, so the key itself must be
  // gone, while the false sent for fallbackToOd is kept as a value.
  EXPECT_FALSE(held.contains("description")) << held.dump();
  EXPECT_FALSE(held["compute"]["launchSpecification"].contains("tags")) << held.dump();
  EXPECT_EQ(held["strategy"]["fallbackToOd"], false) << held.dump();

  // The service keeps its CPU credits when the attribute is removed: the
  // removal plans nothing, nothing is sent, and the state keeps the credits.
  fake().Api().ClearRequests();
  // The configuration still lacks everything removed above, so cpu_credits is the one difference
  // from the last applied step.
  auto kept = workspace().Apply(kType, kName, patched(config, {{"cpu_credits", nullptr}}));
  ASSERT_THAT(kept.diagnostics, IsEmpty()) << kept.Text();
  EXPECT_THAT(fake().Api().RequestsTo("PUT", std::string(kBase) + "/" + id), IsEmpty());
  // The state goes on showing what the service holds even though the configuration no longer
  // mentions it.
  EXPECT_EQ(stored().GetAttr("cpu_credits"), value::Value::String("standard")) << GoString(stored());
}

// Every attribute, and the state read back: nothing to change next.
TEST_F(ManagedInstanceE2E, FullCreateSendsEveryAttributeWithItsProfileAndPlansNothingNext) {
  // Includes values that could be mistaken for unset ones: a draining timeout of 0 and a
  // fall_back_to_od of false are both written out and must both be sent. The shutdown script is
  // given in encoded form already, while user_data is plain text.
  constexpr char kFull[] = R"({"name": "mi", "description": "d", "region": "us-west-2", "product": "Linux/UNIX",
    "life_cycle": "spot", "orientation": "balanced", "draining_timeout": 0, "fall_back_to_od": false,
    "utilize_reserved_instances": true, "revert_to_spot": [{"perform_at": "timeWindow"}],
    "optimization_windows": ["Mon:03:00-Wed:02:30"], "block_devices_mode": "reattach", "persist_private_ip": true,
    "persist_root_device": true, "persist_block_devices": true, "health_check_type": "EC2", "auto_healing": true,
    "grace_period": 180, "unhealthy_duration": 60, "subnet_ids": ["subnet-1"], "vpc_id": "vpc-1",
    "elastic_ip": "eipalloc-1", "private_ip": "10.0.0.5",
    "integration_route53": [{"domains": [{"hosted_zone_id": "z-1", "tarvenix_acct_id": "act-1",
                                          "record_set_type": "a",
                                          "record_sets": [{"name": "mi.example.com", "use_public_ip": true}]}]}],
    "load_balancers": [{"type": "TARGET_GROUP", "arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:tg/a"}],
    "scheduled_task": [{"task_type": "pause", "cron_expression": "0 1 * * *"}],
    "network_interface": [{"device_index": "0", "associate_public_ip_address": true}],
    "ebs_optimized": true, "enable_monitoring": true, "placement_tenancy": "default", "security_group_ids": ["sg-1"],
    "image_id": "ami-1", "key_pair": "kp", "user_data": "echo hi", "shutdown_script": "ZWNobyBieWU=",
    "iam_instance_profile": "arn:aws:iam::123456789012:instance-profile/mi", "cpu_credits": "standard",
    "tags": [{"key": "team", "value": "core"}], "instance_types": ["t3.micro"], "preferred_type": "t3.micro"})";
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Checks the conversions in one comparison: device index "0" becomes the number 0, a task with
  // no enabled setting is sent as enabled, and the unset IPv6 flag is sent as false. The encoded
  // shutdown script goes out unchanged, the profile ARN moves under iamRole, and tags take the
  // names tagKey and tagValue.
  EXPECT_EQ(created(), json::parse(R"({"managedInstance": {"name": "mi", "description": "d", "region": "us-west-2",
    "strategy": {"lifeCycle": "spot", "orientation": "balanced", "drainingTimeout": 0, "fallbackToOd": false,
                 "utilizeReservedInstances": true, "revertToSpot": {"performAt": "timeWindow"},
                 "optimizationWindows": ["Mon:03:00-Wed:02:30"]},
    "persistence": {"blockDevicesMode": "reattach", "persistPrivateIp": true, "persistRootDevice": true,
                    "persistBlockDevices": true},
    "healthCheck": {"type": "EC2", "autoHealing": true, "gracePeriod": 180, "unhealthyDuration": 60},
    "integrations": {"route53": {"domains": [{"hostedZoneId": "z-1", "tarvenixAccountId": "act-1",
                                              "recordSetType": "a",
                                              "recordSets": [{"name": "mi.example.com", "usePublicIp": true}]}]},
                     "loadBalancersConfig": {"loadBalancers": [
                       {"type": "TARGET_GROUP", "arn": "arn:aws:elasticloadbalancing:us-west-2:123456789012:tg/a"}]}},
    "scheduling": {"tasks": [{"isEnabled": true, "taskType": "pause", "cronExpression": "0 1 * * *"}]},
    "compute": {"product": "Linux/UNIX", "subnetIds": ["subnet-1"], "vpcId": "vpc-1", "elasticIp": "eipalloc-1",
                "privateIp": "10.0.0.5",
                "launchSpecification": {
                  "networkInterfaces": [{"deviceIndex": 0, "associatePublicIpAddress": true,
                                         "associateIpv6Address": false}],
                  "ebsOptimized": true, "monitoring": true, "tenancy": "default", "securityGroupIds": ["sg-1"],
                  "imageId": "ami-1", "keyPair": "kp", "userData": "ZWNobyBoaQ==", "shutdownScript": "ZWNobyBieWU=",
                  "iamRole": {"arn": "arn:aws:iam::123456789012:instance-profile/mi"},
                  "creditSpecification": {"cpuCredits": "standard"},
                  "tags": [{"tagKey": "team", "tagValue": "core"}],
                  "instanceTypes": {"types": ["t3.micro"], "preferredType": "t3.micro"}}}}})"));
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  // After the refresh the state holds the encoded text, while the configuration still has the
  // plain one. The empty plan at the end shows that the two forms are treated as equal.
  EXPECT_EQ(stored().GetAttr("user_data"), value::Value::String("ZWNobyBoaQ==")) << GoString(stored());
  EXPECT_EQ(stored().GetAttr("iam_instance_profile"),
            value::Value::String("arn:aws:iam::123456789012:instance-profile/mi"));
  EXPECT_TRUE(expectNoChanges(kFull));
}

// Empty subnets are not sent, and do not show as a change afterwards.
TEST_F(ManagedInstanceE2E, EmptySubnetsAreDroppedAndPlanNothing) {
  // The empty entry sits between two real ones, so dropping it must also keep the order of the
  // others.
  std::string const config = patched(kMinimal, {{"subnet_ids", {"subnet-1", "", "subnet-2"}}});
  create(config);
  EXPECT_EQ(created()["managedInstance"]["compute"]["subnetIds"], json::parse(R"(["subnet-1", "subnet-2"])"));
  EXPECT_TRUE(expectNoChanges(config));
}

// Imported by id, the instance plans nothing against its configuration
// without the two integrations, which are never read back.
TEST_F(ManagedInstanceE2E, ImportByIdThenNoChanges) {
  std::string const config = patched(kRemovable, {{"integration_route53", nullptr}, {"load_balancers", nullptr}});
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // Removes the instance from the host's state but not from the service, so the import has to
  // rebuild the state by reading it.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_TRUE(expectNoChanges(config));
}

TEST_F(ManagedInstanceE2E, CreateAnsweredWithoutTheInstanceOrItsIdFailsAndKeepsNoId) {
  // Two successful answers that cannot be used: an empty list, and one item that has a name but no
  // id.
  for (auto const& [name, reply] : std::vector<std::pair<std::string, Reply>>{
           {"no item", Reply::Ok(json::array())},
           {"no id", Reply::Ok(json::array({{{"name", "mi"}}}))},
       }) {
    SCOPED_TRACE(name);
    // Clears in each round, so the request list checked at its end belongs to this case alone.
    fake().Api().ClearRequests();
    fake().Api().Script("POST", kBase, 1, reply);
    auto created = apply(kMinimal);
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create ManagedInstance: "));
    // Nothing is kept after the failure, which also means that the next round starts as a create
    // again.
    EXPECT_EQ(instance(), nullptr);
    // A lone POST shows that the create stops once it has no id, without attempting a read.
    EXPECT_THAT(requestLines(), ElementsAre("POST /aws/ec2/managedInstance"));
  }
}

TEST_F(ManagedInstanceE2E, RefreshDropsOnlyAnInstanceTheServiceDoesNotHold) {
  create(kMinimal);
  // An empty list counts as gone here just like the type's own not-found code. GROUP_DOESNT_EXIST
  // ends the same way but belongs to another kind of object, so it must be reported as an error
  // and the instance kept.
  expectRefreshes("failed to read ManagedInstance: GET ",
                  {
                      {"NotFound", Reply::ApiErrors(400, {{"MANAGED_INSTANCE_DOESNT_EXIST", "no such instance"}}), true},
                      {"NoItems", Reply::Ok(json::array()), true},
                      {"OtherCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "wrong family"}}), false},
                  });
}

TEST_F(ManagedInstanceE2E, DeleteAndARefusedDelete) {
  std::string const id = IdOf(create(kMinimal));
  // Covers both outcomes on one instance, first a refused delete with this message prefix and then
  // one that goes through, so the log lines checked below come from the second.
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete ManagedInstance: DELETE ");
  ASSERT_TRUE(logged("===> ManagedInstance deleted successfully: " + id + " <==="));
  EXPECT_THAT(log(),
              HasSubstr("===> ManagedInstance delete configuration: {\n  \"managedInstanceId\": \"" + id + "\"\n}"));
  // The provider logs its delete configuration, and this checks that the given string does not get
  // into the log along with it.
  EXPECT_THAT(log(), Not(HasSubstr("tok-e2e")));
}

}  // namespace
}  // namespace tarvenix::e2e
