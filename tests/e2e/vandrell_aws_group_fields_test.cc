// The scaling policies, scheduled tasks and integrations of
// `tarvenix_vandrell_aws` end to end: what the provider binary sends for
// them, updates and removals, what a read brings back, and the credentials
// kept out of the plugin's log.
#include <algorithm>
#include <string>
#include <variant>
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

using host::GoString;
using json = nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_vandrell_aws";

// The minimal group with these arguments added (null removes one).
std::string with(json const& arguments) { return vandrell_aws::Patched(vandrell_aws::kMinimal, arguments); }

json const kUpPolicy = json::parse(R"([{"policy_name": "cpu-high", "metric_name": "CPUUtilization",
  "namespace": "AWS/EC2", "threshold": 80}])");
json const kUpPolicySent = json::parse(R"({"policyName": "cpu-high", "metricName": "CPUUtilization",
  "namespace": "AWS/EC2", "statistic": "average", "unit": "percent", "cooldown": 300, "threshold": 80,
  "isEnabled": true})");
// Each task gives only the numbers of its type: the others are neither sent
// nor read back.
json const kTasks = json::parse(R"([
  {"task_type": "statefulUpdateCapacity", "cron_expression": "0 8 * * *", "target_capacity": "2"},
  {"task_type": "scale", "frequency": "hourly", "scale_target_capacity": "5", "batch_size_percentage": "20"}])");
json const kNomad = json::parse(R"([{"master_host": "nomad.internal", "master_port": 4646,
  "autoscale_constraints": [{"key": "zone", "value": "b"}]}])");
json const kNomadSent = json::parse(R"({"masterHost": "nomad.internal", "masterPort": 4646,
  "autoScale": {"isEnabled": false, "constraints": [{"key": "${zone}", "value": "b"}]}})");

// An update body: the empty parts with the changed part laid over them.
json updateBody(std::string const& part, json const& changed) { return vandrell_aws::UpdateBody({{part, changed}}); }

class GroupFieldsE2E : public ResourceTest {
 protected:
  GroupFieldsE2E() : ResourceTest(kType) {}

  // The parts of the one group the fake was sent.
  json posted() {
    auto posts = fake().Api().RequestsTo("POST", std::string(fake_api::kAwsGroupsPath));
    EXPECT_EQ(posts.size(), 1u);
    return posts.empty() ? json() : posts.front().Json()["group"];
  }
};

// Each configuration creates a group of its own; the part it fills goes out
// as the service expects it, and planning the same configuration after a
// refresh changes nothing.
TEST_F(GroupFieldsE2E, CreateSendsEachFieldsPartThenPlansNoChange) {
  struct Case {
    std::string name;
    json arguments;
    std::string part;  // of the group
    json want;
  };
  std::vector<Case> const cases = {
      {"MinimalUpPolicy", {{"scaling_up_policy", kUpPolicy}}, "scaling", {{"up", {kUpPolicySent}}}},
      {"TargetPolicyAtZero",
       {{"scaling_target_policy", json::parse(R"([{"policy_name": "keep", "metric_name": "CPUUtilization",
          "namespace": "AWS/EC2", "target": 0}])")}},
       "scaling",
       json::parse(R"({"target": [{"policyName": "keep", "metricName": "CPUUtilization", "namespace": "AWS/EC2",
          "statistic": "average", "unit": "percent", "cooldown": 300, "target": 0}]})")},
      {"StatefulAndOtherTasks", {{"scheduled_task", kTasks}}, "scheduling", json::parse(R"({"tasks": [
          {"isEnabled": true, "taskType": "scale", "frequency": "hourly", "scaleTargetCapacity": 5,
           "batchSizePercentage": 20},
          {"isEnabled": true, "taskType": "statefulUpdateCapacity", "cronExpression": "0 8 * * *",
           "targetCapacity": 2}]})")},
      {"MinimalECS",
       {{"integration_ecs", json::parse(R"([{"cluster_name": "ecs-1"}])")}},
       "thirdPartiesIntegration",
       json::parse(R"({"ecs": {"clusterName": "ecs-1", "autoScale": {"isEnabled": false, "isAutoConfig": false,
          "cooldown": 300, "shouldScaleDownNonServiceTasks": false}, "batch": null}})")},
      {"KubernetesWrittenEmpty",
       {{"integration_kubernetes", json::parse("[{}]")}},
       "thirdPartiesIntegration",
       json::parse(R"({"kubernetes": {}})")},
      {"NomadConstraintWithoutToken",
       {{"integration_nomad", kNomad}},
       "thirdPartiesIntegration",
       {{"nomad", kNomadSent}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    std::string const config = with(c.arguments);
    auto created = apply(kType, c.name, config);
    ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
    json part = posted()[c.part];
    if (c.part == "scheduling" && part["tasks"].is_array()) {
      std::sort(part["tasks"].begin(), part["tasks"].end(),
                [](json const& a, json const& b) { return a["taskType"] < b["taskType"]; });
    }
    EXPECT_EQ(part, c.want) << part.dump(2);
    auto refreshed = workspace().Refresh(kType, c.name);
    ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
    EXPECT_TRUE(expectNoChanges(kType, c.name, config)) << log();
  }
}

