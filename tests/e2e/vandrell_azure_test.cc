// `tarvenix_vandrell_azure` end to end: the provider binary driven as
// Terraform drives it, against the fake API's stateful
// "/compute/azure/group" collection and its roll.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/vandrell_aws_configs.h"
#include "tests/testing/fake_api/azure_groups.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using vandrell_aws::Patched;

// The fixture hands this name to ResourceTest, and the import test uses it to remove the state.
// The first test's expected log line spells the same name out, so a rename has to touch both.
constexpr char kType[] = "tarvenix_vandrell_azure";
// The collection a create posts to. groupPath appends the id to it for the requests about one
// group.
constexpr char kGroups[] = "/compute/azure/group";
// Has to equal the password written out in kFull and in the LoginChanged step, since raw JSON
// literals cannot refer to the constant. With a different value here, the search of the log would
// look for a text that was never sent.
constexpr char kPassword[] = "Pa55-w0rd-never-logged";

// Only what the group requires.
constexpr char kMinimal[] = R"({
  "name": "web", "region": "eastus", "product": "Linux", "resource_group_name": "rg-1",
  "od_sizes": ["standard_a1_v1"], "low_priority_sizes": ["standard_a1_v2"],
  "strategy": [{"low_priority_percentage": 100}],
  "network": [{"virtual_network_name": "vn-1", "subnet_name": "sn-1", "resource_group_name": "rg-1"}]
})";

// Every argument, with plain-text scripts, a lower-case IP version, an
// action whose numbers are text, task numbers as text, and a policy
// without an action.
constexpr char kFull[] = R"({
  "name": "web", "region": "eastus", "product": "Linux", "resource_group_name": "rg-1",
  "min_size": 1, "max_size": 4, "desired_capacity": 2,
  "od_sizes": ["standard_a1_v1", "standard_a2_v1"], "low_priority_sizes": ["standard_a1_v2"],
  "strategy": [{"low_priority_percentage": 50, "od_count": 1, "draining_timeout": 300}],
  "network": [{"virtual_network_name": "vn-1", "subnet_name": "sn-1", "resource_group_name": "rg-1",
               "assign_public_ip": true,
               "additional_ip_configs": [{"name": "extra", "private_ip_version": "ipv4"}]}],
  "login": [{"user_name": "admin", "password": "Pa55-w0rd-never-logged"}],
  "user_data": "#!/bin/sh\necho hello", "shutdown_script": "#!/bin/sh\necho bye", "custom_data": "custom",
  "managed_service_identities": [{"resource_group_name": "rg-1", "name": "id-1"}],
  "load_balancers": [{"type": "LUMEXA_TARGET_SET", "balancer_id": "lb-1", "target_set_id": "ts-1",
                      "auto_weight": true}],
  "health_check": [{"health_check_type": "INSTANCE_STATE", "auto_healing": true, "grace_period": 120}],
  "image": [{"marketplace": [{"publisher": "Canonical", "offer": "UbuntuServer", "sku": "16.04-LTS"}]}],
  "integration_kubernetes": [{"cluster_identifier": "k8s-1"}],
  "integration_lumexa_runtime": [{"deployment_id": "dep-1"}],
  "scheduled_task": [{"task_type": "scale", "cron_expression": "0 1 * * *", "scale_target_capacity": "5",
                      "scale_min_capacity": "-1", "adjustment": "2", "grace_period": "0"}],
  "scaling_up_policy": [{"policy_name": "up", "metric_name": "CPU", "namespace": "Microsoft.Compute",
                         "statistic": "average", "threshold": 80, "period": 300, "evaluation_periods": 2,
                         "cooldown": 300, "operator": "gte", "action_type": "adjustment", "adjustment": "3",
                         "dimensions": [{"name": "d", "value": "v"}]}],
  "scaling_down_policy": [{"policy_name": "down", "metric_name": "CPU", "namespace": "Microsoft.Compute",
                           "threshold": 10, "period": 300, "evaluation_periods": 2, "operator": "lte"}]
})";

// The parts every update body holds, empty where no changed attribute wrote.
json updateBody(json const& changed) {
  // A caller lists only what its step changes. For {"capacity": {"maximum": 5}} the expected body
  // has that capacity, and scaling, scheduling, strategy and the rest stay as empty objects.
  return plugin::testing::LayOver(json::parse(R"({"capacity": {}, "scaling": {}, "scheduling": {}, "strategy": {},
    "thirdPartiesIntegration": {}, "compute": {"vmSizes": {}, "launchSpecification": {"loadBalancersConfig": {}}}})"),
                                  changed);
}

