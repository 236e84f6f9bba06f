// The fields of `tarvenix_vandrell_aws_beanstalk` (its scheduled tasks
// included) through its adapter: the group a create makes over the imported
// one, the partial records of updates, the maintenance step, and what a read
// writes back.
#include "plugin/vandrell_aws_beanstalk/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/unmarshal.h"
#include "plugin/commons/common_vandrell_aws_beanstalk.h"
#include "plugin/vandrell_aws_beanstalk_scheduled_task/fields.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::vandrell_aws_beanstalk {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::VandrellAWSBeanstalkWrapper;
using json = nlohmann::json;

// Both Setup calls fill one map, because the `scheduled_task` block is registered by a package of
// its own. An adapter built without the first call does not know `maintenance`;
// MaintenanceStateIsTheConfiguredStep builds one like that on purpose.
void setupBeanstalk(commons::FieldsMap<VandrellAWSBeanstalkWrapper>& fields) {
  vandrell_aws_beanstalk::Setup(fields);
  vandrell_aws_beanstalk_scheduled_task::Setup(fields);
}

// The configuration's required attributes, with more attributes merged in.
std::string config(json const& more = json::object()) {
  // Braced pairs of a name and a value become object members here, while `{"m5.large"}` becomes an
  // array of one string, which is the form a list attribute needs.
  json c = {{"name", "web"},          {"region", "us-west-2"}, {"product", "Linux/UNIX"},
            {"min_size", 1},          {"max_size", 4},         {"desired_capacity", 2},
            {"instance_types_spot", {"m5.large"}}, {"beanstalk_environment_id", "e-1"}};
  // merge_patch merges objects member by member, replaces arrays whole and treats null as "remove
  // this key". So `config({{"maintenance", nullptr}})` gives a configuration without
  // `maintenance`, not one that holds null.
  c.merge_patch(more);
  return c.dump();
}

// What every create writes of the required attributes.
json const kRequiredSent = json::parse(R"({"name": "web", "region": "us-west-2",
  "capacity": {"minimum": 1, "maximum": 4, "target": 2},
  "compute": {"product": "Linux/UNIX", "instanceTypes": {"spot": ["m5.large"]}}})");

// The base supplies `resource_`, `adapter_`, `meta_`, `wire` and `expectUpdates`. What is added
// here is the create path, which differs from an update in starting from a group that already has
// content.
class BeanstalkFields
    : public testing::FieldsFixture<VandrellAWSBeanstalkWrapper, commons::VandrellAWSBeanstalkTerraformResource> {
 protected:
  BeanstalkFields() : FieldsFixture(&setupBeanstalk, &commons::NewVandrellAWSBeanstalkResource) {}

  // Runs the adapter's create over an imported group given as JSON. A parse failure of either
  // input and a refusal by the adapter come back through the same Result, so callers can assert on
  // the message. The group is moved into OnCreate and is spent afterwards.
  Result<aws::Group> create(json const& imported, std::string const& configJSON) {
    auto group = apiclient::jsonutil::Unmarshal<aws::Group>(imported);
    if (!group) return std::move(group).error();
    auto d = schema::TestResourceDataFromJSON(resource_, configJSON);
    if (!d) return std::move(d).error();
    return adapter_.OnCreate(std::move(*group), *d, meta_);
  }
};

