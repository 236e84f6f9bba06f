// The integration attributes through the AWS group adapter: the integration
// records a configuration sends, the partial records of updates, what a group
// read back writes, and the credentials kept out of log lines.
#include "plugin/vandrell_aws_integrations/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/field_rules.h"
#include "pluginsdk/hashcode/hashcode.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// Runs integration blocks through the group adapter and checks the records sent, the state read
// back, the set hashes and the masking of credentials. The create tests compare the whole
// integrations part of the group, and the update test compares a whole group built by
// `UpdatedGroup`. The read test starts from stored blocks with old values, so that overwritten and
// kept attributes can be told apart. The last two tests look directly into the inherited
// `resource_` schema, and the credentials test also calls `adapter_` itself to get at the record
// behind the JSON.
class IntegrationFields : public testing::VandrellFields {
 protected:
  IntegrationFields() : VandrellFields(&vandrell_aws_integrations::Setup) {}
};

// The configuration is JSON text as a user's attributes would hold it. The expectation covers
// every integration at once, so an unexpected one fails the case as well.
struct CreateCase {
  std::string name;
  std::string config;
  json want;  // "thirdPartiesIntegration"
};

// The four orchestrators share autoscaler attributes but not their defaults. ECS sends a cooldown
// of 300 when none is configured, while Nomad sends none. ECS and Kubernetes send isAutoConfig
// even when it is false; Nomad and Docker Swarm leave it out.
TEST_F(IntegrationFields, ContainerOrchestratorsSendTheirAutoscaler) {
  // Zero numbers are left out but their enclosing block is not: a headroom of three zeros goes out
  // as an empty object, and so does a scale-down block whose evaluation periods are 0. A
  // configured cooldown of 0 is dropped too, even for ECS with its default of 300. An ECS block
  // without a batch sends an explicit null for it, and a Kubernetes block written empty sends no
  // autoscaler at all.
  std::vector<CreateCase> const cases = {
      {"MinimalECS",
       R"({"integration_ecs": [{"cluster_name": "ecs-1"}]})",
       {{"ecs",
         {{"clusterName", "ecs-1"},
          {"autoScale",
           {{"isEnabled", false},
            {"isAutoConfig", false},
            {"cooldown", 300},
            {"shouldScaleDownNonServiceTasks", false}}},
          {"batch", nullptr}}}}},
      {"FullECS",
       R"({"integration_ecs": [{"cluster_name": "ecs-1", "autoscale_is_enabled": true, "autoscale_cooldown": 0,
           "autoscale_scale_down_non_service_tasks": true,
           "autoscale_headroom": [{"cpu_per_unit": 0, "memory_per_unit": 0, "num_of_units": 0}],
           "autoscale_down": [{"evaluation_periods": 3, "max_scale_down_percentage": 12.5}],
           "autoscale_attributes": [{"key": "k", "value": "v"}],
           "batch": [{"job_queue_names": ["q1", "q2"]}]}]})",
       {{"ecs",
         {{"clusterName", "ecs-1"},
          {"autoScale",
           {{"isEnabled", true},
            {"isAutoConfig", false},
            {"shouldScaleDownNonServiceTasks", true},
            {"headroom", json::object()},
            {"down", {{"evaluationPeriods", 3}, {"maxScaleDownPercentage", 12.5}}},
            {"attributes", {{{"key", "k"}, {"value", "v"}}}}}},
          {"batch", {{"jobQueueNames", {"q1", "q2"}}}}}}}},
      {"KubernetesWrittenEmpty", R"({"integration_kubernetes": [{}]})", {{"kubernetes", json::object()}}},
      {"Kubernetes",
       R"({"integration_kubernetes": [{"integration_mode": "pod", "cluster_identifier": "k8s", "token": "t0k",
           "autoscale_cooldown": 60, "autoscale_headroom": [{"cpu_per_unit": 1024, "num_of_units": 2}],
           "autoscale_labels": [{"key": "role", "value": "web"}]}]})",
       {{"kubernetes",
         {{"integrationMode", "pod"},
          {"clusterIdentifier", "k8s"},
          {"token", "t0k"},
          {"autoScale",
           {{"isEnabled", false},
            {"isAutoConfig", false},
            {"cooldown", 60},
            {"headroom", {{"cpuPerUnit", 1024}, {"numOfUnits", 2}}},
            {"labels", {{{"key", "role"}, {"value", "web"}}}}}}}}}},
      // The constraint's key goes out in interpolation form; no token on create.
      {"NomadWithoutToken",
       R"({"integration_nomad": [{"master_host": "nomad", "master_port": 4646, "acl_token": "",
           "autoscale_down": [{"evaluation_periods": 0}],
           "autoscale_constraints": [{"key": "zone", "value": "b"}]}]})",
       {{"nomad",
         {{"masterHost", "nomad"},
          {"masterPort", 4646},
          {"autoScale",
           {{"isEnabled", false},
            {"down", json::object()},
            {"constraints", {{{"key", "${zone}"}, {"value", "b"}}}}}}}}}},
      {"DockerSwarmWithoutCooldown",
       R"({"integration_docker_swarm": [{"master_host": "swarm", "master_port": 2377, "autoscale_cooldown": 0,
           "autoscale_is_enabled": true}]})",
       {{"dockerSwarm", {{"masterHost", "swarm"}, {"masterPort", 2377}, {"autoScale", {{"isEnabled", true}}}}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(created(c.config)["thirdPartiesIntegration"], c.want);
  }
}

