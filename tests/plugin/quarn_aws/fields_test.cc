// The fields of `tarvenix_quarn_aws` through its adapter: the cluster that a
// configuration makes (as it goes on the wire), the partial cluster of an
// update, and the state that a cluster read back gives.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/quarn/providers/aws/quarn.h"
#include "plugin/commons/common_quarn_aws.h"
#include "plugin/quarn_aws/fields.h"
#include "plugin/quarn_aws_auto_scaling/fields.h"
#include "plugin/quarn_aws_instance_types/fields.h"
#include "plugin/quarn_aws_launch_configuration/fields.h"
#include "plugin/quarn_aws_scheduling/fields.h"
#include "plugin/quarn_aws_strategy/fields.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::quarn_aws {
namespace {

namespace aws = apiclient::quarn::aws;
using json = nlohmann::json;

// The six packages, as the resource registers them.
void setupCluster(commons::FieldsMap<commons::AWSClusterWrapper>& fields) {
  // All six calls fill the one map passed by reference, so a single case can set attributes of
  // several packages and look at the whole cluster they make together. Without one of these calls
  // the attributes of that package reach no part of the cluster, and the cases about them fail.
  quarn_aws::Setup(fields);
  quarn_aws_auto_scaling::Setup(fields);
  quarn_aws_instance_types::Setup(fields);
  quarn_aws_launch_configuration::Setup(fields);
  quarn_aws_strategy::Setup(fields);
  quarn_aws_scheduling::Setup(fields);
}

// Ties the shared fixture to the cluster's wrapper and resource types. The tests below reach the
// resource definition through the inherited resource_ and build their clusters through the fields
// that setupCluster registers.
class ClusterFields : public testing::FieldsFixture<commons::AWSClusterWrapper, commons::QuarnAWSTerraformResource> {
 protected:
  ClusterFields() : FieldsFixture(&setupCluster, &commons::NewQuarnAWSResource) {}
};

// Each case's members go over the required attributes.
TEST_F(ClusterFields, CreateSendsWhatEachRuleLetsThrough) {
  // Prefix of the JSON pointers into the launch specification; the cases append the member's name.
  std::string const spec = "/compute/launchSpecification";
  // Each row holds a name, the members to configure, a JSON pointer into the cluster sent, and the
  // value expected there. std::nullopt means that nothing is at that path, while nullptr inside an
  // expected object means that the key goes out with null. auto_headroom_percentage shows all
  // three outcomes: unset beside a cooldown of 120 it is sent as null, at -5 its key is left out,
  // and at 20 it is sent as 20. Likewise a zero root volume is left out, but a spot percentage or
  // grace period of 0 is a real value and is sent.
  std::vector<CreatePartCase> const cases = {
      {"NegativeCapacityLeftOut", {{"desired_capacity", -1}, {"max_size", -5}}, "/capacity", json{{"minimum", 0}}},
      {"EmptyRegionLeftOut", {{"region", ""}}, "/region", std::nullopt},
      {"SubnetsWithoutEmptyEntries", {{"subnet_ids", {"s-1", "", "s-2"}}}, "/compute/subnetIds", json{"s-1", "s-2"}},
      {"ProfileArnOfATwelveDigitAccount",
       {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/nodes"}},
       spec + "/iamInstanceProfile",
       json{{"arn", "arn:aws:iam::123456789012:instance-profile/nodes"}}},
      {"ProfileNameOtherwise",
       {{"iam_instance_profile", "arn:aws:iam::12345:instance-profile/nodes"}},
       spec + "/iamInstanceProfile",
       json{{"name", "arn:aws:iam::12345:instance-profile/nodes"}}},
      {"UserDataAlreadyBase64", {{"user_data", "aGVsbG8="}}, spec + "/userData", "aGVsbG8="},
      {"UserDataPlainEncoded", {{"user_data", "echo hi"}}, spec + "/userData", "ZWNobyBoaQ=="},
      {"FalseFlagSent", {{"monitoring", false}}, spec + "/monitoring", false},
      {"UnsetFlagLeftOut", json::object(), spec + "/ebsOptimized", std::nullopt},
      {"ZeroRootVolumeLeftOut", {{"root_volume_size", 0}}, spec + "/rootVolumeSize", std::nullopt},
      {"BalancerWithOnlyAName",
       {{"load_balancers", {{{"name", "lb"}}}}},
       spec + "/loadBalancers",
       json{{{"name", "lb"}}}},
      {"NoAutoscalerBlock", json::object(), "/autoScaler", std::nullopt},
      {"AutoscalerWithOnlyACooldown",
       {{"autoscaler", {{{"autoscale_cooldown", 120}}}}},
       "/autoScaler",
       json{{"cooldown", 120}, {"isAutoConfig", false}, {"isEnabled", true}, {"autoHeadroomPercentage", nullptr}}},
      {"NegativeHeadroomPercentageLeftOut",
       {{"autoscaler", {{{"auto_headroom_percentage", -5}}}}},
       "/autoScaler",
       json{{"isAutoConfig", false}, {"isEnabled", true}}},
      {"PositiveHeadroomPercentage",
       {{"autoscaler", {{{"auto_headroom_percentage", 20}}}}},
       "/autoScaler/autoHeadroomPercentage",
       20},
      {"HeadroomWithOnlyUnits",
       {{"autoscaler", {{{"autoscale_headroom", {{{"num_of_units", 2}}}}}}}},
       "/autoScaler/headroom",
       json{{"cpuPerUnit", 0}, {"gpuPerUnit", 0}, {"memoryPerUnit", 0}, {"numOfUnits", 2}}},
      {"ScaleDownWithoutPercentage",
       {{"autoscaler", {{{"autoscale_down", {{{"evaluation_periods", 0}}}}}}}},
       "/autoScaler/down",
       json{{"maxScaleDownPercentage", nullptr}}},
      {"ScaleDownPercentage",
       {{"autoscaler", {{{"autoscale_down", {{{"max_scale_down_percentage", 10.5}}}}}}}},
       "/autoScaler/down/maxScaleDownPercentage",
       10.5},
      {"ZeroResourceLimitsEmpty",
       {{"autoscaler", {{{"resource_limits", {{{"max_vcpu", 0}, {"max_memory_gib", 0}}}}}}}},
       "/autoScaler/resourceLimits",
       json::object()},
      {"InstanceTypesOfEmptyTextsOnly", {{"whitelist", {""}}}, "/compute/instanceTypes", json::object()},
      {"BothInstanceTypeLists",
       {{"whitelist", {"a"}}, {"blacklist", {"b"}}},
       "/compute/instanceTypes",
       json{{"whitelist", {"a"}}, {"blacklist", {"b"}}}},
      {"ZeroSpotAndGraceSent",
       {{"spot_percentage", 0}, {"grace_period", 0}},
       "/strategy",
       json{{"spotPercentage", 0}, {"gracePeriod", 0}, {"utilizeReservedInstances", true}, {"fallbackToOd", true}}},
      {"ScheduledTasksAndShutdownHours",
       {{"scheduled_task",
         {{{"tasks", {{{"is_enabled", true}, {"task_type", ""}, {"cron_expression", "0 1 * * *"}}}},
           {"shutdown_hours", {{{"time_windows", {"Sat:20:00-Sun:06:00", ""}}}}}}}}},
       "/scheduling",
       json{{"tasks", {{{"isEnabled", true}, {"cronExpression", "0 1 * * *"}}}},
            {"shutdownHours", {{"isEnabled", false}, {"timeWindows", {"Sat:20:00-Sun:06:00"}}}}}},
  };
  // The base holds just the two required lists, and a case may replace them, as
  // SubnetsWithoutEmptyEntries does with subnet_ids. Expected members that no case configures,
  // such as utilizeReservedInstances true beside the zero spot percentage, are what the fields
  // send for attributes left unset.
  expectCreatedParts({{"subnet_ids", {"s-1"}}, {"security_groups", {"sg-1"}}}, cases);
}

// Calls the two conversions directly with hand-built blocks, without a configuration or state in
// between, so that absent keys and nil values can be told apart from empty lists.
TEST(ScheduledTasks, ExpandAndFlatten) {
  // Compares through JSON text, so the checks cover which members are sent and which are null, and
  // do not depend on member order. When marshalling fails, the lambda records the failure and
  // returns a null value instead of reading the missing text.
  auto wire = [](aws::Scheduling const& s) {
    auto text = apiclient::jsonutil::MarshalJSON(s);
    EXPECT_TRUE(text) << text.error().message();
    return text ? json::parse(*text) : json();
  };
  // No windows at all go out as null; a second block is not looked at.
  schema::List const blocks = {
      schema::Map{
          {"tasks", schema::List{}},
          {"shutdown_hours", schema::List{schema::Map{{"is_enabled", true}, {"time_windows", schema::List{}}}}}},
      schema::Map{
          {"tasks", schema::List{schema::Map{{"is_enabled", true}, {"task_type", "t"}, {"cron_expression", "c"}}}}},
  };
  // The empty task list of the first block leaves the tasks key out, whereas the empty window list
  // stays as null. The second block holds a complete task, so reading it by mistake would add a
  // tasks member and break the equality.
  EXPECT_EQ(wire(quarn_aws_scheduling::expandScheduledTasks(blocks)),
            json::parse(R"({"shutdownHours": {"isEnabled": true, "timeWindows": null}})"));
  // Without blocks the result is an object with no members, not null.
  EXPECT_EQ(wire(quarn_aws_scheduling::expandScheduledTasks({})), json::object());

  // With neither tasks nor shutdown hours there is no block to write, not one block with two empty
  // lists.
  EXPECT_THAT(quarn_aws_scheduling::flattenScheduledTasks(aws::Scheduling{}), ::testing::IsEmpty());
  auto hours = quarn_aws_scheduling::flattenScheduledTasks(
      aws::Scheduling{}.SetShutdownHours(aws::ShutdownHours{}.SetIsEnabled(true)));
  // The size is asserted before the first element is read, so an empty result ends the test here
  // instead of reading past the end.
  ASSERT_EQ(hours.size(), 1u);
  auto const& shutdown = hours[0]["shutdown_hours"].AsList();
  ASSERT_EQ(shutdown.size(), 1u);
  EXPECT_TRUE(shutdown[0]["is_enabled"].AsBool());
  // A nil value here and the empty list in ShutdownHoursWithoutWindows below describe the same
  // cluster: that case looks at the state after the write, where the unset list shows as empty.
  EXPECT_TRUE(shutdown[0]["time_windows"].IsNil()) << "no windows, no key";
}

// The stored cluster the update cases start from.
constexpr char kStored[] = R"({"id": "qc-1", "subnet_ids": ["s-1"], "security_groups": ["sg-1"],
  "region": "us-east-1", "max_size": 1000, "spot_percentage": 50, "draining_timeout": 60,
  "utilize_reserved_instances": true, "fallback_to_ondemand": true,
  "image_id": "ami-1", "key_name": "kp", "user_data": "aGk=", "whitelist": ["a"], "blacklist": ["b"],
  "autoscaler": [{"autoscale_is_enabled": true, "autoscale_is_auto_config": false, "autoscale_cooldown": 300,
                  "auto_headroom_percentage": 0,
                  "autoscale_headroom": [{"cpu_per_unit": 1, "gpu_per_unit": 0, "memory_per_unit": 0,
                                          "num_of_units": 1}],
                  "autoscale_down": [], "resource_limits": []}]})";

