// The fields of `tarvenix_dornetta_aws`: what a create and an update send,
// what a read stores, and the callbacks that share a part of the record run
// in every order.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pluginsdk/schema/testing.h"
#include "tests/plugin/dornetta_aws/dornetta_fields.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::testing {
namespace {

namespace schema = pluginsdk::schema;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

json const kEmptyCapacity = R"({"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"})"_json;

// A create with only a name and a strategy still sends an empty description, zero retries and both
// capacities, because the defaults are written too. The task group gets an `ebsConfiguration` and
// the core group does not; the master group and the cluster part are missing altogether. The whole
// record is compared, so a default that is added or dropped shows up here.
TEST_F(DornettaFields, MinimalCreateSendsTheFixedPartsAndTheDefaults) {
  EXPECT_EQ(created(minimal().dump()), json::parse(R"({
    "name": "emr", "description": "",
    "strategy": {"new": {"numberOfRetries": 0}},
    "compute": {"instanceGroups": {
      "coreGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"}},
      "taskGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"},
                    "ebsConfiguration": {"ebsOptimized": false}}}},
    "scaling": {}, "coreScaling": {}, "scheduling": {}})"));
}

// Zero and empty values are treated differently from part to part, and the rows pin that down. A
// threshold of 0 is left out of a scaling policy but sent in a termination statement. A timeout or
// a root volume size of 0 is left out, while a weight of 0 is sent. In a scheduled task the
// capacity is text, so "0" is sent as the number 0 and "" is left out.
TEST_F(DornettaFields, CreateSendsEachPartUnderItsConditions) {
  // A row gives its name, the members laid over the minimal configuration, a JSON pointer into the
  // created record and the value expected there; `std::nullopt` expects nothing at that place. For
  // zones the text is split at the colon: "us-east-1a:subnet-1" gives a name and a subnet,
  // ":subnet-4" only a subnet, and "a:b:c", with one colon too many, only the name "a".
  expectCreatedParts(minimal(), {
      // Strategies.
      {"NewWithLabelAndRetries", {{"release_label", "emr-6.9.0"}, {"retries", 2}}, "/strategy",
       R"({"new": {"releaseLabel": "emr-6.9.0", "numberOfRetries": 2}})"_json},
      {"NewIgnoresTheClusterId", {{"cluster_id", "j-1"}}, "/strategy", R"({"new": {"numberOfRetries": 0}})"_json},
      {"CloneWithoutRetries", {{"strategy", "clone"}, {"cluster_id", "j-1"}, {"release_label", "emr-6"}}, "/strategy",
       R"({"cloning": {"originClusterId": "j-1", "numberOfRetries": 0}})"_json},
      {"WrapWithoutClusterId", {{"strategy", "wrap"}, {"retries", 3}}, "/strategy", json::object()},
      {"Wrap", {{"strategy", "wrap"}, {"cluster_id", "j-2"}}, "/strategy",
       R"({"wrapping": {"sourceClusterId": "j-2"}})"_json},
      {"TimeoutZeroLeftOut", {{"provisioning_timeout", {{{"timeout", 0}, {"timeout_action", "terminate"}}}}},
       "/strategy/provisioningTimeout", R"({"timeoutAction": "terminate"})"_json},
      {"Timeout15", {{"provisioning_timeout", {{{"timeout", 15}, {"timeout_action", "terminate"}}}}},
       "/strategy/provisioningTimeout", R"({"timeout": 15, "timeoutAction": "terminate"})"_json},
      // Zones, files, compute settings.
      {"Zones", {{"availability_zones", {"us-east-1a:subnet-1", "us-east-1b", "us-east-1c:", ":subnet-4", "a:b:c"}}},
       "/compute/availabilityZones",
       R"([{"name": "us-east-1a", "subnetId": "subnet-1"}, {"name": "us-east-1b"}, {"name": "us-east-1c"},
           {"subnetId": "subnet-4"}, {"name": "a"}])"_json},
      {"File", {{"steps_file", {{{"bucket", "b"}, {"key", "s.json"}}}}}, "/compute/steps",
       R"({"file": {"bucket": "b", "key": "s.json"}})"_json},
      {"RootVolumeZeroLeftOut", {{"ebs_root_volume_size", 0}}, "/compute/ebsRootVolumeSize", std::nullopt},
      {"OnlyReplicaGroups", {{"additional_replica_security_groups", {"sg-1", ""}}}, "/compute",
       R"({"additionalSlaveSecurityGroups": ["sg-1"], "instanceGroups": {
            "coreGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"}},
            "taskGroup": {"capacity": {"minimum": 0, "maximum": 0, "target": 0, "unit": "instance"},
                          "ebsConfiguration": {"ebsOptimized": false}}}})"_json},
      {"ApplicationNameOnly", {{"applications", {{{"name", "Hadoop"}, {"version", ""}}}}}, "/compute/applications",
       R"([{"name": "Hadoop"}])"_json},
      {"WeightZero", {{"instance_weights", {{{"instance_type", "m5.xlarge"}, {"weighted_capacity", 0}}}}},
       "/compute/instanceWeights", R"([{"instanceType": "m5.xlarge", "weightedCapacity": 0}])"_json},
      {"Tags", {{"tags", {{{"key", "env"}, {"value", "prod"}}}}}, "/compute/tags",
       R"([{"tagKey": "env", "tagValue": "prod"}])"_json},
      // Instance groups.
      {"MasterLifecycleOnly", {{"master_lifecycle", "ON_DEMAND"}}, "/compute/instanceGroups/masterGroup",
       R"({"lifeCycle": "ON_DEMAND", "target": 1})"_json},
      {"NegativeCoreMinimumLeftOut", {{"core_min_size", -1}}, "/compute/instanceGroups/coreGroup/capacity",
       R"({"maximum": 0, "target": 0, "unit": "instance"})"_json},
      {"CoreDevices", {{"core_ebs_block_device", {{{"volume_type", "gp2"}, {"size_in_gb", 40}, {"iops", 0}}}}},
       "/compute/instanceGroups/coreGroup/ebsConfiguration",
       R"({"ebsBlockDeviceConfigs": [{"volumesPerInstance": 0,
            "volumeSpecification": {"volumeType": "gp2", "sizeInGB": 40}}]})"_json},
      {"CoreEBSOptimizedFalse", {{"core_ebs_optimized", false}}, "/compute/instanceGroups/coreGroup/ebsConfiguration",
       R"({"ebsOptimized": false})"_json},
      {"TaskTypesInOrder", {{"task_instance_types", {"m5.xlarge", "c5.xlarge"}}},
       "/compute/instanceGroups/taskGroup/instanceTypes", R"(["m5.xlarge", "c5.xlarge"])"_json},
      // Cluster settings.
      {"NoClusterSettings", json::object(), "/cluster", std::nullopt},
      {"TerminationProtectedFalse", {{"termination_protected", false}, {"log_uri", ""}}, "/cluster",
       R"({"terminationProtected": false})"_json},
      {"VisibleToAllUsersNeverSent", {{"visible_to_all_users", true}}, "/cluster", std::nullopt},
      // Policies, tasks, termination policies.
      {"PolicyWithoutAction",
       {{"task_scaling_up_policy",
         {{{"policy_name", "up"}, {"namespace", "AWS/EMR"}, {"metric_name", "m"}, {"unit", "percent"},
           {"threshold", 0}, {"cooldown", 0}, {"dimensions", {{"a", "1"}}}}}}},
       "/scaling",
       R"({"up": [{"policyName": "up", "namespace": "AWS/EMR", "metricName": "m", "unit": "percent",
                   "dimensions": [{"name": "a", "value": "1"}]}]})"_json},
      {"PolicyWithAction",
       {{"core_scaling_down_policy",
         {{{"policy_name", "d"}, {"namespace", "AWS/EMR"}, {"metric_name", "m"}, {"unit", "u"}, {"threshold", 2.5},
           {"action_type", "adjustment"}, {"adjustment", "1"}, {"maximum", ""}, {"target", "3"}}}}},
       "/coreScaling",
       R"({"down": [{"policyName": "d", "namespace": "AWS/EMR", "metricName": "m", "unit": "u", "threshold": 2.5,
                     "action": {"type": "adjustment", "adjustment": "1", "target": "3"}}]})"_json},
      {"PolicyWithoutNamespace",
       {{"core_scaling_down_policy",
         {{{"policy_name", "d"}, {"namespace", ""}, {"metric_name", "m"}, {"unit", "u"}, {"threshold", 1}}}}},
       "/coreScaling", R"({"down": []})"_json},
      {"Tasks",
       {{"scheduled_task",
         {{{"task_type", "setCapacity"}, {"instance_group_type", "task"}, {"cron", "0 1 * * *"},
           {"desired_capacity", "0"}, {"max_capacity", ""}}}}},
       "/scheduling",
       R"({"tasks": [{"isEnabled": true, "taskType": "setCapacity", "instanceGroupType": "task",
                      "cronExpression": "0 1 * * *", "targetCapacity": 0}]})"_json},
      {"StatementDefaults",
       {{"termination_policies",
         {{{"statements", {{{"namespace", "AWS/EMR"}, {"metric_name", "Idle"}, {"threshold", 0}}}}}}}},
       "/terminationPolicies",
       R"([{"statements": [{"namespace": "AWS/EMR", "metricName": "Idle", "threshold": 0, "statistic": "sum",
                            "unit": "count", "period": 300, "evaluationPeriods": 1, "operator": "gte"}]}])"_json},
  });
}