// Builds an `update_policy` value that asks for a roll. A null rollConfig leaves `roll_config` out
// altogether, which is how the test of a roll without its configuration gets its input.
json rollPolicy(json rollConfig) {
  json policy = {{"should_roll", true}};
  // Blocks are written as lists with one object, here and for the policy itself. json::array
  // states that outright, where a bare brace list could be taken for an object.
  if (!rollConfig.is_null()) policy["roll_config"] = json::array({std::move(rollConfig)});
  return json::array({policy});
}

// Adds to ResourceTest what these tests need for a group: its path, and the check that a refused
// update left both the service and the state alone.
class VandrellAzureE2E : public ResourceTest {
 protected:
  VandrellAzureE2E() : ResourceTest(kType) {}

  // For the id "sig-1" this gives "/compute/azure/group/sig-1". The roll tests append "/roll" to
  // it.
  std::string groupPath(std::string const& id) const { return std::string(kGroups) + "/" + id; }

  // Applies the configuration, which must fail with a message that starts
  // with `want`, having sent no update: the group and its id stay as they were.
  void expectUpdateRefused(std::string const& config, std::string const& want) {
    // Leaves only the requests of the apply below in the record, so that the loop over them judges
    // this update and not an earlier one.
    fake().Api().ClearRequests();
    // The whole collection is kept, not just one group, so that a group added, removed or replaced
    // by the apply shows up in the comparison as well as an edited one.
    auto const groups = store().All();
    std::string const id = IdOf(stored());
    auto updated = apply(config);
    EXPECT_THAT(FirstError(updated.diagnostics), StartsWith(want)) << updated.Text();
    // Only PUT is ruled out, because an apply may read the group before it refuses. The roll is a
    // PUT too, so this covers both the update and the roll.
    for (auto const& r : fake().Requests()) EXPECT_NE(r.method, "PUT") << r.String();
    EXPECT_EQ(store().All(), groups);
    EXPECT_EQ(IdOf(stored()), id);
  }
};

// With sizes, counts and timeout left out of the configuration, the body still carries them as 0,
// and `assignPublicIp` as false. Parts without any setting go out as empty objects instead of
// being dropped.
TEST_F(VandrellAzureE2E, MinimalCreateSendsTheEmptyPartsAndZeroCapacity) {
  auto state = create(kMinimal);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("sig-"));
  auto posts = fake().Api().RequestsTo("POST", kGroups);
  // Stops the test here if the count is off, since posts[0] below would otherwise read past the
  // end of an empty list.
  ASSERT_EQ(posts.size(), 1u);
  // Compared as text and not as parsed JSON, so the order of the keys, the spacing and the closing
  // newline are part of what is checked. A new member in the create body has to be added here at
  // its place in key order.
  EXPECT_EQ(posts[0].body,
            R"({"group":{"capacity":{"maximum":0,"minimum":0,"target":0},"compute":{"launchSpecification":{"loadBalancersConfig":{},"network":{"assignPublicIp":false,"resourceGroupName":"rg-1","subnetName":"sn-1","virtualNetworkName":"vn-1"}},"product":"Linux","vmSizes":{"lowPrioritySizes":["standard_a1_v2"],"odSizes":["standard_a1_v1"]}},"name":"web","region":"eastus","resourceGroupName":"rg-1","scaling":{},"scheduling":{},"strategy":{"drainingTimeout":0,"lowPriorityPercentage":100,"onDemandCount":0},"thirdPartiesIntegration":{}}})"
            "\n");
  // The create is followed by exactly one read of the new group, and by nothing else.
  EXPECT_THAT(requestLines(), ElementsAre("POST /compute/azure/group", "GET " + groupPath(id)));
  EXPECT_TRUE(logged("onRead() -> tarvenix_vandrell_azure -> " + id));
  // The refresh takes in the values the service now reports, such as the zeros sent above. The
  // plan after it shows that they do not count as a difference from arguments the configuration
  // leaves unset.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