TEST_F(ClusterFields, UpdateSendsTheChangedMembersBesideTheEmptyParts) {
  // WithMembers drops the id here, because a configuration has none; kStored keeps it for the
  // state side of the comparison.
  json const stored = testing::WithMembers(json::parse(kStored), {{"id", nullptr}});
  // The stored configuration with changes (null removes a member).
  auto config = [&](json const& changes) { return testing::WithMembers(stored, changes).dump(); };
  // Starts from the parts that every update carries, even when nothing in them changed. body({})
  // passes a null value, which update() would refuse, hence the check. The merge has to be
  // recursive: {"compute": {"instanceTypes": ...}} must fill the inner object and leave the empty
  // launchSpecification beside it, where a flat update would replace all of compute. A null member
  // is stored as null by update(), not removed.
  auto body = [](json const& members) {
    json b = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}},
                             "scheduling": {}, "strategy": {}})");
    if (!members.is_null()) b.update(members, /*merge_objects=*/true);
    return b;
  };
  // The autoscaler is sent as a whole when one of its members changes, so each variant changes one
  // thing and the expected body lists the members that remain.
  json autoscaler = stored["autoscaler"];
  json noCooldown = autoscaler;
  noCooldown[0]["autoscale_cooldown"] = 0;
  json noHeadroom = autoscaler;
  noHeadroom[0].erase("autoscale_headroom");
  // The members common to both variants. The stored auto_headroom_percentage of 0 goes out as
  // null, and the empty autoscale_down and resource_limits lists add no keys.
  json const sentAutoscaler = {{"isAutoConfig", false}, {"isEnabled", true}, {"autoHeadroomPercentage", nullptr}};
  json withHeadroom = sentAutoscaler;
  withHeadroom["headroom"] = {{"cpuPerUnit", 1}, {"gpuPerUnit", 0}, {"memoryPerUnit", 0}, {"numOfUnits", 1}};
  // For the variant that loses its headroom block: the cooldown of 300 is still sent although it
  // did not change.
  json withCooldown = sentAutoscaler;
  withCooldown["cooldown"] = 300;

  // Each row holds a name, the new configuration, whether the update counts as a change, and the
  // body. The last two are independent: a spot percentage going from 50 to -1 is a change, yet its
  // body has only the empty parts. Removing an attribute has two outcomes: user_data or key_name
  // sends null, while the computed region and image_id plan nothing.
  std::vector<UpdateCase> const cases = {
      {"NothingChanged", config({}), false, body({})},
      {"OnlyTheUpdatePolicy", config({{"update_policy", {{{"should_roll", true}}}}}), false, body({})},
      // Optional and computed: a removed region keeps the service's and plans nothing.
      {"RemovedRegionIsNoChange", config({{"region", nullptr}}), false, body({})},
      {"SpotPercentageUnsetSendsNothing", config({{"spot_percentage", -1}}), true, body({})},
      {"DrainingTimeoutRemoved", config({{"draining_timeout", nullptr}}), true,
       body({{"strategy", {{"drainingTimeout", nullptr}}}})},
      {"FallbackTurnedOff", config({{"fallback_to_ondemand", false}}), true,
       body({{"strategy", {{"fallbackToOd", false}}}})},
      {"CooldownToZeroLeftOut", config({{"autoscaler", noCooldown}}), true, body({{"autoScaler", withHeadroom}})},
      {"HeadroomBlockRemovedLeavesItOut", config({{"autoscaler", noHeadroom}}), true,
       body({{"autoScaler", withCooldown}})},
      {"OnlyTheBlacklist", config({{"blacklist", {"c"}}}), true,
       body({{"compute", {{"instanceTypes", {{"blacklist", {"c"}}}}}}})},
      {"WhitelistRemoved", config({{"whitelist", nullptr}}), true,
       body({{"compute", {{"instanceTypes", {{"whitelist", nullptr}}}}}})},
      {"RemovedImageIsNoChange", config({{"image_id", nullptr}}), false, body({})},
      {"EmptiedKeyAndUserDataSendNull", config({{"key_name", nullptr}, {"user_data", nullptr}}), true,
       body({{"compute", {{"launchSpecification", {{"keyPair", nullptr}, {"userData", nullptr}}}}}})},
  };
  expectUpdates(kStored, cases);
}