// The group sent is the imported one completed and overlaid: what the
// callbacks do not write keeps its imported value.
TEST_F(BeanstalkFields, CreateOverlaysTheImportedGroup) {
  struct Case {
    std::string name;
    json imported;
    json more;  // configuration beyond the required attributes
    json want;  // merged over kRequiredSent
  };
  // In ImportedPartsStay the sizes 0/9/3 become the configured 1/4/2 while `unit` survives next to
  // them, and the two imported spot types give way to the one configured while `ondemand` stays. A
  // size of -1 counts as not given, so the imported target 3 remains, but 0 is a real value and is
  // written. A configured task or platform update replaces its imported counterpart whole: the
  // imported `updateLevel` of "patch" ends as an empty string.
  std::vector<Case> const cases = {
      {"BareImportGainsEmptyScheduling", json::object(), json::object(), json::parse(R"({"scheduling": {}})")},
      {"ImportedPartsStay",
       json::parse(R"({"name": "env-group", "region": "us-west-2", "description": "from eb",
         "capacity": {"minimum": 0, "maximum": 9, "target": 3, "unit": "instance"},
         "compute": {"instanceTypes": {"ondemand": "m5.xlarge", "spot": ["c5.large", "c5.xlarge"]},
                     "subnetIds": ["subnet-1"]},
         "strategy": {"risk": 100}, "thirdPartiesIntegration": {"elasticBeanstalk": {"environmentId": "e-1"}},
         "scheduling": {"tasks": [{"taskType": "scale", "cronExpression": "0 1 * * *", "isEnabled": true}]}})"),
       json::object(),
       json::parse(R"({"description": "from eb",
         "capacity": {"unit": "instance"},
         "compute": {"instanceTypes": {"ondemand": "m5.xlarge"}, "subnetIds": ["subnet-1"]},
         "strategy": {"risk": 100}, "thirdPartiesIntegration": {"elasticBeanstalk": {"environmentId": "e-1"}},
         "scheduling": {"tasks": [{"taskType": "scale", "cronExpression": "0 1 * * *", "isEnabled": true}]}})")},
      {"ConfiguredTaskReplacesImportedOnes",
       json::parse(R"({"scheduling": {"tasks": [{"taskType": "scale"}, {"taskType": "roll"}]}})"),
       json::parse(R"({"scheduled_task": [{"task_type": "backup_ami", "cron_expression": "0 2 * * *"}]})"),
       json::parse(R"({"scheduling": {"tasks": [{"taskType": "backup_ami", "cronExpression": "0 2 * * *",
                                                "isEnabled": true}]}})")},
      {"NegativeSizeKeepsTheImportedOne", json::parse(R"({"capacity": {"target": 3}})"),
       json::parse(R"({"desired_capacity": -1, "min_size": 0})"),
       json::parse(R"({"capacity": {"minimum": 0, "target": 3}, "scheduling": {}})")},
      {"DeploymentPreferencesAlwaysSendTheirNumbersAndAStrategy", json::object(),
       json::parse(R"({"deployment_preferences": [{"automatic_roll": true}]})"),
       json::parse(R"({"scheduling": {}, "thirdPartiesIntegration": {"elasticBeanstalk": {"deploymentPreferences":
         {"automaticRoll": true, "batchSizePercentage": 0, "gracePeriod": 0, "strategy": {}}}}})")},
      {"OnlyTheFirstStrategyCounts", json::object(),
       json::parse(R"({"deployment_preferences": [{"batch_size_percentage": 20, "strategy": [
         {"action": "REPLACE_SERVER", "should_drain_instances": true}, {"action": "RESTART_SERVER"}]}]})"),
       json::parse(R"({"scheduling": {}, "thirdPartiesIntegration": {"elasticBeanstalk": {"deploymentPreferences":
         {"automaticRoll": false, "batchSizePercentage": 20, "gracePeriod": 0,
          "strategy": {"action": "REPLACE_SERVER", "shouldDrainInstances": true}}}}})")},
      {"EmptyManagedActions", json::object(), json::parse(R"({"managed_actions": [{}]})"),
       json::parse(R"({"scheduling": {}, "thirdPartiesIntegration": {"elasticBeanstalk": {"managedActions": {}}}})")},
      {"ManagedActionsKeepTheImportedIntegration",
       json::parse(R"({"thirdPartiesIntegration": {"elasticBeanstalk": {"environmentId": "e-1",
         "managedActions": {"platformUpdate": {"updateLevel": "patch"}}}}})"),
       json::parse(R"({"managed_actions": [{"platform_update": [{"perform_at": "timeWindow",
                                                                 "time_window": "Mon:23:50-Tue:00:20"}]}]})"),
       json::parse(R"({"scheduling": {}, "thirdPartiesIntegration": {"elasticBeanstalk": {"environmentId": "e-1",
         "managedActions": {"platformUpdate": {"performAt": "timeWindow", "timeWindow": "Mon:23:50-Tue:00:20",
                                               "updateLevel": ""}}}}})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto group = create(c.imported, config(c.more));
    ASSERT_TRUE(group) << group.error().message();
    // The expected record is built in three layers, and a later one wins: the import, what the
    // required attributes write, then what the case adds.
    json want = c.imported;
    want.merge_patch(kRequiredSent);
    // The case is merged last because it may take back a required value:
    // NegativeSizeKeepsTheImportedOne turns the target from 2 back to 3. An empty object in the
    // patch creates a missing member but leaves an existing object as it is, so `"scheduling": {}`
    // would not erase tasks.
    want.merge_patch(c.want);
    // The whole record is compared, so a member that the create should not have written fails the
    // case too.
    EXPECT_EQ(wire(*group), want);
  }
}