// Bodies are compared as parsed JSON here, so key order does not matter, but each compared part
// has to match in full: an extra member fails as much as a missing one.
TEST_F(VandrellAzureE2E, FullCreateSendsEveryPartAsTheServiceTakesIt) {
  auto state = create(kFull);
  ASSERT_THAT(IdOf(state), StartsWith("sig-"));
  auto posts = requestBodies("POST", kGroups);
  ASSERT_EQ(posts.size(), 1u);
  json const& group = posts[0]["group"];
  json const& spec = group["compute"]["launchSpecification"];
  // The configuration gives these three as plain text and the request carries them in Base64. For
  // example, "custom" in kFull goes out as "Y3VzdG9t".
  EXPECT_EQ(spec["userData"], "IyEvYmluL3NoCmVjaG8gaGVsbG8=");
  EXPECT_EQ(spec["shutdownScript"], "IyEvYmluL3NoCmVjaG8gYnll");
  EXPECT_EQ(spec["customData"], "Y3VzdG9t");
  // The service gets the IP version as the configuration spells it, "ipv4". Only the state holds
  // it in upper case, as checked further down.
  EXPECT_EQ(spec["network"]["additionalIpConfigurations"],
            json::parse(R"([{"name": "extra", "privateIpAddressVersion": "ipv4"}])"));
  EXPECT_EQ(spec["login"], json::parse(R"({"userName": "admin", "password": "Pa55-w0rd-never-logged"})"));
  EXPECT_EQ(spec["loadBalancersConfig"]["loadBalancers"],
            json::parse(R"([{"type": "LUMEXA_TARGET_SET", "balancerId": "lb-1", "targetSetId": "ts-1",
                             "autoWeight": true}])"));
  EXPECT_EQ(spec["image"], json::parse(R"({"marketplace": {"publisher": "Canonical", "offer": "UbuntuServer",
                                                           "sku": "16.04-LTS"}})"));
  EXPECT_EQ(spec["managedServiceIdentities"], json::parse(R"([{"resourceGroupName": "rg-1", "name": "id-1"}])"));
  EXPECT_EQ(group["compute"]["health"],
            json::parse(R"({"healthCheckType": "INSTANCE_STATE", "autoHealing": true, "gracePeriod": 120})"));
  EXPECT_EQ(group["capacity"], json::parse(R"({"minimum": 1, "maximum": 4, "target": 2})"));
  EXPECT_EQ(group["strategy"], json::parse(R"({"lowPriorityPercentage": 50, "onDemandCount": 1,
                                               "drainingTimeout": 300})"));
  // `integration_lumexa_runtime` goes out under the member name `zqvRuntime`, which does not
  // follow from the attribute's name. The update steps below expect the same member when it is
  // removed.
  EXPECT_EQ(group["thirdPartiesIntegration"],
            json::parse(R"({"kubernetes": {"clusterIdentifier": "k8s-1"}, "zqvRuntime": {"deploymentId": "dep-1"}})"));
  // The task's numbers are text in the configuration and numbers in the request: "5" becomes 5 and
  // "-1" becomes -1. The "0" of `grace_period` is sent as 0 and not treated as unset. `isEnabled`
  // is true although the configuration does not mention it.
  EXPECT_EQ(group["scheduling"]["tasks"],
            json::parse(R"([{"isEnabled": true, "taskType": "scale", "cronExpression": "0 1 * * *",
                             "scaleTargetCapacity": 5, "scaleMinCapacity": -1, "adjustment": 2, "gracePeriod": 0}])"));
  // Unlike the task's numbers, the action's `adjustment` stays the text "3". It also moves, with
  // `action_type`, into a nested `action` object.
  EXPECT_EQ(group["scaling"]["up"],
            json::parse(R"([{"policyName": "up", "metricName": "CPU", "namespace": "Microsoft.Compute",
                             "statistic": "average", "threshold": 80.0, "period": 300, "evaluationPeriods": 2,
                             "cooldown": 300, "operator": "gte", "dimensions": [{"name": "d", "value": "v"}],
                             "action": {"type": "adjustment", "adjustment": "3"}}])"));
  // This policy sets no `action_type`, `statistic`, `cooldown` or `dimensions`, and none of them
  // may appear in the request, not even as a null or an empty value.
  EXPECT_EQ(group["scaling"]["down"],
            json::parse(R"([{"policyName": "down", "metricName": "CPU", "namespace": "Microsoft.Compute",
                             "threshold": 10.0, "period": 300, "evaluationPeriods": 2, "operator": "lte"}])"));

  // The state keeps the Base64 of the scripts and the IP version upper-cased.
  EXPECT_EQ(state.GetAttr("user_data").AsString(), "IyEvYmluL3NoCmVjaG8gaGVsbG8=");
  auto configs = state.GetAttr("network").Elements()[0].GetAttr("additional_ip_configs").Elements();
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].GetAttr("private_ip_version").AsString(), "IPV4");

  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  // kFull still holds the plain scripts and "ipv4" while the state holds Base64 and "IPV4", so an
  // empty plan shows that the two spellings are taken as the same value.
  EXPECT_TRUE(expectNoChanges(kFull)) << log();
}