// One state after a read: the listed attributes' values (others are not
// looked at).
struct ReadCase {
  std::string name;
  // The state held before the read, with attribute names as keys; whatever a read keeps comes from
  // here.
  std::string state;
  // The cluster as the service answers it, with the wire's member names.
  std::string answer;
  // Maps attribute names to expected values; null stands for an attribute that is not set.
  json want;
};

TEST_F(ClusterFields, ReadWritesWhatTheAnswerHoldsAndKeepsTheRest) {
  // The held numbers differ from what a read writes for missing members, so that a kept value and
  // an overwritten one look different: without a strategy, spot_percentage goes from 5 to -1 while
  // grace_period stays 10.
  constexpr char kHeld[] = R"({"id": "qc-1", "subnet_ids": ["s-1"], "security_groups": ["sg-1"],
    "tags": [{"key": "env", "value": "prod"}], "grace_period": 10, "draining_timeout": 20,
    "fallback_to_ondemand": false, "spot_percentage": 5, "utilize_reserved_instances": true,
    "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "t", "cron_expression": "c"}],
                        "shutdown_hours": []}]})";
  // The outermost braces make the list and the next ones the object: nlohmann::json turns a list
  // of pairs that start with a string into an object.
  json const heldTags = {{{"key", "env"}, {"value", "prod"}}};
  json const heldTask = json::parse(R"([{"tasks": [{"is_enabled": true, "task_type": "t", "cron_expression": "c"}],
                                         "shutdown_hours": []}])");
  // Missing members fall into two groups. Capacity, subnets, security groups and the instance
  // profile are reset to zero or empty; tags, scheduled tasks, grace period, draining timeout and
  // the fallback flag keep the held value. An empty list is an answer, not a missing member:
  // "tags": [] clears the tags, and no tags member keeps them. A missing spot percentage becomes
  // -1, since 0 is a valid percentage, and 33.7 is cut to 33, not rounded to 34.
  std::vector<ReadCase> const cases = {
      {"NoCapacityNoCompute",
       kHeld,
       R"({"id": "qc-1"})",
       {{"max_size", 0},
        {"min_size", 0},
        {"desired_capacity", 0},
        {"subnet_ids", json::array()},
        {"tags", heldTags},
        {"security_groups", json::array()},
        {"iam_instance_profile", ""},
        // Not held and not answered: left unset.
        {"whitelist", nullptr},
        {"load_balancers", json::array()}}},
      // The configuration's empty texts are never sent: a held list that
      // differs from the service's only by them stays as it is.
      {"EmptyTextsOfListsStay",
       R"({"id": "qc-1", "subnet_ids": ["s-1", ""], "whitelist": ["", "m5.large"], "blacklist": [""]})",
       R"({"compute": {"subnetIds": ["s-1"], "instanceTypes": {"whitelist": ["m5.large"]}}})",
       {{"subnet_ids", {"s-1", ""}}, {"whitelist", {"", "m5.large"}}, {"blacklist", {""}}}},
      {"OtherListsReplaceThem", R"({"id": "qc-1", "subnet_ids": ["s-1", ""], "whitelist": [""]})",
       R"({"compute": {"subnetIds": ["s-2"], "instanceTypes": {"whitelist": ["c5.large"]}}})",
       {{"subnet_ids", {"s-2"}}, {"whitelist", {"c5.large"}}}},
      {"EmptyTagListClears", kHeld, R"({"compute": {"launchSpecification": {"tags": []}}})", {{"tags", json::array()}}},
      {"NoStrategy",
       kHeld,
       R"({})",
       {{"spot_percentage", -1},
        {"utilize_reserved_instances", false},
        {"grace_period", 10},
        {"draining_timeout", 20},
        {"fallback_to_ondemand", false}}},
      {"FloatSpotCutAndOnlyGraceHeld",
       kHeld,
       R"({"strategy": {"spotPercentage": 33.7, "gracePeriod": 5}})",
       {{"spot_percentage", 33}, {"grace_period", 5}, {"draining_timeout", 20}}},
      {"AutoscalerWithoutIsEnabledOrHeadroom",
       kHeld,
       R"({"autoScaler": {"cooldown": 60}})",
       {{"autoscaler",
         {{{"autoscale_is_enabled", false},
           {"autoscale_is_auto_config", false},
           {"autoscale_cooldown", 60},
           {"auto_headroom_percentage", 0},
           {"autoscale_headroom", json::array()},
           {"autoscale_down", json::array()},
           {"resource_limits", json::array()}}}}}},
      {"SchedulingWithNeitherKeepsTheBlock", kHeld, R"({"scheduling": {}})", {{"scheduled_task", heldTask}}},
      {"ShutdownHoursWithoutWindows",
       kHeld,
       R"({"scheduling": {"shutdownHours": {"isEnabled": true}}})",
       {{"scheduled_task",
         {{{"tasks", json::array()}, {"shutdown_hours", {{{"is_enabled", true}, {"time_windows", json::array()}}}}}}}}},
      {"ProfileArnWins",
       kHeld,
       R"({"compute": {"launchSpecification": {"iamInstanceProfile": {"arn": "arn:aws:iam::123456789012:instance-profile/a", "name": "a"}}}})",
       {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/a"}}},
      {"BalancerWithoutType",
       kHeld,
       R"({"compute": {"launchSpecification": {"loadBalancers": [{"name": "lb"}]}}})",
       {{"load_balancers", {{{"arn", ""}, {"name", "lb"}, {"type", ""}}}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is built anew from its text for each case, so no read sees what an earlier one
    // wrote.
    json got = readBack(c.state, fromWire<aws::Cluster>(c.answer));
    // got is not const because operator[] on a const json needs the key to exist. Here a missing
    // key yields null, which matches an expected null and fails against anything else.
    for (auto const& [attribute, value] : c.want.items()) EXPECT_EQ(got[attribute], value) << attribute;
  }
}

TEST_F(ClusterFields, SpotPercentageBelowMinusOneIsRefused) {
  // Takes the validator from the resource's own schema, so the test also fails if the attribute
  // loses it.
  auto const& validate = resource_.schema.at("spot_percentage").validateFunc;
  ASSERT_TRUE(validate);
  auto refused = validate(schema::Datum(-2), "spot_percentage");
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].message(), "expected spot_percentage to be at least (-1), got -2");
  // The bound itself passes: -1 is the value that stands for no spot percentage in the update and
  // read cases above.
  EXPECT_THAT(validate(schema::Datum(-1), "spot_percentage").errors, ::testing::IsEmpty());
}

}  // namespace
}  // namespace tarvenix::plugin::quarn_aws