// Both blocks write into the one Beanstalk integration: whichever runs first
// makes it, and the outcome is the same.
TEST_F(BeanstalkFields, ManagedActionsAndDeploymentPreferencesInEitherOrder) {
  // Each block sets a single nested attribute. Its unset siblings are still expected in the
  // record, as empty strings, zeros, false and an empty strategy.
  auto d = schema::TestResourceDataFromJSON(resource_, config(json::parse(R"({
    "managed_actions": [{"platform_update": [{"update_level": "minor"}]}],
    "deployment_preferences": [{"grace_period": 600}]})")));
  ASSERT_TRUE(d) << d.error().message();
  auto const want = json::parse(R"({"elasticBeanstalk": {
    "managedActions": {"platformUpdate": {"performAt": "", "timeWindow": "", "updateLevel": "minor"}},
    "deploymentPreferences": {"automaticRoll": false, "batchSizePercentage": 0, "gracePeriod": 600,
                              "strategy": {}}}})");
  // The callbacks are called one by one instead of through OnCreate, so that the test decides
  // their order.
  for (auto const& order : std::vector<std::vector<std::string>>{{"managed_actions", "deployment_preferences"},
                                                                 {"deployment_preferences", "managed_actions"}}) {
    SCOPED_TRACE(order.front() + " first");
    // The second round removes the integration from the fresh wrapper. The first callback then has
    // to create it, and the second has to add to it without replacing it, or the first block would
    // be missing from the result.
    for (bool withIntegration : {true, false}) {
      auto w = commons::NewVandrellAWSBeanstalkWrapper();
      if (!withIntegration) w.GetVandrellAWSBeanstalk().Integration.reset();
      for (auto const& name : order) {
        auto const* field = adapter_.GetField(name);
        // The lookup answers with a pointer, so a field missing from the map has to stop the test
        // before the dereference below.
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->OnCreate()(w, *d, meta_));
      }
      // The dereference relies on the callbacks having created the integration in the round that
      // began without one.
      EXPECT_EQ(wire(*w.GetVandrellAWSBeanstalk().Integration), want);
    }
  }
}

// The stored state that updates are compared with. Its attributes match those of `config()`, plus
// a managed action, so a configuration that omits `managed_actions` counts as removing them.
constexpr char kStored[] = R"({"id": "sig-1", "name": "web", "region": "us-west-2", "product": "Linux/UNIX",
  "min_size": 1, "max_size": 4, "desired_capacity": 2, "instance_types_spot": ["m5.large"],
  "beanstalk_environment_id": "e-1", "managed_actions": [{"platform_update": [{"update_level": "minor"}]}]})";