// The first two configurations are refused by the create itself, with an error in place of a
// record. The third is already refused by the validation of the schema.
TEST_F(DornettaFields, BadConfigurationsFailBeforeAnythingIsBuilt) {
  // Capacities of a scheduled task are configured as text and sent as numbers. "three" cannot be
  // converted, and the error quotes it so that the user can find it.
  auto config = WithMembers(
      minimal(), {{"scheduled_task", {{{"task_type", "t"}, {"instance_group_type", "task"}, {"cron", "c"},
                                       {"max_capacity", "three"}}}}});
  EXPECT_THAT(createError(config.dump()), HasSubstr("\"three\""));
  // Checked again here for values that were unknown at plan time.
  config = WithMembers(minimal(), {{"core_scaling_up_policy",
                                    {{{"policy_name", "up"}, {"namespace", "AWS/EMR"}, {"metric_name", "m"},
                                      {"unit", "percent"}, {"threshold", 1}, {"minimum", "1"}}}}});
  // Without an action type no action is sent, so the configured minimum would be lost without a
  // word. The error names both the attribute and the two ways out.
  EXPECT_EQ(createError(config.dump()),
            "core_scaling_up_policy: minimum set without action_type: a scaling action is sent only with its "
            "action_type; set action_type or remove minimum");
  config = WithMembers(minimal(), {{"tags", {{{"key", "env"}}}}});
  // If the validation itself fails, `value_or` turns that into an empty list, and the matcher
  // reports a mismatch instead of the test reading a result that is not there.
  EXPECT_THAT(schema::TestValidateConfig(resource_, config.dump()).value_or(std::vector<std::string>{}),
              ElementsAre(HasSubstr("value")));
}