// The login password goes to the service and nowhere else.
TEST_F(VandrellAzureE2E, LoginPasswordReachesTheServiceOnly) {
  ASSERT_FALSE(IdOf(create(kFull)).empty());
  auto posts = requestBodies("POST", kGroups);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["group"]["compute"]["launchSpecification"]["login"]["password"], kPassword);
  // Shows that the create configuration did reach the log. Without this check, the search for the
  // password below would also succeed on an empty log.
  EXPECT_TRUE(logged("===> Group create configuration: "));
  EXPECT_THAT(log(), Not(HasSubstr(kPassword)));
}

// Each step changes the configuration before it: only the changed members
// are sent beside the empty parts, never the id; removals send null; the
// next plan is empty.
TEST_F(VandrellAzureE2E, UpdateSendsOnlyTheChangedMembers) {
  // Carried from step to step: every patch goes onto the result of the one before it, so the order
  // of the table matters.
  std::string config = kFull;
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // `patch` is written with the configuration's attribute names, `changed` with the service's
  // member names. `changed` holds only what the step adds to the empty parts.
  struct Step {
    std::string name;
    json patch;
    json changed;
  };
  // Wraps a member at the depth where the launch specification sits: {"image": null} becomes
  // {"compute": {"launchSpecification": {"image": null}}}.
  auto spec = [](json member) { return json{{"compute", {{"launchSpecification", std::move(member)}}}}; };
  // Some blocks are sent whole even if only part of them changed. The Strategy step drops
  // `od_count` 1 and `draining_timeout` 300, so both go out as 0 beside the new percentage of 70.
  // LoginChanged keeps the password, yet it is sent again with the new user name. A removed list
  // or block is a null at its own member, which for the load balancers lies inside
  // `loadBalancersConfig`.
  std::vector<Step> const table = {
      {"Name", {{"name", "web-2"}}, {{"name", "web-2"}}},
      {"Region", {{"region", "westus"}}, {{"region", "westus"}}},
      {"MaxSize", {{"max_size", 5}}, {{"capacity", {{"maximum", 5}}}}},
      {"LowPrioritySizes", {{"low_priority_sizes", {"standard_b1"}}},
       {{"compute", {{"vmSizes", {{"lowPrioritySizes", {"standard_b1"}}}}}}}},
      {"Strategy", {{"strategy", json::parse(R"([{"low_priority_percentage": 70}])")}},
       {{"strategy", {{"lowPriorityPercentage", 70}, {"onDemandCount", 0}, {"drainingTimeout", 0}}}}},
      {"LoginChanged",
       {{"login", json::parse(R"([{"user_name": "ops", "password": "Pa55-w0rd-never-logged",
                                   "ssh_public_key": "ssh-rsa AAA"}])")}},
       spec({{"login", {{"userName", "ops"}, {"password", kPassword}, {"sshPublicKey", "ssh-rsa AAA"}}}})},
      {"HealthCheckRemoved", {{"health_check", nullptr}}, {{"compute", {{"health", nullptr}}}}},
      {"ImageRemoved", {{"image", nullptr}}, spec({{"image", nullptr}})},
      {"LoadBalancersRemoved", {{"load_balancers", nullptr}},
       spec({{"loadBalancersConfig", {{"loadBalancers", nullptr}}}})},
      {"ShutdownScriptRemoved", {{"shutdown_script", nullptr}}, spec({{"shutdownScript", nullptr}})},
      {"IdentitiesRemoved", {{"managed_service_identities", nullptr}}, spec({{"managedServiceIdentities", nullptr}})},
      {"DownPolicyRemoved", {{"scaling_down_policy", nullptr}}, {{"scaling", {{"down", nullptr}}}}},
      {"TasksRemoved", {{"scheduled_task", nullptr}}, {{"scheduling", {{"tasks", nullptr}}}}},
      {"KubernetesRemoved", {{"integration_kubernetes", nullptr}},
       {{"thirdPartiesIntegration", {{"kubernetes", nullptr}}}}},
      {"LumexaRuntimeRemoved", {{"integration_lumexa_runtime", nullptr}},
       {{"thirdPartiesIntegration", {{"zqvRuntime", nullptr}}}}},
  };
  std::vector<UpdateStep> steps;
  for (auto const& step : table) {
    // Once a change is applied it stays in the configuration, so it must not turn up in later
    // bodies. After MaxSize, for example, `max_size` remains 5 and the following steps expect an
    // empty `capacity`.
    config = Patched(config, step.patch);
    steps.push_back({step.name, config, updateBody(step.changed)});
  }
  applyUpdates(id, steps);
  auto const group = store().Get(id).value_or(json());
  // `contains` is also true for a member that holds null, so this checks that the null sent for a
  // removal took the member away and was not stored as a value.
  EXPECT_FALSE(group["compute"].contains("health")) << group.dump(2);
  EXPECT_FALSE(group["thirdPartiesIntegration"].contains("zqvRuntime")) << group.dump(2);
}

