// The fields of `tarvenix_quarn_ecs` through its adapter: what a configuration
// puts into the cluster record, what an update sends, and what a read of the
// service's answer stores, for the rules the end-to-end tests leave out.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/quarn_ecs/fields.h"
#include "plugin/quarn_ecs_autoscaler/fields.h"
#include "plugin/quarn_ecs_instance_types/fields.h"
#include "plugin/quarn_ecs_launch_specification/fields.h"
#include "plugin/quarn_ecs_scheduling/fields.h"
#include "plugin/quarn_ecs_strategy/fields.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin {
namespace {

namespace aws = apiclient::quarn::aws;
using json = nlohmann::json;

// The groups fill one map because a single cluster record mixes their parts: the cases below look
// at capacity, strategy, autoscaler and scheduling of the same resource. A group left out here
// would leave its attributes without a field.
void setupCluster(commons::FieldsMap<commons::ECSClusterWrapper>& fields) {
  quarn_ecs::Setup(fields);
  quarn_ecs_instance_types::Setup(fields);
  quarn_ecs_launch_specification::Setup(fields);
  quarn_ecs_autoscaler::Setup(fields);
  quarn_ecs_strategy::Setup(fields);
  quarn_ecs_scheduling::Setup(fields);
}

class QuarnECSFields
    : public testing::FieldsFixture<commons::ECSClusterWrapper, commons::QuarnECSTerraformResource> {
 protected:
  // The fixture gets the two functions that define the resource under test, one that fills the
  // field map and one that builds the resource from it, so the cases can be plain tables of JSON.
  QuarnECSFields() : FieldsFixture(&setupCluster, &commons::NewQuarnECSResource) {}
};

// The required attributes, with more members after them.
std::string config(std::string const& members) {
  // The raw text leaves the object open, and the brace is added after the members. With empty
  // `members` no comma is written, which keeps `config("")` valid JSON; with `"key_pair": "kp"`
  // the text ends in `, "key_pair": "kp"}`.
  return R"({"name": "n", "region": "r", "cluster_name": "c", "subnet_ids": ["s-1"], "security_group_ids": ["sg-1"])" +
         (members.empty() ? "" : ", " + members) + "}";
}

// A case gives its name, the attributes added to the base configuration, the JSON pointer of one
// part of the record and the value expected there. `std::nullopt` says that the part must be
// absent, which differs from an empty object: no autoscaler sends no `/autoScaler`, while an empty
// headroom block sends `{}`.
TEST_F(QuarnECSFields, CreateRecord) {
  // Every case starts from the required attributes, which is why `sg-1` turns up whenever a whole
  // launch specification is compared.
  json const base = json::parse(config(""));
  std::string const spec = "/compute/launchSpecification";
  // Numbers differ in what they let through. Cluster sizes go out as configured, even 0 and -1.
  // Headroom values go out from 0, so `cpu_per_unit` -1 is dropped and `memory_per_unit` 0 is
  // kept. Resource limits must be above 0, so `max_memory_gib` 0 is dropped, and a cooldown of -5
  // is dropped too. Switches go out when false, and `utilizeReservedInstances` is true when not
  // configured. A profile counts as an ARN when the pattern with a twelve-digit account occurs
  // anywhere in it; eleven digits make it a name.
  std::vector<CreatePartCase> const cases = {
      {"ConfiguredZeroSizesAreSent", {{"max_size", 0}, {"min_size", 0}, {"desired_capacity", 0}}, "/capacity",
       json::parse(R"({"maximum": 0, "minimum": 0, "target": 0})")},
      {"NegativeSizeIsSentAsItIs", {{"max_size", -1}}, "/capacity", json::parse(R"({"maximum": -1})")},
      {"ZeroDrainingTimeoutIsSent", {{"draining_timeout", 0}}, "/strategy",
       json::parse(R"({"drainingTimeout": 0, "utilizeReservedInstances": true})")},
      {"ReservedInstancesOff", {{"utilize_reserved_instances", false}}, "/strategy",
       json::parse(R"({"utilizeReservedInstances": false})")},
      {"FalseSwitchesAreSent", {{"associate_public_ip_address", false}, {"monitoring", false}, {"ebs_optimized", false}},
       spec,
       json::parse(R"({"associatePublicIpAddress": false, "monitoring": false, "ebsOptimized": false,
                       "securityGroupIds": ["sg-1"]})")},
      {"ProfileARN", {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/ecs"}},
       spec + "/iamInstanceProfile", json::parse(R"({"arn": "arn:aws:iam::123456789012:instance-profile/ecs"})")},
      {"ProfileARNAfterOtherText", {{"iam_instance_profile", "x arn:aws:iam::123456789012:instance-profile/ecs"}},
       spec + "/iamInstanceProfile", json::parse(R"({"arn": "x arn:aws:iam::123456789012:instance-profile/ecs"})")},
      {"ProfileARNOfElevenDigitsIsAName", {{"iam_instance_profile", "arn:aws:iam::12345678901:instance-profile/ecs"}},
       spec + "/iamInstanceProfile", json::parse(R"({"name": "arn:aws:iam::12345678901:instance-profile/ecs"})")},
      {"PlainUserDataIsEncoded", {{"user_data", "#!/bin/sh"}, {"image_id", "ami-1"}, {"key_pair", "kp"}}, spec,
       json::parse(R"({"imageId": "ami-1", "keyPair": "kp", "securityGroupIds": ["sg-1"], "userData": "IyEvYmluL3No"})")},
      {"Base64UserDataIsSentAsItIs", {{"user_data", "IyEvYmluL3No"}}, spec + "/userData", "IyEvYmluL3No"},
      {"EmptyTextsSendNothing", {{"user_data", ""}, {"image_id", ""}, {"key_pair", ""}, {"iam_instance_profile", ""}},
       spec, json::parse(R"({"securityGroupIds": ["sg-1"]})")},
      {"TagWithAnEmptyValue", {{"tags", json::parse(R"([{"key": "team", "value": ""}])")}}, spec + "/tags",
       json::parse(R"([{"tagKey": "team", "tagValue": ""}])")},
      {"NoAutoscaler", json::object(), "/autoScaler", std::nullopt},
      {"AutoscalerThresholds",
       {{"autoscaler", json::parse(R"([{"cooldown": 300, "is_enabled": true,
                                        "headroom": [{"cpu_per_unit": -1, "memory_per_unit": 0, "num_of_units": 2}],
                                        "resource_limits": [{"max_vcpu": 8, "max_memory_gib": 0}],
                                        "down": [{"max_scale_down_percentage": 12.5}]}])")}},
       "/autoScaler",
       json::parse(R"({"cooldown": 300, "isAutoConfig": false, "isEnabled": true,
                       "headroom": {"memoryPerUnit": 0, "numOfUnits": 2}, "resourceLimits": {"maxVCpu": 8},
                       "down": {"maxScaleDownPercentage": 12.5}})")},
      // An empty block sends an empty headroom, as the Kubernetes cluster's does.
      {"EmptyHeadroomBlock", {{"autoscaler", json::parse(R"([{"headroom": [{}]}])")}}, "/autoScaler/headroom",
       json::object()},
      {"AutoscalerWithoutNestedBlocks", {{"autoscaler", json::parse(R"([{"cooldown": -5, "is_auto_config": true}])")}},
       "/autoScaler", json::parse(R"({"isAutoConfig": true, "isEnabled": false})")},
      {"TasksOnly",
       {{"scheduled_task",
         json::parse(R"([{"tasks": [{"is_enabled": false, "task_type": "", "cron_expression": "0 1 * * *"},
                                    {"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 2 * * *"}]}])")}},
       "/scheduling",
       json::parse(R"({"tasks": [{"isEnabled": false, "cronExpression": "0 1 * * *"},
                                 {"isEnabled": true, "taskType": "clusterRoll", "cronExpression": "0 2 * * *"}]})")},
      {"ShutdownHoursOnly",
       {{"scheduled_task", json::parse(R"([{"shutdown_hours": [{"time_windows": ["Sat:20:00-Sun:04:00", ""]}]}])")}},
       "/scheduling", json::parse(R"({"shutdownHours": {"isEnabled": false, "timeWindows": ["Sat:20:00-Sun:04:00"]}})")},
      {"OnlyEmptyTimeWindows",
       {{"scheduled_task", json::parse(R"([{"shutdown_hours": [{"is_enabled": true, "time_windows": [""]}]}])")}},
       "/scheduling", json::parse(R"({"shutdownHours": {"isEnabled": true}})")},
  };
  // Just the part at the pointer is compared, so a case says nothing about the rest of the record.
  // To pin a member as not sent, point at its parent, as `EmptyTextsSendNothing` does.
  expectCreatedParts(base, cases);
}