// The strategy has to be one of three names, and the timeout has a lower bound with one exception,
// zero.
TEST_F(DornettaFields, ValidationOfStrategyAndTimeout) {
  // Gives the messages of the validation. The empty list returned when the validation cannot run
  // would satisfy a check for no errors, so the expectation inside is what makes such a run fail.
  auto errors = [&](json const& config) {
    auto got = schema::TestValidateConfig(resource_, config.dump());
    EXPECT_TRUE(got) << got.error().message();
    return got ? *got : std::vector<std::string>{};
  };
  // The names are compared with their case: "New" is refused although "new" is valid.
  EXPECT_THAT(errors(WithMembers(minimal(), {{"strategy", "New"}})),
              ElementsAre(HasSubstr("\"strategy\" must be one of: new, wrap, clone. Got: New")));
  auto timeout = [&](int v) {
    return WithMembers(minimal(), {{"provisioning_timeout", {{{"timeout", v}, {"timeout_action", "terminate"}}}}});
  };
  // 14 is just under the bound. The message must give the full path of the nested attribute, with
  // the index of the block, as well as the bound.
  EXPECT_THAT(errors(timeout(14)), ElementsAre(AllOf(HasSubstr("provisioning_timeout.0.timeout"), HasSubstr("15"))));
  // Zero passes although it is below 15: it stands for no timeout, and the create leaves it out of
  // the record.
  EXPECT_THAT(errors(timeout(0)), IsEmpty());
  // The bound itself is allowed.
  EXPECT_THAT(errors(timeout(15)), IsEmpty());
}