// Attributes whose removal sends nothing keep the service's value, and the
// update policy alone changes nothing at the service.
TEST_F(VandrellAzureE2E, RemovalsThatSendNothingPlanNothing) {
  std::string const config = Patched(kFull, {{"update_policy", nullptr}});
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // Each attribute is removed from the same starting configuration, one at a time, and is only
  // planned. Nothing is applied, so the second case does not depend on the first.
  for (auto const& attribute : {"desired_capacity", "login"}) {
    SCOPED_TRACE(attribute);
    EXPECT_TRUE(expectNoChanges(Patched(config, {{attribute, nullptr}}))) << log();
  }
  // The 2 is the `desired_capacity` the group was created with. If the group were gone, the lookup
  // would give null and the comparison would fail.
  EXPECT_EQ(store().Get(id).value_or(json())["capacity"]["target"], 2);

  fake().Api().ClearRequests();
  std::string const withPolicy = Patched(config, {{"update_policy", rollPolicy({{"batch_size_percentage", 33}})}});
  auto updated = apply(withPolicy);
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  // The plan is a real update, because the policy in the state changes, even though the service is
  // sent nothing but reads.
  EXPECT_EQ(updated.change.action, host::Action::kUpdate);
  EXPECT_THAT(requestLines(), Each(StartsWith("GET " + groupPath(id))));
  // Each also matches an empty list, so the check above needs this one to show that there were
  // requests at all.
  EXPECT_THAT(requestLines(), Not(IsEmpty()));
  EXPECT_TRUE(logged("===> Vandrell updated successfully: " + id + " <==="));
  EXPECT_TRUE(expectNoChanges(withPolicy));
}

TEST_F(VandrellAzureE2E, ImmutableAttributesCannotChange) {
  ASSERT_FALSE(IdOf(create(kFull)).empty());
  // The instance is copied through this pointer on the next line, so a missing one has to end the
  // test first.
  ASSERT_NE(instance(), nullptr);
  // A copy, not a reference, so that it keeps the state as it was after the create, whatever the
  // cases do to the instance.
  host::Instance const saved = *instance();
  struct Case {
    std::string attribute;
    json value;
  };
  // The new `network` also lacks `assign_public_ip` and the additional IP configurations of kFull.
  // The expected message still names the block as a whole and not one of its members.
  std::vector<Case> const cases = {
      {"product", "Windows"},
      {"resource_group_name", "rg-2"},
      {"user_data", "echo other"},
      {"custom_data", "other"},
      {"network", json::parse(R"([{"virtual_network_name": "vn-2", "subnet_name": "sn-1",
                                   "resource_group_name": "rg-1"}])")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attribute);
    // Every case starts from the state right after the create, so a change left behind by one case
    // cannot affect the message of the next.
    setInstance(saved);
    expectUpdateRefused(Patched(kFull, {{c.attribute, c.value}}),
                        "field [" + c.attribute + "] is immutable, cannot be changed post creation");
  }
}