// Each integration has its own rule for empty values, so a rule taken from one must not be carried
// over to another. CodeDeploy sends false flags, while Route 53 drops them along with an empty
// account. Beanstalk sends an empty environment ID, while Mesosphere and Rancher drop an empty
// server or version.
TEST_F(IntegrationFields, DeploymentDNSAndPlatformIntegrations) {
  // Once Beanstalk preferences are written, their unset members are filled in: automatic_roll
  // alone also sends a batch size and grace period of 0. The strategy is sent only when
  // configured, and then with its drain flag. A configuration without integrations still yields an
  // empty object, so an absent part would not match.
  std::vector<CreateCase> const cases = {
      {"CodeDeployFalseFlagsAreSent",
       R"({"integration_codedeploy": [{"cleanup_on_failure": false, "terminate_instance_on_failure": true,
           "deployment_groups": [{"application_name": "app", "deployment_group_name": "dg"}]}]})",
       {{"codeDeploy",
         {{"cleanUpOnFailure", false},
          {"terminateInstanceOnFailure", true},
          {"deploymentGroups", {{{"applicationName", "app"}, {"deploymentGroupName", "dg"}}}}}}}},
      {"BeanstalkEnvironmentOnly",
       R"({"integration_beanstalk": [{"environment_id": "e-1"}]})",
       {{"elasticBeanstalk", {{"environmentId", "e-1"}}}}},
      {"BeanstalkPreferencesWithoutStrategy",
       R"({"integration_beanstalk": [{"deployment_preferences": [{"automatic_roll": true}]}]})",
       {{"elasticBeanstalk",
         {{"environmentId", ""},
          {"deploymentPreferences", {{"automaticRoll", true}, {"batchSizePercentage", 0}, {"gracePeriod", 0}}}}}}},
      {"BeanstalkStrategyAndPlatformUpdate",
       R"({"integration_beanstalk": [{"environment_id": "e-1",
           "deployment_preferences": [{"grace_period": 60, "strategy": [{"action": "REPLACE_SERVER"}]}],
           "managed_actions": [{"platform_update": [{"update_level": "minor"}]}]}]})",
       {{"elasticBeanstalk",
         {{"environmentId", "e-1"},
          {"deploymentPreferences",
           {{"automaticRoll", false},
            {"batchSizePercentage", 0},
            {"gracePeriod", 60},
            {"strategy", {{"action", "REPLACE_SERVER"}, {"shouldDrainInstances", false}}}}},
          {"managedActions",
           {{"platformUpdate", {{"performAt", ""}, {"timeWindow", ""}, {"updateLevel", "minor"}}}}}}}}},
      {"BeanstalkManagedActionsWrittenEmpty",
       R"({"integration_beanstalk": [{"managed_actions": [{}]}]})",
       {{"elasticBeanstalk", {{"environmentId", ""}, {"managedActions", json::object()}}}}},
      {"GitlabWrittenEmpty", R"({"integration_gitlab": [{}]})", {{"gitlab", json::object()}}},
      {"GitlabRunnerWrittenEmpty",
       R"({"integration_gitlab": [{"runner": [{}]}]})",
       {{"gitlab", {{"runner", {{"isEnabled", false}}}}}}},
      {"MesosphereWithoutServer",
       R"({"integration_mesosphere": [{"api_server": ""}]})",
       {{"mesosphere", json::object()}}},
      {"LumexaRuntime",
       R"({"integration_lumexa_runtime": [{"deployment_id": "dep-1"}]})",
       {{"zqvRuntime", {{"deploymentId", "dep-1"}}}}},
      {"RancherWithoutVersion",
       R"({"integration_rancher": [{"master_host": "r", "access_key": "ak", "secret_key": "sk", "version": ""}]})",
       {{"rancher", {{"masterHost", "r"}, {"accessKey", "ak"}, {"secretKey", "sk"}}}}},
      {"Route53FalseFlagsAndEmptyAccountAreLeftOut",
       R"({"integration_route53": [{"domains": [{"hosted_zone_id": "Z1", "tarvenix_acct_id": "",
           "record_set_type": "a", "record_sets": [{"name": "www", "use_public_ip": false,
           "use_public_dns": true}]}]}]})",
       {{"route53",
         {{"domains",
           {{{"hostedZoneId", "Z1"},
             {"recordSetType", "a"},
             {"recordSets", {{{"name", "www"}, {"usePublicDns", true}}}}}}}}}}},
      {"NoIntegrations", "{}", json::object()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(created(c.config)["thirdPartiesIntegration"], c.want);
  }
}