// An empty list and a list of empty texts end differently: `[]` sends an explicit null, while
// `[""]` in the table above loses its one text and leaves `timeWindows` out. A change to the
// filtering must keep the two apart.
TEST(ExpandScheduledTasks, ShutdownHoursWithoutTimeWindowsSendNull) {
  // A nested block is held as a list with one map in it, so the argument repeats that shape at
  // both levels, though the record has plain objects there.
  auto scheduling = quarn_ecs_scheduling::expandScheduledTasks(
      schema::List{schema::Map{{"shutdown_hours", schema::List{schema::Map{{"is_enabled", true},
                                                                          {"time_windows", schema::List{}}}}}}});
  // The check goes through the marshalled text because null and absent are told apart there;
  // parsing it again makes the order of members irrelevant.
  auto text = apiclient::jsonutil::MarshalJSON(scheduling);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(json::parse(*text), json::parse(R"({"shutdownHours": {"isEnabled": true, "timeWindows": null}})"));
}

// The partial record of an update: the empty parts that every update carries,
// with the given members over them.
void overlay(json& out, json const& members) {
  // Parts are merged level by level. Laying `{"compute": {"launchSpecification": {"keyPair":
  // null}}}` over the empty parts goes down two objects and sets `keyPair`, while the
  // `instanceTypes` beside it stays `{}`. Plain assignment at the top would lose it.
  for (auto const& [key, value] : members.items()) {
    if (value.is_object() && out.contains(key) && out[key].is_object()) {
      overlay(out[key], value);
    } else {
      // A null is stored as a value. A JSON merge patch would take it as a removal, and the
      // expected record could then no longer say that an update sends null.
      out[key] = value;
    }
  }
}
// With an empty object this gives the record of an update that has nothing to send, as
// `UpdatePolicyOnly` and `SizesLeftOut` expect.
json partial(json const& members) {
  json out = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}},
                             "scheduling": {}, "strategy": {}})");
  overlay(out, members);
  return out;
}