// The group's update, then the roll with what its configuration says, then
// the read; nothing waits for the roll.
TEST_F(VandrellAzureE2E, RollAfterTheUpdate) {
  // `rollConfig` uses the configuration's names, and `want` is the complete body expected at the
  // roll's path.
  struct Case {
    std::string name;
    json rollConfig;
    json want;
  };
  // A `grace_period` of 0 is a value and is sent, while -1 means unset and is left out, as is an
  // empty `health_check_type`. Treating 0 as unset would break GracePeriodZero.
  std::vector<Case> const cases = {
      {"Defaults", {{"batch_size_percentage", 33}}, {{"batchSizePercentage", 33}}},
      {"GracePeriodZero", {{"batch_size_percentage", 33}, {"grace_period", 0}},
       {{"batchSizePercentage", 33}, {"gracePeriod", 0}}},
      {"UnsetValues", {{"batch_size_percentage", 33}, {"grace_period", -1}, {"health_check_type", ""}},
       {{"batchSizePercentage", 33}}},
      {"HealthCheckType", {{"batch_size_percentage", 33}, {"health_check_type", "INSTANCE_STATE"}},
       {{"batchSizePercentage", 33}, {"healthCheckType", "INSTANCE_STATE"}}},
  };
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  std::string const group = groupPath(id);
  int n = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    // The name differs in each case, "web-1", then "web-2" and so on, because a change of
    // `update_policy` alone sends no update and the sequence below expects one before the roll.
    std::string const config =
        Patched(kMinimal, {{"name", "web-" + std::to_string(++n)}, {"update_policy", rollPolicy(c.rollConfig)}});
    auto updated = apply(config);
    ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
    // The first GET comes before the update and the last one after the roll. The list has to match
    // exactly, so any polling for the roll's progress would fail here.
    EXPECT_THAT(requestLines(), ElementsAre("GET " + group, "PUT " + group, "PUT " + group + "/roll", "GET " + group));
    // Compares the whole list of bodies, so a second roll fails the check as well as a wrong one.
    EXPECT_EQ(requestBodies("PUT", group + "/roll"), std::vector<json>{c.want});
    EXPECT_TRUE(logged("onRoll() -> Successfully rolled group [" + id + "]"));
  }
}

// Once the update and its roll went out, a read that fails keeps them: the
// next plan is empty and nothing rolls twice. A roll the service refuses
// keeps nothing: the next plan shows the change again (what the service
// reports back, such as the name, reads as it is there; the roll's policy
// plans again).
TEST_F(VandrellAzureE2E, AReadAfterTheRollFailsAndNothingRollsTwice) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  std::string const group = groupPath(id);
  std::string const rolled =
      Patched(kMinimal, {{"name", "web-rolled"}, {"update_policy", rollPolicy({{"batch_size_percentage", 33}})}});
  fake().Api().ClearRequests();
  // The failure must not hit the read that precedes the update, or no update would be sent at all.
  // It is set for the first read after a write, which the sequence below shows to be the one
  // following the roll.
  fake().Api().ScriptAfterAWrite("GET", group, 1, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto updated = apply(rolled);
  EXPECT_THAT(FirstError(updated.diagnostics), HasSubstr("try again later")) << updated.Text();
  // Plans with the same configuration after the failed apply. Its read is the last GET in the list
  // below, and it succeeds because the scripted failure was used up.
  EXPECT_TRUE(expectNoChanges(rolled));
  // Contains a single PUT to the roll's path over both the failed apply and the plan after it.
  EXPECT_THAT(requestLines(),
              ElementsAre("GET " + group, "PUT " + group, "PUT " + group + "/roll", "GET " + group, "GET " + group));

  // Differs from the applied configuration in the name and in the roll's percentage, 50 in place
  // of 33. The percentage is what still differs after the roll is refused.
  std::string const refused = Patched(
      rolled, {{"name", "web-refused"}, {"update_policy", rollPolicy({{"batch_size_percentage", 50}})}});
  fake().Api().Script("PUT", group + "/roll", 1, Reply::ApiErrors(400, {{"ROLL_REFUSED", "not now"}}));
  auto notRolled = apply(refused);
  EXPECT_THAT(FirstError(notRolled.diagnostics), HasSubstr("not now")) << notRolled.Text();
  EXPECT_EQ(plan(refused).change.action, host::Action::kUpdate) << "the change that did not roll is not planned again";
}