// The state that the update cases start from: one Nomad block with a token and one Route 53 block
// with a single domain.
constexpr char kStored[] = R"({"id": "sig-1",
  "integration_nomad": [{"master_host": "nomad", "master_port": 4646, "acl_token": "secret-acl"}],
  "integration_route53": [{"domains": [{"hosted_zone_id": "Z1", "record_sets": [{"name": "www"}]}]}]})";

// A changed integration is sent whole and a removed one as null, while an unchanged one does not
// appear in the group.
TEST_F(IntegrationFields, UpdateSendsOnlyTheChangedIntegration) {
  // Repeats the stored Route 53 block, so cases that splice it in show no difference for that
  // integration.
  std::string const route53 =
      R"("integration_route53": [{"domains": [{"hosted_zone_id": "Z1", "record_sets": [{"name": "www"}]}]}])";
  // Lays the expected integrations over the empty parts that every update carries.
  auto groupWith = [](json integration) { return testing::UpdatedGroup("/thirdPartiesIntegration", integration); };
  // Dropping only the token resends the unchanged host and port with it, and the token goes out as
  // null. On create, an empty token is left out instead, because there is nothing to clear. The
  // last case makes two changes at once, a removal and an addition, and Nomad must still stay out
  // of the group.
  std::vector<UpdateCase> const cases = {
      {"Unchanged",
       R"({"integration_nomad": [{"master_host": "nomad", "master_port": 4646, "acl_token": "secret-acl"}], )" +
           route53 + "}",
       false, groupWith(json::object())},
      {"NomadRemoved", "{" + route53 + "}", true, groupWith({{"nomad", nullptr}})},
      {"AclTokenEmptied", R"({"integration_nomad": [{"master_host": "nomad", "master_port": 4646}], )" + route53 + "}",
       true,
       groupWith({{"nomad",
                   {{"masterHost", "nomad"},
                    {"masterPort", 4646},
                    {"aclToken", nullptr},
                    {"autoScale", {{"isEnabled", false}}}}}})},
      {"Route53RemovedKubernetesAdded",
       R"({"integration_nomad": [{"master_host": "nomad", "master_port": 4646, "acl_token": "secret-acl"}],
           "integration_kubernetes": [{"cluster_identifier": "k"}]})",
       true,
       groupWith({{"route53", nullptr},
                  {"kubernetes",
                   {{"clusterIdentifier", "k"}, {"autoScale", {{"isEnabled", false}, {"isAutoConfig", false}}}}}})},
  };
  expectUpdates(kStored, cases);
}