// The flag in a case tells whether the update found a change to send. It is false just where the
// expected record holds nothing but the empty parts, so a change to the update policy alone does
// not count.
TEST_F(QuarnECSFields, UpdateRecord) {
  // The configurations below repeat most of these values, because an attribute left out can itself
  // be a change: without `draining_timeout` the update sends null. `utilize_reserved_instances`
  // may be left out, since its default is the true stored here.
  std::string const stored = R"({"id": "ecs-1", "name": "n", "region": "r", "cluster_name": "c",
      "subnet_ids": ["s-1"], "security_group_ids": ["sg-1"], "key_pair": "kp", "desired_capacity": 3,
      "max_size": 5, "draining_timeout": 60, "utilize_reserved_instances": true, "monitoring": true,
      "update_policy": [{"should_roll": false}]})";
  // What a removal sends depends on the attribute. An emptied key pair and a missing draining
  // timeout become null, switches turned off go out as false, and sizes go out as the number
  // given, 0 and -1 included.
  std::vector<UpdateCase> const cases = {
      {"UpdatePolicyOnly",
       config(R"("key_pair": "kp", "desired_capacity": 3, "max_size": 5, "draining_timeout": 60, "monitoring": true,
                 "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]}])"),
       false, partial(json::object())},
      {"SizesToZeroAndBelow",
       config(R"("key_pair": "kp", "desired_capacity": 0, "max_size": -1, "draining_timeout": 60, "monitoring": true,
                 "update_policy": [{"should_roll": false}])"),
       true, partial(json::parse(R"({"capacity": {"target": 0, "maximum": -1}})"))},
      // The sizes are the service's to keep when left out.
      {"SizesLeftOut",
       config(R"("key_pair": "kp", "draining_timeout": 60, "monitoring": true, "update_policy": [{"should_roll": false}])"),
       false, partial(json::object())},
      {"KeyPairEmptiedAndTimeoutRemoved",
       config(R"("key_pair": "", "desired_capacity": 3, "max_size": 5, "monitoring": true,
                 "update_policy": [{"should_roll": false}])"),
       true,
       partial(json::parse(R"({"compute": {"launchSpecification": {"keyPair": null}},
                               "strategy": {"drainingTimeout": null}})"))},
      {"MonitoringTurnedOff",
       config(R"("key_pair": "kp", "desired_capacity": 3, "max_size": 5, "draining_timeout": 60, "monitoring": false,
                 "update_policy": [{"should_roll": false}])"),
       true, partial(json::parse(R"({"compute": {"launchSpecification": {"monitoring": false}}})"))},
      {"ReservedInstancesTurnedOff",
       config(R"("key_pair": "kp", "desired_capacity": 3, "max_size": 5, "draining_timeout": 60, "monitoring": true,
                 "utilize_reserved_instances": false, "update_policy": [{"should_roll": false}])"),
       true, partial(json::parse(R"({"strategy": {"utilizeReservedInstances": false}})"))},
  };
  expectUpdates(stored, cases);
}

// A stored state, the service's answer, and what the state then holds (of
// the attributes named).
struct ReadCase {
  std::string name;
  std::string stored;
  std::string answer;
  // Holds attribute names and values in the state's form, not the service's: `subnet_ids` at the
  // top, where the answer has `compute.subnetIds`.
  json want;
};