// The update itself is still sent and read back. Only the roll between the two is left out.
TEST_F(VandrellAzureE2E, RollNotAskedForLogsTheSkip) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // Written out because rollPolicy sets `should_roll` to true. The roll configuration is complete,
  // so the skip can come only from the flag and not from missing settings.
  json const policy = json::parse(R"([{"should_roll": false, "roll_config": [{"batch_size_percentage": 33}]}])");
  fake().Api().ClearRequests();
  auto updated = apply(Patched(kMinimal, {{"name", "web-2"}, {"update_policy", policy}}));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  EXPECT_THAT(requestLines(), ElementsAre("GET " + groupPath(id), "PUT " + groupPath(id), "GET " + groupPath(id)));
  EXPECT_TRUE(logged("onRoll() -> Field [should_roll] is false, skipping group roll"));
}

// A roll without its configuration is refused before the group changes.
TEST_F(VandrellAzureE2E, RollWithoutItsConfigurationSendsNothing) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // The new name would need a PUT of its own, so a refusal without any PUT shows that the policy
  // is checked before the group's update and not just before the roll.
  expectUpdateRefused(Patched(kMinimal, {{"name", "web-2"}, {"update_policy", rollPolicy(nullptr)}}),
                      "[ERROR] onRoll() -> Field [roll_config] is missing, skipping roll for group [" + id + "]");
}

// A roll refused for another reason than the group's minimum fails at once:
// the update stands, the read does not run.
TEST_F(VandrellAzureE2E, RollRefusedFailsTheUpdateAtOnce) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  std::string const group = groupPath(id);
  fake().Api().Script("PUT", group + "/roll", 1, Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}));
  // Clears the recorded requests but not the reply scripted just above, which the apply below
  // still receives.
  fake().Api().ClearRequests();
  auto updated = apply(Patched(kMinimal, {{"name", "web-2"}, {"update_policy", rollPolicy({{"batch_size_percentage", 33}})}}));
  EXPECT_THAT(FirstError(updated.diagnostics), StartsWith("PUT ")) << updated.Text();
  EXPECT_THAT(FirstError(updated.diagnostics), HasSubstr("GROUP_LOCKED: busy"));
  // One attempt at the roll and nothing after it: neither a second try nor the read that ends a
  // successful update.
  EXPECT_THAT(requestLines(), ElementsAre("GET " + group, "PUT " + group, "PUT " + group + "/roll"));
  EXPECT_TRUE(logged("[ERROR] Group [" + id + "] roll failed, error: PUT "));
  // The group's PUT was accepted before the roll was refused, so the service already holds the new
  // name although the apply reports an error.
  EXPECT_EQ(store().Get(id).value_or(json())["name"], "web-2");
}

// A refresh drops the group only when the service says it holds none, by
// its exact code or by an answer without a group.
TEST_F(VandrellAzureE2E, RefreshDropsOnlyAGroupTheServiceDoesNotHold) {
  ASSERT_FALSE(IdOf(create(kMinimal)).empty());
  // The flag at the end of each row says whether the group is dropped from the state. The code is
  // matched whole and with its case: "group_doesnt_exist" and "GROUP_DOESNT_EXIST_X" are plain
  // read errors, whose message begins with the text given first. An empty list of items counts as
  // no group, though the request itself succeeded.
  expectRefreshes("failed to read group: GET ",
                  {
                      {"NotFoundCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}), true},
                      {"NoItems", Reply::Ok(json::array()), true},
                      {"LowerCaseCode", Reply::ApiErrors(400, {{"group_doesnt_exist", "no such group"}}), false},
                      {"LongerCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST_X", "no such group"}}), false},
                  });
}