// An update sends the changed attributes beside a few empty parts. A removal has to be sent as an
// explicit value, since a member that is left out means no change.
TEST_F(DornettaFields, UpdateSendsOnlyWhatChangedAndNullsForRemovals) {
  // What an update sends even when nothing changed. Of the instance groups only the task group is
  // among these parts; the core and master groups appear once one of their attributes changes.
  json const fixedParts = R"({"strategy": {}, "compute": {"instanceGroups": {"taskGroup": {}}},
                              "scaling": {}, "coreScaling": {}, "scheduling": {}})"_json;
  // Merges a row's members into the fixed parts, so a row names only what its change adds. Nulls
  // are kept, because they are part of what is expected.
  auto with = [&](json const& members) { return LayOver(fixedParts, members); };
  json const policy = {{"policy_name", "up"}, {"namespace", "AWS/EMR"}, {"metric_name", "m"}, {"unit", "u"},
                       {"threshold", 1}};
  // The one device stored for both the core and the task group; the row DevicesEmptied removes it
  // from both at once.
  json const device = {{"volume_type", "gp2"}, {"size_in_gb", 40}};
  // As the state holds them, defaults included.
  json const task = {{"is_enabled", true}, {"task_type", "t"}, {"instance_group_type", "task"}, {"cron", "c"}};
  // The statistic, unit, period, evaluation periods and operator are the values a create fills in
  // when the configuration leaves them out.
  json const statement = {{"statements",
                           {{{"namespace", "AWS/EMR"}, {"metric_name", "Idle"}, {"threshold", 1}, {"statistic", "sum"},
                             {"unit", "count"}, {"period", 300}, {"evaluation_periods", 1}, {"operator", "gte"}}}}};
  // A removal is a change only if the state holds a value, so each attribute that a row below
  // removes or switches off is given one here.
  json const state = WithMembers(
      stored(), {{"description", "d"},
                 {"task_scaling_up_policy", {policy}},
                 {"scheduled_task", {task}},
                 {"termination_policies", {statement}},
                 {"provisioning_timeout", {{{"timeout", 20}, {"timeout_action", "terminate"}}}},
                 {"core_ebs_optimized", true},
                 {"task_ebs_optimized", true},
                 {"master_ebs_optimized", true},
                 {"core_ebs_block_device", {device}},
                 {"task_ebs_block_device", {device}},
                 {"instance_weights", {{{"instance_type", "m5.xlarge"}, {"weighted_capacity", 1}}}}});
  // The configuration starts out equal to the state, so a row differs from the state only in the
  // members it names. The id belongs to the state and is not configured, hence the erase.
  json config = state;
  config.erase("id");
  // Null stands for an attribute that is no longer configured.
  auto change = [&](json const& members) { return WithMembers(config, members).dump(); };
  // A row gives its name, the configuration, whether the update reports a change, and the whole
  // record. The two can differ: `expose_cluster_id` reports a change but adds nothing to the
  // record. A removal has three forms: null for policies, tasks, termination policies and the
  // timeout; an empty list for devices and weights; the empty text for the description. A changed
  // timeout action sends its whole block, so the unchanged 20 goes along, whereas a changed
  // desired capacity sends only `target`.
  expectUpdates(state.dump(), {
      {"Nothing", config.dump(), false, fixedParts},
      {"ExposeClusterIdAlone", change({{"expose_cluster_id", true}}), true, fixedParts},
      {"VisibleToAllUsersAlone", change({{"visible_to_all_users", true}}), false, fixedParts},
      {"NameAndDescription", change({{"name", "emr-2"}, {"description", nullptr}}), true,
       with({{"name", "emr-2"}, {"description", ""}})},
      {"PolicyRemoved", change({{"task_scaling_up_policy", nullptr}}), true, with({{"scaling", {{"up", nullptr}}}})},
      {"TasksRemoved", change({{"scheduled_task", nullptr}}), true, with({{"scheduling", {{"tasks", nullptr}}}})},
      {"TerminationPoliciesRemoved", change({{"termination_policies", nullptr}}), true,
       with({{"terminationPolicies", nullptr}})},
      {"TimeoutRemoved", change({{"provisioning_timeout", nullptr}}), true,
       with({{"strategy", {{"provisioningTimeout", nullptr}}}})},
      {"TimeoutActionChanged", change({{"provisioning_timeout", {{{"timeout", 20}, {"timeout_action", "keep"}}}}}),
       true, with({{"strategy", {{"provisioningTimeout", {{"timeout", 20}, {"timeoutAction", "keep"}}}}}})},
      {"CoreDesiredCapacity", change({{"core_desired_capacity", 2}}), true,
       with({{"compute", {{"instanceGroups", {{"coreGroup", {{"capacity", {{"target", 2}}}}}}}}}})},
      {"EBSOptimizedToFalse",
       change({{"core_ebs_optimized", false}, {"task_ebs_optimized", false}, {"master_ebs_optimized", false}}), true,
       with({{"compute",
              {{"instanceGroups",
                {{"coreGroup", {{"ebsConfiguration", {{"ebsOptimized", false}}}}},
                 {"masterGroup", {{"ebsConfiguration", {{"ebsOptimized", false}}}}},
                 {"taskGroup", {{"ebsConfiguration", {{"ebsOptimized", false}}}}}}}}}})},
      {"DevicesEmptied", change({{"core_ebs_block_device", nullptr}, {"task_ebs_block_device", nullptr}}), true,
       with({{"compute",
              {{"instanceGroups",
                {{"coreGroup", {{"ebsConfiguration", {{"ebsBlockDeviceConfigs", json::array()}}}}},
                 {"taskGroup", {{"ebsConfiguration", {{"ebsBlockDeviceConfigs", json::array()}}}}}}}}}})},
      {"WeightsEmptied", change({{"instance_weights", nullptr}}), true,
       with({{"compute", {{"instanceWeights", json::array()}}}})},
      {"WeightChanged", change({{"instance_weights", {{{"instance_type", "m5.xlarge"}, {"weighted_capacity", 2}}}}}),
       true, with({{"compute", {{"instanceWeights", {{{"instanceType", "m5.xlarge"}, {"weightedCapacity", 2}}}}}}})},
      {"TerminationProtected", change({{"termination_protected", true}}), true,
       with({{"cluster", {{"terminationProtected", true}}}})},
  });
}