TEST_F(QuarnECSFields, ReadStoresTheAnswer) {
  // Most values here differ from what an empty answer would store, so keeping and clearing can be
  // told apart: `max_size` 5 turns to 0 while `draining_timeout` stays 60.
  // `utilize_reserved_instances` is false for the same reason, as its default is true.
  std::string const held = R"({"id": "ecs-1", "name": "n", "region": "r", "cluster_name": "c", "subnet_ids": ["s-1"],
      "security_group_ids": ["sg-1"], "image_id": "ami-1", "key_pair": "kp", "iam_instance_profile": "p",
      "user_data": "IyEvYmluL3No", "monitoring": true, "ebs_optimized": false, "max_size": 5,
      "draining_timeout": 60, "utilize_reserved_instances": false, "whitelist": ["m5.large"],
      "tags": [{"key": "team", "value": "a"}],
      "autoscaler": [{"cooldown": 300, "is_enabled": true, "is_auto_config": false, "headroom": [], "down": [],
                      "resource_limits": []}],
      "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *"}],
                          "shutdown_hours": []}]})";
  // A part that is present replaces the stored block as a whole: `{"isEnabled": false}` also takes
  // the cooldown from 300 to 0, and an answer with just shutdown hours empties the stored tasks.
  // An empty `tasks` list is the exception and leaves the stored schedule alone, whereas empty
  // `tags` do clear. When a profile comes with both an ARN and a name, the ARN is stored. Subnets
  // are compared without their empty texts, so `["s-1", ""]` matches `["s-1"]` and is kept.
  std::vector<ReadCase> const cases = {
      // Values the answer lacks: texts and lists empty, switches cleared (the
      // host keeps false for them), sizes 0; the tags, autoscaler, strategy and
      // scheduling stay.
      {"AnswerWithOnlyItsNames", held, R"({"id": "ecs-1", "name": "n2", "region": "r", "clusterName": "c"})",
       json::parse(R"({"name": "n2", "subnet_ids": [], "security_group_ids": [], "image_id": "", "key_pair": "",
                       "iam_instance_profile": "", "user_data": "", "monitoring": false, "ebs_optimized": false,
                       "associate_public_ip_address": false, "max_size": 0, "min_size": 0, "desired_capacity": 0,
                       "whitelist": [], "draining_timeout": 60, "utilize_reserved_instances": false,
                       "tags": [{"key": "team", "value": "a"}],
                       "autoscaler": [{"cooldown": 300, "is_enabled": true, "is_auto_config": false,
                                       "headroom": [], "down": [], "resource_limits": []}],
                       "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll",
                                                      "cron_expression": "0 1 * * *"}],
                                           "shutdown_hours": []}]})")},
      {"EmptyListsInTheAnswer", held,
       R"({"compute": {"launchSpecification": {"tags": [], "iamInstanceProfile": {"arn": "arn:a", "name": "p"}},
                       "instanceTypes": {"whitelist": []}},
           "autoScaler": {"isEnabled": false}, "scheduling": {"tasks": []}})",
       json::parse(R"({"tags": [], "iam_instance_profile": "arn:a", "whitelist": [],
                       "autoscaler": [{"cooldown": 0, "is_enabled": false, "is_auto_config": false, "headroom": [],
                                       "down": [], "resource_limits": []}],
                       "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll",
                                                      "cron_expression": "0 1 * * *"}],
                                           "shutdown_hours": []}]})")},
      {"ShutdownHoursWithoutTimeWindows", held, R"({"scheduling": {"shutdownHours": {"isEnabled": true}}})",
       json::parse(R"({"scheduled_task": [{"tasks": [], "shutdown_hours": [{"is_enabled": true, "time_windows": []}]}]})")},
      // The configuration's empty subnet texts are not sent; they stay in the
      // state while the service holds the others.
      {"EmptySubnetTextsStay", R"({"id": "ecs-1", "subnet_ids": ["s-1", ""]})",
       R"({"compute": {"subnetIds": ["s-1"]}})", json::parse(R"({"subnet_ids": ["s-1", ""]})")},
      {"OtherSubnetsReplaceThem", R"({"id": "ecs-1", "subnet_ids": ["s-1", ""]})",
       R"({"compute": {"subnetIds": ["s-2"]}})", json::parse(R"({"subnet_ids": ["s-2"]})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is first decoded into the client's cluster type, so the read sees absent members
    // as that type holds them, not as raw JSON.
    json const got = readBack(c.stored, fromWire<aws::ECSCluster>(c.answer));
    // An attribute missing from the state reads as null here, so it shows up as a mismatch under
    // its key instead of an exception.
    for (auto const& [key, want] : c.want.items()) EXPECT_EQ(got.value(key, json()), want) << key;
  }
}

}  // namespace
}  // namespace tarvenix::plugin