// An import reads the group once; what is never read back stays empty but
// `custom_data`, which the read fills when the state has none.
TEST_F(VandrellAzureE2E, ImportByIdThenNoChanges) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Only the state forgets the group. The service still holds it, which is what the import needs
  // to find.
  workspace().RemoveState(kType, kName);
  fake().Api().ClearRequests();
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_THAT(requestLines(), ElementsAre("GET " + groupPath(id)));
  auto const state = stored();
  // The service returns the Base64 form and the state takes it as it is, without turning it back
  // into "custom".
  EXPECT_EQ(state.GetAttr("custom_data").AsString(), "Y3VzdG9t") << GoString(state);
  for (auto const& attribute : {"image", "integration_kubernetes", "managed_service_identities", "load_balancers",
                                "scheduled_task", "update_policy"}) {
    SCOPED_TRACE(attribute);
    auto const value = state.GetAttr(attribute);
    // Either form of empty will do. The null test comes first so that the length is asked only of
    // a value that exists.
    EXPECT_TRUE(value.IsNull() || value.Length() == 0) << GoString(value);
  }
  // These attributes are empty in the imported state, so leaving them in the configuration would
  // plan to add them. `update_policy` needs no entry because kFull does not set it.
  EXPECT_TRUE(expectNoChanges(Patched(kFull, {{"image", nullptr},
                                              {"integration_kubernetes", nullptr},
                                              {"managed_service_identities", nullptr},
                                              {"load_balancers", nullptr},
                                              {"scheduled_task", nullptr}})))
      << log();
}

// Used as an id, ".." would make the path "/compute/azure/group/..", which by the usual path rules
// means the parent and not a group. The import has to fail before any request is made, and must
// leave no instance behind.
TEST_F(VandrellAzureE2E, ImportOfAPathSegmentSendsNothing) {
  fake().Api().ClearRequests();
  auto imported = importId("..");
  EXPECT_TRUE(imported.HasErrors()) << imported.Text();
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(requestLines(), IsEmpty());
}

// A create that fails, or that the configuration alone rules out, keeps
// nothing and goes no further.
TEST_F(VandrellAzureE2E, FailedCreatesKeepNothing) {
  // `reply` is empty for the cases that the configuration alone rules out, and those expect no
  // requests either.
  struct Case {
    std::string name;
    std::string config;
    std::optional<Reply> reply;
    std::string want;
    std::vector<std::string> wantRequests;
  };
  // The first three fail at the service's answer: an error, a success without a group, and a group
  // without an id. The others never get that far. The task numbers are text, but neither "1.5" nor
  // " 3" is accepted, so a fraction is not rounded and a blank is not trimmed. The last case sets
  // `adjustment` without the `action_type` it belongs to.
  std::vector<Case> const cases = {
      {"Refused", kMinimal, Reply::ApiErrors(400, {{"INVALID_REQUEST", "no such size"}}),
       "[ERROR] failed to create group: POST ", {"POST /compute/azure/group"}},
      {"NoGroup", kMinimal, Reply::Ok(json::array()),
       "[ERROR] failed to create group: the service answered without the created group",
       {"POST /compute/azure/group"}},
      {"NoId", kMinimal, Reply::Ok(json::array({{{"name", "web"}}})),
       "[ERROR] failed to create group: the service answered with a group without an id",
       {"POST /compute/azure/group"}},
      {"TaskNumberWithAFraction",
       Patched(kMinimal, {{"scheduled_task", json::parse(R"([{"task_type": "scale", "cron_expression": "* * * * *",
                                                             "grace_period": "1.5"}])")}}),
       std::nullopt, "expected scheduled_task: grace_period to be a whole number in plain decimal", {}},
      {"TaskNumberWithABlank",
       Patched(kMinimal, {{"scheduled_task", json::parse(R"([{"task_type": "scale", "cron_expression": "* * * * *",
                                                             "adjustment": " 3"}])")}}),
       std::nullopt, "expected scheduled_task: adjustment to be a whole number in plain decimal", {}},
      {"ActionNumberWithoutAction",
       Patched(kMinimal, {{"scaling_up_policy", json::parse(R"([{"policy_name": "up", "metric_name": "CPU",
         "namespace": "Microsoft.Compute", "threshold": 80, "adjustment": "1"}])")}}),
       std::nullopt, "scaling_up_policy: adjustment set without action_type", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    if (c.reply) fake().Api().Script("POST", kGroups, 1, *c.reply);
    auto created = apply(c.config);
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith(c.want)) << created.Text();
    EXPECT_EQ(instance(), nullptr);
    // Apart from the POST, where there is one, no request may follow. In particular, there is no
    // read of a group whose create failed.
    EXPECT_EQ(requestLines(), c.wantRequests);
  }
}

TEST_F(VandrellAzureE2E, FailedDeleteKeepsTheGroup) {
  ASSERT_FALSE(IdOf(create(kMinimal)).empty());
  // The text is the beginning of the expected error and stops right after the method.
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete group: DELETE ");
}

}  // namespace
}  // namespace tarvenix::e2e