// ECS, Rancher, Mesosphere and Lumexa blocks are rewritten from the record. Nomad is the
// counterexample: the record names the host "changed", which must not reach the state.
TEST_F(IntegrationFields, ReadBackFollowsTheServiceForFourIntegrations) {
  // Two attributes are used so that the check below covers a set with more than one member.
  auto const ecs = aws::EC2ContainerServiceIntegration{}.SetClusterName("ecs-1").SetAutoScale(
      aws::AutoScaleECS{}.SetAttributes(std::vector{aws::AutoScaleAttributes{.Key = "a", .Value = "1"},
                                                    aws::AutoScaleAttributes{.Key = "b", .Value = "2"}}));
  // Mesosphere is present but holds nothing, which must give one block with an empty server rather
  // than no block. Rancher lacks its access key, to show what happens to the stored one.
  auto const full = aws::Integration{}
                        .SetEC2ContainerService(ecs)
                        .SetRancher(aws::RancherIntegration{}.SetMasterHost("r").SetSecretKey("sk"))
                        .SetMesosphere(aws::MesosphereIntegration{})
                        .SetLumexa(aws::LumexaIntegration{}.SetDeploymentId("dep-1"))
                        .SetNomad(aws::NomadIntegration{}.SetMasterHost("changed"));
  // Every block that is read back starts with values differing from the record's, so a value that
  // was not overwritten is noticed.
  std::string const stored = R"({"id": "sig-1",
    "integration_ecs": [{"cluster_name": "old", "autoscale_cooldown": 300}],
    "integration_nomad": [{"master_host": "nomad", "master_port": 4646}],
    "integration_rancher": [{"master_host": "old", "access_key": "ak", "secret_key": "old"}],
    "integration_mesosphere": [{"api_server": "old"}],
    "integration_lumexa_runtime": [{"deployment_id": "old"}]})";

  json got = readBack(stored, aws::Group{}.SetIntegration(full));
  // Ends the test unless there is exactly one block, since the checks below look only at the
  // first.
  ASSERT_EQ(got["integration_ecs"].size(), 1u);
  // This refers into `got` and is valid only until `got` is assigned again for the second read, so
  // the checks after that index `got` afresh.
  json const& block = got["integration_ecs"][0];
  EXPECT_EQ(block["cluster_name"], "ecs-1");
  // The record sets no cooldown, so the stored 300 is replaced by 0. A read neither keeps the old
  // value nor applies the default of 300 that a create sends.
  EXPECT_EQ(block["autoscale_cooldown"], 0);
  EXPECT_EQ(block["autoscale_scale_down_non_service_tasks"], false);
  // The attributes form a set, so their order in the state is not part of the contract.
  EXPECT_THAT(block["autoscale_attributes"],
              ::testing::UnorderedElementsAre(json{{"key", "a"}, {"value", "1"}}, json{{"key", "b"}, {"value", "2"}}));
  // The stored access key "ak" becomes empty because the record has none: the block is replaced as
  // a whole, not merged member by member.
  EXPECT_EQ(got["integration_rancher"],
            json::parse(R"([{"master_host": "r", "access_key": "", "secret_key": "sk", "version": ""}])"));
  EXPECT_EQ(got["integration_mesosphere"], json::parse(R"([{"api_server": ""}])"));
  EXPECT_EQ(got["integration_lumexa_runtime"], json::parse(R"([{"deployment_id": "dep-1"}])"));
  // Not read back: the configured block stays.
  EXPECT_EQ(got["integration_nomad"][0]["master_host"], "nomad");

  // Without the integrations, ECS keeps its state and the three others empty.
  got = readBack(stored, aws::Group{});
  // An absent ECS integration leaves the old block untouched, so its removal at the service does
  // not show in the state. The other three are emptied, which makes their removal visible.
  EXPECT_EQ(got["integration_ecs"][0]["cluster_name"], "old");
  EXPECT_EQ(got["integration_rancher"], json::array());
  EXPECT_EQ(got["integration_mesosphere"], json::array());
  EXPECT_EQ(got["integration_lumexa_runtime"], json::array());
}