// What every partial group carries beside the changed members.
json prebuilt(json const& more) {
  // The empty objects are expected in a partial record even when nothing changed. A new part that
  // the wrapper builds up front has to be added here, or every case that uses this helper fails.
  json want = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {},
    "launchSpecification": {"loadBalancersConfig": {}}}, "scaling": {}, "scheduling": {},
    "strategy": {"persistence": {}}, "thirdPartiesIntegration": {}})");
  want.merge_patch(more);
  return want;
}

TEST_F(BeanstalkFields, UpdateHoldsTheChangedMembersBesideTheEmptyParts) {
  // Repeats the managed actions of kStored, so that comparing it with the state yields no
  // difference.
  std::string const same = config(json::parse(R"({"managed_actions": [{"platform_update": [{"update_level": "minor"}]}]})"));
  // The flag tells whether a change is expected, and it does not follow from the record:
  // ManagedActionsRemovedSendsNothingForThem reports a change although its record equals that of
  // Nothing. In TaskAdded the adjustment is configured as the string "2" and sent as the number 2,
  // and `isEnabled` is sent as true without being configured.
  std::vector<UpdateCase> const cases = {
      {"Nothing", same, false, prebuilt(json::object())},
      {"MinSizeAlone",
       config(json::parse(R"({"min_size": 3, "managed_actions": [{"platform_update": [{"update_level": "minor"}]}]})")),
       true, prebuilt(json::parse(R"({"capacity": {"minimum": 3}})"))},
      {"ManagedActionsRemovedSendsNothingForThem", config(), true, prebuilt(json::object())},
      {"TaskAdded",
       config(json::parse(R"({"managed_actions": [{"platform_update": [{"update_level": "minor"}]}],
                             "scheduled_task": [{"task_type": "scale", "adjustment": "2"}]})")),
       true, prebuilt(json::parse(R"({"scheduling": {"tasks": [{"taskType": "scale", "adjustment": 2,
                                                                 "isEnabled": true}]}})"))},
  };
  expectUpdates(kStored, cases);

  // Never read back, so an import stores no environment: naming it then is no change.
  expectUpdates(R"({"id": "sig-1", "name": "web", "region": "us-west-2", "product": "Linux/UNIX", "min_size": 1,
                    "max_size": 4, "desired_capacity": 2, "instance_types_spot": ["m5.large"]})",
                {{"EnvironmentNamedAfterImport", config(json::parse(R"({"beanstalk_environment_name": "web-env"})")),
                  false, prebuilt(json::object())}});
}

// The configuration of kStored with more merged in.
std::string storedConfig(json const& more) {
  // The patch is applied to the managed actions first and the result then goes over the required
  // attributes. A null for `managed_actions` therefore drops them, but a null for a required
  // attribute is used up in the first merge and leaves the default of `config()` in place.
  json c = json::parse(R"({"managed_actions": [{"platform_update": [{"update_level": "minor"}]}]})");
  c.merge_patch(more);
  return config(c);
}