// Each attribute is changed alone against the same state, so the error can only come from the
// attribute under test. The error must appear even though the attribute itself is known and its
// new value is valid.
TEST_F(DornettaFields, EveryImmutableAttributeFailsTheUpdateWithItsName) {
  // The attributes the service never reports back count as changed only
  // from a stored value: the state holds one.
  json const state = WithMembers(stored(), {{"retries", 1},
                                            {"release_label", "emr-6"},
                                            {"availability_zones", {"us-east-1b"}},
                                            {"additional_primary_security_groups", {"sg-0"}},
                                            {"additional_replica_security_groups", {"sg-0"}},
                                            {"applications", {{{"name", "Spark"}}}},
                                            {"core_instance_types", {"m5.large"}},
                                            {"task_lifecycle", "ON_DEMAND"},
                                            {"task_instance_types", {"m5.large"}}});
  // As in the update test above, the configuration is the state without its id, and a case
  // replaces or adds one member.
  json config = state;
  config.erase("id");
  struct Case {
    std::string attribute;
    json value;
  };
  // Each value differs from the state: `retries` goes from 1 to 2, `release_label` from "emr-6" to
  // "emr-7", while `region` goes from nothing to a value. A value equal to the stored one would be
  // no change and raise no error. The master's devices are in this list, whereas those of the core
  // and task groups can be updated.
  std::vector<Case> const cases = {
      {"strategy", "clone"},
      {"release_label", "emr-7"},
      {"retries", 2},
      {"region", "us-west-2"},
      {"availability_zones", {"us-east-1a"}},
      {"tags", {{{"key", "k"}, {"value", "v"}}}},
      {"configurations_file", {{{"bucket", "b"}, {"key", "k"}}}},
      {"bootstrap_actions_file", {{{"bucket", "b"}, {"key", "k"}}}},
      {"steps_file", {{{"bucket", "b"}, {"key", "k"}}}},
      {"ebs_root_volume_size", 10},
      {"managed_primary_security_group", "sg"},
      {"managed_replica_security_group", "sg"},
      {"service_access_security_group", "sg"},
      {"custom_ami_id", "ami"},
      {"repo_upgrade_on_boot", "NONE"},
      {"ec2_key_name", "k"},
      {"additional_primary_security_groups", {"sg"}},
      {"additional_replica_security_groups", {"sg"}},
      {"applications", {{{"name", "Hadoop"}}}},
      {"log_uri", "s3://l"},
      {"additional_info", "i"},
      {"job_flow_role", "r"},
      {"security_config", "c"},
      {"service_role", "r"},
      {"keep_job_flow_alive", true},
      {"core_lifecycle", "SPOT"},
      {"core_instance_types", {"m5.xlarge"}},
      {"master_lifecycle", "SPOT"},
      {"master_instance_types", {"m5.xlarge"}},
      {"master_ebs_block_device", {{{"volume_type", "gp2"}, {"size_in_gb", 1}}}},
      {"task_lifecycle", "SPOT"},
      {"task_instance_types", {"m5.xlarge"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.attribute);
    // The whole message is compared, so it must name the attribute as the configuration spells it.
    EXPECT_EQ(updateError(state.dump(), WithMembers(config, {{c.attribute, c.value}}).dump()),
              "field [" + c.attribute + "] is immutable, cannot be changed post creation");
  }
}

// The callbacks that fill one part of the record make what is missing and
// replace nothing, so every order gives the same record.
TEST_F(DornettaFields, SharedPartsComeOutTheSameInEveryOrder) {
  struct Case {
    std::string name;
    // The callbacks to run; other fields of the resource take no part, so the record holds only
    // what these write.
    std::vector<std::string> fields;
    json config;
    json state;  // null: a create
  };
  json const device = {{"volume_type", "gp2"}, {"size_in_gb", 40}};
  // The rows choose fields that meet in one part of the record. In CoreGroupUpdate the devices are
  // removed while `core_ebs_optimized` goes from true to false, and both belong to the same
  // `ebsConfiguration`. Some listed fields are not configured, such as `release_label` in
  // CloneStrategy: their callbacks run too and must not disturb what the others wrote.
  std::vector<Case> const cases = {
      {"CloneStrategy", {"retries", "cluster_id", "release_label", "provisioning_timeout"},
       WithMembers(minimal(), {{"strategy", "clone"}, {"cluster_id", "j-1"}, {"retries", 2},
                               {"provisioning_timeout", {{{"timeout", 30}, {"timeout_action", "t"}}}}}),
       nullptr},
      {"NewStrategy", {"retries", "release_label"}, WithMembers(minimal(), {{"release_label", "emr-6"}}), nullptr},
      {"CoreGroup",
       {"core_min_size", "core_max_size", "core_desired_capacity", "core_unit", "core_lifecycle", "core_instance_types",
        "core_ebs_optimized", "core_ebs_block_device"},
       WithMembers(minimal(), {{"core_max_size", 3}, {"core_lifecycle", "SPOT"}, {"core_instance_types", {"m5"}},
                               {"core_ebs_optimized", true}, {"core_ebs_block_device", {device}}}),
       nullptr},
      {"MasterGroup", {"master_lifecycle", "master_instance_types", "master_ebs_optimized", "master_ebs_block_device"},
       WithMembers(minimal(), {{"master_lifecycle", "SPOT"}, {"master_ebs_optimized", false},
                               {"master_ebs_block_device", {device}}}),
       nullptr},
      {"TaskGroupUpdate", {"task_ebs_block_device", "task_ebs_optimized", "task_max_size"},
       WithMembers(minimal(), {{"task_ebs_optimized", true}, {"task_max_size", 4}}),
       WithMembers(stored(), {{"task_ebs_block_device", {device}}})},
      {"CoreGroupUpdate", {"core_ebs_block_device", "core_ebs_optimized", "core_min_size"},
       WithMembers(minimal(), {{"core_ebs_optimized", false}, {"core_min_size", 1}}),
       WithMembers(stored(), {{"core_ebs_block_device", {device}}, {"core_ebs_optimized", true}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Every field first and every field last: each rotation of the list,
    // forwards and backwards.
    std::optional<json> first;
    // The second pass starts from the reversed list. Together the passes run twice as many orders
    // as there are fields: sixteen for the eight fields of CoreGroup.
    for (bool backwards : {false, true}) {
      // A fresh copy, since the rotations and the reversal below change it in place.
      std::vector<std::string> order = c.fields;
      if (backwards) std::reverse(order.begin(), order.end());
      for (size_t i = 0; i < order.size(); ++i) {
        // Rotates before the run, so a, b, c is run as b c a, then c a b, then a b c. After as
        // many steps as there are fields the list is back where it began.
        std::rotate(order.begin(), order.begin() + 1, order.end());
        // A new wrapper for each order; in a reused one the parts made by the previous order would
        // still be there and hide a difference.
        auto wrapper = commons::NewDornettaAWSWrapper();
        // An empty state text makes it a create, any other an update from that state.
        runInOrder(wrapper, order, c.config.dump(), c.state.is_null() ? std::string() : c.state.dump());
        json got = wire(wrapper.GetDornettaAWS());
        // The record of the first order is the measure for all later ones; no expected record is
        // written down here.
        if (!first) first = got;
        // Stops at the first order that gives a different record and prints it, so that the
        // failing sequence can be run again by hand.
        ASSERT_EQ(got, *first) << ::testing::PrintToString(order);
      }
    }
  }
}

// ---- reads ------------------------------------------------------------------------

TEST_F(DornettaFields, ReadStoresWhatTheServiceReports) {
  // The stored state has a cluster id and a core lifecycle that the answer does not mention, and
  // the answer leaves out many other members. This shows for each attribute whether a silent
  // service clears the stored value or leaves it alone.
  auto state = readBack(WithMembers(stored(), {{"cluster_id", "j-kept"}, {"core_lifecycle", "SPOT"}}).dump(),
                        answer(R"({"id": "dor-1", "name": "emr", "description": "d", "region": "us-east-1",
                                   "strategy": {"new": {"numberOfRetries": 0},
                                                "provisioningTimeout": {"timeout": 20}},
                                   "compute": {"ebsRootVolumeSize": 30, "customAmiId": "ami-1",
                                               "tags": [{"tagKey": "a-", "tagValue": "b"},
                                                        {"tagKey": "a", "tagValue": "-b"}],
                                               "bootstrapActions": {"file": {"bucket": "b"}}},
                                   "cluster": {"logUri": "s3://l", "terminationProtected": false},
                                   "scaling": {"up": [{"policyName": "up", "namespace": "AWS/EMR",
                                                       "threshold": 70, "period": 300, "evaluationPeriods": 2,
                                                       "operator": "gte"}]},
                                   "scheduling": {"tasks": [{"isEnabled": true, "taskType": "t",
                                                             "minCapacity": 1}]},
                                   "terminationPolicies": [{"statements": [{"namespace": "n", "threshold": 1}]}]})"_json));
  // A scaler of a new cluster names no cluster: the stored id stays.
  EXPECT_EQ(state["cluster_id"], "j-kept");
  EXPECT_EQ(state["description"], "d");
  EXPECT_EQ(state["region"], "us-east-1");
  // The block is built from the timeout alone; the action the service did not report is stored as
  // the empty text.
  EXPECT_EQ(state["provisioning_timeout"], R"([{"timeout": 20, "timeout_action": ""}])"_json);
  EXPECT_EQ(state["ebs_root_volume_size"], 30);
  EXPECT_EQ(state["custom_ami_id"], "ami-1");
  // Here a missing value is stored as the empty text, unlike the cluster id above, which is kept.
  EXPECT_EQ(state["ec2_key_name"], "");
  // Two tags, however alike their texts.
  EXPECT_EQ(state["tags"].size(), 2u);
  EXPECT_EQ(state["bootstrap_actions_file"], R"([{"bucket": "b", "key": ""}])"_json);
  EXPECT_EQ(state["log_uri"], "s3://l");
  EXPECT_EQ(state["termination_protected"], false);
  // The answer has a cluster part without this flag, and the read stores false for it.
  EXPECT_EQ(state["keep_job_flow_alive"], false);
  // Without an action the threshold and its companions are still read.
  ASSERT_EQ(state["task_scaling_up_policy"].size(), 1u);
  // The service reported a policy without an action, so the fields of the action are empty while
  // those of the policy itself are filled.
  auto const& policy = state["task_scaling_up_policy"][0];
  // The answer holds the integer 70; the attribute is a floating point number.
  EXPECT_EQ(policy["threshold"], 70.0);
  EXPECT_EQ(policy["period"], 300);
  EXPECT_EQ(policy["evaluation_periods"], 2);
  EXPECT_EQ(policy["operator"], "gte");
  EXPECT_EQ(policy["action_type"], "");
  // Capacities are stored as text. The reported 1 becomes "1" and the two that were not reported
  // become "", which keeps an unset capacity apart from a capacity of "0".
  EXPECT_EQ(state["scheduled_task"], R"([{"is_enabled": true, "task_type": "t", "instance_group_type": "",
                                          "cron": "", "min_capacity": "1", "desired_capacity": "",
                                          "max_capacity": ""}])"_json);
  EXPECT_EQ(state["termination_policies"][0]["statements"][0]["threshold"], 1.0);
  // Without instance groups: sizes 0, the master's lifecycle empty, the
  // core's as stored.
  EXPECT_EQ(state["core_min_size"], 0);
  EXPECT_EQ(state["master_lifecycle"], "");
  // The core lifecycle is the exception: it is not cleared, so a service that does not report it
  // causes no difference against the configuration.
  EXPECT_EQ(state["core_lifecycle"], "SPOT");
  // The devices are stored as an empty list, not as null.
  EXPECT_EQ(state["core_ebs_block_device"], json::array());
}

// The cluster id can come from two places in the record, and cloning is looked at first.
TEST_F(DornettaFields, ReadTakesTheClonedClusterOverTheWrappedOne) {
  // Both strategies are present in this answer, so the result depends on the precedence and not on
  // which one happens to be there.
  auto state = readBack(stored().dump(),
                        answer(R"({"strategy": {"cloning": {"originClusterId": "j-1"},
                                                "wrapping": {"sourceClusterId": "j-2"}}})"_json));
  EXPECT_EQ(state["cluster_id"], "j-1");
  // With no cloning part the id of the wrapped cluster is taken.
  state = readBack(stored().dump(), answer(R"({"strategy": {"wrapping": {"sourceClusterId": "j-2"}}})"_json));
  EXPECT_EQ(state["cluster_id"], "j-2");
}

// A missing list and an empty list mean different things: the first says nothing about the tags,
// the second says that there are none.
TEST_F(DornettaFields, ReadWithoutTagsKeepsThemAndAnEmptyListClearsThem) {
  json const tagged = WithMembers(stored(), {{"tags", {{{"key", "env"}, {"value", "prod"}}}}});
  // The compute part is there but has no tags member, so the one stored tag stays.
  EXPECT_EQ(readBack(tagged.dump(), answer(R"({"compute": {}})"_json))["tags"].size(), 1u);
  // The list is present and empty, so the stored tag is removed.
  EXPECT_EQ(readBack(tagged.dump(), answer(R"({"compute": {"tags": []}})"_json))["tags"].size(), 0u);
}

// After an import the state holds only the id: the read fills what the
// configuration cannot do without, from the record or by default.
TEST_F(DornettaFields, ReadAfterImportFillsStrategyUnitsAndFlags) {
  struct Case {
    std::string name;
    // The service's answer; the state before the read holds nothing but the id.
    json record;
    // The attributes to compare, not the whole state. Null means that the state holds no value for
    // that attribute.
    json want;
  };
  // Clone carries both a cloning and a new part, and cloning decides the strategy. Its core unit
  // "weight" comes from the record, while the task unit, which is not reported, falls back to
  // "instance". NoStrategy gives null, since there is nothing in the record to derive a strategy
  // from, yet the units and flags still get their defaults.
  std::vector<Case> const cases = {
      {"Clone", R"({"strategy": {"cloning": {"originClusterId": "j-1"}, "new": {}},
                    "compute": {"instanceGroups": {"coreGroup": {"capacity": {"unit": "weight"}},
                                                   "taskGroup": {"ebsConfiguration": {"ebsOptimized": true}}}}})"_json,
       R"({"strategy": "clone", "core_unit": "weight", "task_unit": "instance", "task_ebs_optimized": true,
           "expose_cluster_id": false, "cluster_id": "j-1"})"_json},
      {"Wrap", R"({"strategy": {"wrapping": {"sourceClusterId": "j-2"}}})"_json,
       R"({"strategy": "wrap", "core_unit": "instance", "task_unit": "instance", "task_ebs_optimized": false,
           "expose_cluster_id": false, "cluster_id": "j-2"})"_json},
      {"New", R"({"strategy": {"new": {"numberOfRetries": 0}}})"_json,
       R"({"strategy": "new", "core_unit": "instance", "task_unit": "instance", "task_ebs_optimized": false,
           "expose_cluster_id": false, "cluster_id": null})"_json},
      {"NoStrategy", R"({})"_json,
       R"({"strategy": null, "core_unit": "instance", "task_unit": "instance", "task_ebs_optimized": false,
           "expose_cluster_id": false, "cluster_id": null})"_json},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = readBack(R"({"id": "dor-1"})", answer(c.record));
    // Looking up a key that the state lacks gives null, so an absent attribute matches a null in
    // the expected values. Keys that are not listed are not checked.
    for (auto const& [key, value] : c.want.items()) EXPECT_EQ(state[key], value) << key;
  }
  // A stored value is not overwritten.
  auto state = readBack(WithMembers(stored(), {{"task_ebs_optimized", true}, {"strategy", "new"}}).dump(),
                        answer(R"({"strategy": {"cloning": {}}})"_json));
  // The answer does not report the flag; the default false would be filled in after an import, but
  // here the stored true stays.
  EXPECT_EQ(state["task_ebs_optimized"], true);
  // The record speaks of cloning and the state says "new": the strategy is derived from the record
  // only when the state has none.
  EXPECT_EQ(state["strategy"], "new");
}

}  // namespace
}  // namespace tarvenix::plugin::testing