// Set members are identified by this hash, so it must depend on the key as configured. Hashing the
// outgoing form of the Nomad key would give the same constraint a different identity.
TEST_F(IntegrationFields, KeyValueSetsHashTheConfiguredKey) {
  // The Nomad constraint goes out as ${zone} but is kept under the hash of its
  // configured key, in the group's unambiguous key/value text.
  schema::Datum const constraint = schema::Map{{"key", "zone"}, {"value", "b"}};
  // One expected value serves all three sets, which ties them to the same hashing text.
  int64_t const want = pluginsdk::hashcode::String(commons::KVHashText("zone", "b"));
  for (auto const& [integration, set] :
       std::vector<std::pair<std::string, std::string>>{{"integration_nomad", "autoscale_constraints"},
                                                        {"integration_kubernetes", "autoscale_labels"},
                                                        {"integration_ecs", "autoscale_attributes"}}) {
    SCOPED_TRACE(integration);
    // Steps from the integration attribute into the schema of its nested block, where the set is
    // declared. A misspelled name throws in `at` instead of passing unnoticed.
    auto const& block = resource_.schema.at(integration).elem.resource()->schema;
    // Fetches the set's hash function and calls it on the block directly, without building any
    // state.
    EXPECT_EQ(block.at(set).SetFuncOrDefault()(constraint), want);
  }
}

// Two separate protections are checked for the same four credentials: the sensitive mark in the
// schema, and the masking in the text made from the record. Neither implies the other, so a new
// credential needs both, and an entry in both halves of this test.
TEST_F(IntegrationFields, CredentialsAreSensitiveAndMaskedInTheRecordsLogForm) {
  std::vector<std::pair<std::string, std::string>> const credentials = {
      {"integration_kubernetes", "token"},
      {"integration_nomad", "acl_token"},
      {"integration_rancher", "secret_key"},
      {"integration_rancher", "access_key"},
  };
  for (auto const& [integration, part] : credentials) {
    // The streamed text names the attribute, since the loop sets no trace of its own.
    EXPECT_TRUE(resource_.schema.at(integration).elem.resource()->schema.at(part).sensitive)
        << integration << "." << part;
  }
  // Each credential has its own distinct value, so a failure shows which one leaked.
  auto d = schema::TestResourceDataFromJSON(resource_, R"({"integration_kubernetes": [{"token": "k8s-secret-1"}],
      "integration_nomad": [{"master_host": "n", "master_port": 1, "acl_token": "nomad-secret-2"}],
      "integration_rancher": [{"master_host": "r", "access_key": "rancher-secret-3",
                               "secret_key": "rancher-secret-4"}]})");
  ASSERT_TRUE(d) << d.error().message();
  // The adapter is called directly because the text form needs the record itself. The JSON that
  // `created` returns shows tokens in clear, as the Kubernetes create case expects.
  auto group = adapter_.OnCreate(*d, meta_);
  ASSERT_TRUE(group) << group.error().message();
  auto text = commons::ToJson(*group);
  ASSERT_TRUE(text) << text.error().message();
  // The values are searched for in the whole text, so a credential appearing under an unexpected
  // key is caught too.
  for (auto const* secret : {"k8s-secret-1", "nomad-secret-2", "rancher-secret-3", "rancher-secret-4"}) {
    EXPECT_THAT(*text, ::testing::Not(::testing::HasSubstr(secret)));
  }
  // The absence checks alone would also pass if the integrations had been dropped from the text.
  // Finding the masked token shows that the field was written and its value replaced.
  EXPECT_THAT(*text, ::testing::HasSubstr(R"("aclToken": "********")"));
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_integrations