TEST_F(BeanstalkFields, RefusedValuesFailBeforeAnythingIsSent) {
  struct Case {
    std::string name;
    std::string config;
    std::string wantError;
  };
  // Each case departs from kStored in one attribute, so the error can come from that attribute
  // alone. The maintenance value is matched by case: "start" is refused although "START" is a
  // valid step.
  std::vector<Case> const updates = {
      {"Region", storedConfig({{"region", "eu-west-1"}}),
       "field [region] is immutable, cannot be changed post creation"},
      {"Product", storedConfig({{"product", "Windows"}}),
       "field [product] is immutable, cannot be changed post creation"},
      {"EnvironmentID", storedConfig({{"beanstalk_environment_id", "e-2"}}),
       "field [beanstalk_environment_id] is immutable, cannot be changed post creation"},
      {"MaintenanceInLowerCase", storedConfig({{"maintenance", "start"}}),
       "error: maintenance mode must be START or END, or STATUS"},
  };
  for (auto const& c : updates) {
    SCOPED_TRACE(c.name);
    auto d = schema::TestResourceDataWithState(resource_, kStored, c.config);
    // The data itself must build without error, which shows that the refusal comes from OnUpdate
    // and not from reading the configuration.
    ASSERT_TRUE(d) << d.error().message();
    auto update = adapter_.OnUpdate(*d, meta_);
    ASSERT_FALSE(update);
    EXPECT_EQ(update.error().message(), c.wantError);
  }
  // Create refuses the same value with its own wording, "START, END, or STATUS" against "START or
  // END, or STATUS" on update. Both texts are compared exactly, so they cannot be unified without
  // changing this test.
  auto created = create(json::object(), config({{"maintenance", "start"}}));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "error: maintenance mode must be START, END, or STATUS");
  EXPECT_TRUE(create(json::object(), config({{"maintenance", ""}}))) << "an empty step is not checked";
}

TEST_F(BeanstalkFields, MaintenanceStateIsTheConfiguredStep) {
  // The null step is removed by `config()`, so the first pair stands for an attribute that is not
  // set and reads as an empty string.
  for (auto const& [step, want] : std::vector<std::pair<json, std::string>>{{nullptr, ""}, {"END", "END"}}) {
    auto d = schema::TestResourceDataFromJSON(resource_, config({{"maintenance", step}}));
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_EQ(adapter_.MaintenanceState(*d, meta_), want);
  }
  // With the task fields alone the map has no `maintenance` field, and the adapter answers "NONE".
  // That is distinct from the empty string for a known field without a value.
  commons::FieldsMap<VandrellAWSBeanstalkWrapper> tasksOnly;
  vandrell_aws_beanstalk_scheduled_task::Setup(tasksOnly);
  auto without = commons::NewVandrellAWSBeanstalkResource(std::move(tasksOnly));
  // The data is made with the full resource and does hold "END", so "NONE" can only come from the
  // adapter's own map.
  auto d = schema::TestResourceDataFromJSON(resource_, config({{"maintenance", "END"}}));
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(without.MaintenanceState(*d, meta_), "NONE");
}

// A group read without its parts reads as zeros and empty lists; what is
// never read back keeps its stored value.
TEST_F(BeanstalkFields, ReadOfABareGroup) {
  auto d = schema::TestResourceDataWithState(resource_, kStored);
  ASSERT_TRUE(d) << d.error().message();
  // Only the id and the name are present. Every other part is missing from the group, so the read
  // callbacks must cope with absent capacity, compute and scheduling.
  auto group = apiclient::jsonutil::Unmarshal<aws::Group>(json::parse(R"({"id": "sig-1", "name": "web2"})"));
  ASSERT_TRUE(group) << group.error().message();
  ASSERT_TRUE(adapter_.OnRead(std::move(*group), *d, meta_));
  auto state = schema::TestStateJSON(resource_, *d);
  ASSERT_TRUE(state) << state.error().message();
  auto got = json::parse(*state);
  // Size 4 in the state becomes 0 and the spot list becomes empty, so stale values do not outlive
  // the read. The environment id and the managed actions come through unchanged, with the unset
  // strings of the platform update shown as empty.
  auto const want = json::parse(R"({"name": "web2", "region": "", "product": "", "min_size": 0,
      "max_size": 0, "desired_capacity": 0, "instance_types_spot": [], "scheduled_task": [],
      "beanstalk_environment_id": "e-1",
      "managed_actions": [{"platform_update": [{"perform_at": "", "time_window": "", "update_level": "minor"}]}]})");
  // Only the listed keys are compared. A key missing from the state yields null from `value`,
  // which fails the comparison with its name instead of throwing.
  for (auto it = want.begin(); it != want.end(); ++it) EXPECT_EQ(got.value(it.key(), json()), it.value()) << it.key();
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_beanstalk