// Each step changes one attribute of the one before: only its own list or
// integration key goes out, a removal as null, and the next plan is empty.
TEST_F(GroupFieldsE2E, UpdatesSendOnlyTheChangedListOrKey) {
  json nomad = kNomad;
  nomad[0]["acl_token"] = "acl-first";
  json arguments = {{"scaling_up_policy", kUpPolicy}, {"scheduled_task", kTasks}, {"integration_nomad", nomad}};
  std::string const id = IdOf(create(with(arguments)));
  ASSERT_THAT(id, StartsWith("sig-"));
  json const nomadSent = kNomadSent;

  struct Step {
    std::string name;
    json patch;
    std::string part;
    json changed;
  };
  json higher = kUpPolicy;
  higher[0]["threshold"] = 90;
  json higherSent = kUpPolicySent;
  higherSent["threshold"] = 90;
  json emptied = nomad;
  emptied[0].erase("acl_token");
  json emptiedSent = nomadSent;
  emptiedSent["aclToken"] = nullptr;
  std::vector<Step> const table = {
      {"UpThreshold", {{"scaling_up_policy", higher}}, "scaling", {{"up", {higherSent}}}},
      {"UpRemoved", {{"scaling_up_policy", nullptr}}, "scaling", {{"up", nullptr}}},
      {"TasksRemoved", {{"scheduled_task", nullptr}}, "scheduling", {{"tasks", nullptr}}},
      {"AclTokenEmptied", {{"integration_nomad", emptied}}, "thirdPartiesIntegration", {{"nomad", emptiedSent}}},
      {"NomadRemoved", {{"integration_nomad", nullptr}}, "thirdPartiesIntegration", {{"nomad", nullptr}}},
  };
  std::vector<UpdateStep> steps;
  for (auto const& step : table) {
    arguments.merge_patch(step.patch);
    steps.push_back({step.name, with(arguments), updateBody(step.part, step.changed)});
  }
  applyUpdates(id, steps);
  auto const group = store().Get(id).value_or(json());
  EXPECT_FALSE(group["scaling"].contains("up")) << group.dump(2);
  EXPECT_FALSE(group["thirdPartiesIntegration"].contains("nomad")) << group.dump(2);
}

// Rancher, Mesosphere and the Lumexa runtime follow the service: gone there,
// gone from the state. ECS keeps its state when the service has none.
TEST_F(GroupFieldsE2E, ReadFollowsTheServiceForThreeIntegrationsAndKeepsECS) {
  json const arguments = json::parse(R"({
    "integration_ecs": [{"cluster_name": "ecs-1"}],
    "integration_rancher": [{"master_host": "rancher.internal", "access_key": "ak", "secret_key": "sk"}],
    "integration_mesosphere": [{"api_server": "mesos.internal"}],
    "integration_lumexa_runtime": [{"deployment_id": "dep-1"}]})");
  auto state = create(with(arguments));
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("sig-"));
  EXPECT_EQ(state.GetAttr("integration_rancher").Length(), 1u) << GoString(state);

  ASSERT_TRUE(store().Update(id, [](json& group) { group["thirdPartiesIntegration"] = json::object(); }));
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  auto const after = stored();
  for (auto const* gone : {"integration_rancher", "integration_mesosphere", "integration_lumexa_runtime"}) {
    EXPECT_EQ(after.GetAttr(gone).Length(), 0u) << gone << ": " << GoString(after);
  }
  EXPECT_EQ(after.GetAttr("integration_ecs"), state.GetAttr("integration_ecs")) << GoString(after);
}

// A task number that is no integer fails before anything is sent.
TEST_F(GroupFieldsE2E, APercentInANonStatefulTasksAdjustmentFailsBeforeSending) {
  fake().Api().ClearRequests();
  auto created = apply(with({{"scheduled_task", json::parse(R"([{"task_type": "scale", "adjustment": "5%"}])")}}));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr(R"(adjustment to be a whole number in plain decimal)"))
      << created.Text();
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr(R"(got "5%")")) << created.Text();
  EXPECT_THAT(requestLines(), Not(Contains(StartsWith("POST"))));
  EXPECT_EQ(instance(), nullptr);
}

// A number text of a network interface that the read would not write back
// the same, or that does not fit, is refused before anything is sent. The
// message names the set alone: the position the legacy flat key gives an
// element comes from its hash, not from the order of the configuration, and
// would point at the wrong block (here the first, for the second written).
TEST_F(GroupFieldsE2E, NetworkInterfaceNumberTextsAreRefusedByTheSetsName) {
  struct Case {
    std::string name;
    json second;  // the second block written; the first is sound
    std::string want;
  };
  std::vector<Case> const cases = {
      {"DeviceIndexWithALeadingZero", {{"device_index", "03"}},
       R"(expected network_interface: device_index to be a whole number in plain decimal, such as "3" or "-1", )"
       R"(got "03")"},
      {"CountBeyond64Bits", {{"device_index", "1"}, {"secondary_private_ip_address_count", "9223372036854775808"}},
       R"(expected network_interface: secondary_private_ip_address_count to be in the range )"
       R"((-9223372036854775808 - 9223372036854775807), got "9223372036854775808")"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    json const interfaces = json::array({{{"device_index", "0"}, {"description", "eth0"}}, c.second});
    auto created = apply(with({{"network_interface", interfaces}}));
    EXPECT_EQ(FirstError(created.diagnostics), c.want) << created.Text();
    auto refusal = std::find_if(created.diagnostics.begin(), created.diagnostics.end(),
                                [](auto const& d) { return d.severity == tf::Severity::kError; });
    ASSERT_NE(refusal, created.diagnostics.end());
    // The host's path goes no further than the set.
    ASSERT_TRUE(refusal->attribute.has_value());
    ASSERT_EQ(refusal->attribute->size(), 1u);
    auto const* step = std::get_if<tf::AttributeName>(&refusal->attribute->front());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name, "network_interface");
    EXPECT_THAT(requestLines(), Not(Contains(StartsWith("POST"))));
    EXPECT_EQ(instance(), nullptr);
  }
}

// With an ECS integration the update's roll is the ECS cluster roll.
TEST_F(GroupFieldsE2E, AnECSIntegrationMakesTheRollAnECSRoll) {
  json arguments = json::parse(R"({"integration_ecs": [{"cluster_name": "ecs-1"}],
    "update_policy": [{"should_resume_stateful": false, "should_roll": true,
      "roll_config": [{"batch_size_percentage": 33, "wait_for_roll_percentage": 100,
                       "wait_for_roll_timeout": 60}]}]})");
  std::string const id = IdOf(create(with(arguments)));
  ASSERT_THAT(id, StartsWith("sig-"));
  fake().Api().ClearRequests();
  arguments["description"] = "rolled";
  auto updated = apply(with(arguments));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  std::string const group = std::string(fake_api::kAwsGroupsPath) + "/" + id;
  EXPECT_THAT(requestLines(), Contains("POST " + group + "/clusterRoll"));
  EXPECT_THAT(requestLines(), Not(Contains("PUT " + group + "/roll")));
}

// The credentials of the integrations go to the service, never to the log:
// not in the record dumps, not in the request and response dumps.
TEST_F(GroupFieldsE2E, NoCredentialReachesThePluginsLog) {
  json arguments = json::parse(R"({
    "integration_kubernetes": [{"cluster_identifier": "k8s", "token": "k8s-token-3e1f"}],
    "integration_nomad": [{"master_host": "nomad.internal", "master_port": 4646, "acl_token": "nomad-acl-77c2"}],
    "integration_rancher": [{"master_host": "rancher.internal", "access_key": "rancher-access-91ab",
                             "secret_key": "rancher-secret-5d0e"}]})");
  std::string const id = IdOf(create(with(arguments)));
  ASSERT_THAT(id, StartsWith("sig-"));
  auto const posted = this->posted()["thirdPartiesIntegration"];
  EXPECT_EQ(posted["kubernetes"]["token"], "k8s-token-3e1f");
  EXPECT_EQ(posted["rancher"]["secretKey"], "rancher-secret-5d0e");
  // An update sends them again.
  arguments["integration_rancher"][0]["version"] = "2";
  arguments["integration_nomad"][0]["master_port"] = 4647;
  auto updated = apply(with(arguments));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text();
  ASSERT_TRUE(logged("===> Group update configuration"));
  std::string const text = log();
  for (auto const* secret : {"k8s-token-3e1f", "nomad-acl-77c2", "rancher-access-91ab", "rancher-secret-5d0e"}) {
    EXPECT_THAT(text, Not(HasSubstr(secret))) << secret;
  }
  EXPECT_THAT(text, HasSubstr(R"("secretKey": "********")"));
}

}  // namespace
}  // namespace tarvenix::e2e
