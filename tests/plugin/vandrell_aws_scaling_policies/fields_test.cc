// The scaling-policy sets through the AWS group adapter: the policies a
// configuration sends, the partial records of updates and the state that a
// group read back gives.
#include "plugin/vandrell_aws_scaling_policies/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/datum_json.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_scaling_policies {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// Setup registers the up, down and target sets together, so one fixture can check that a change to
// one of them leaves the others alone.
class ScalingPolicyFields : public testing::VandrellFields {
 protected:
  ScalingPolicyFields() : VandrellFields(&vandrell_aws_scaling_policies::Setup) {}

  // The three attributes after reading the group into the stored state.
  json readPolicies(aws::Group const& group) {
    // Every read starts from kStored, which holds an up and a down policy but no target policy. An
    // attribute absent from the result would show here as null, which does not equal the empty
    // array the tests expect for an emptied set.
    json all = readBack(kStored, group);
    return {{"up", all["scaling_up_policy"]},
            {"down", all["scaling_down_policy"]},
            {"target", all["scaling_target_policy"]}};
  }

  // As a read of the policies below leaves the state.
  static constexpr char kStored[] = R"({"id": "sig-1",
    "scaling_up_policy": [{"policy_name": "up", "metric_name": "CPU", "namespace": "AWS/EC2", "threshold": 80,
                           "statistic": "average", "unit": "percent", "cooldown": 300, "is_enabled": true}],
    "scaling_down_policy": [{"policy_name": "down", "metric_name": "CPU", "namespace": "AWS/EC2", "threshold": 20,
                             "statistic": "average", "unit": "percent", "cooldown": 300, "is_enabled": true}]})";
};

// An up or down block: the required members and the given ones.
std::string upDown(std::string const& members) {
  // The members are a piece of JSON text without outer braces or a leading comma; the comma is
  // added only when there is something to follow it. With "threshold": 80 the block ends in
  // "namespace": "AWS/EC2", "threshold": 80}.
  return R"({"policy_name": "p", "metric_name": "CPU", "namespace": "AWS/EC2")" +
         (members.empty() ? "" : ", " + members) + "}";
}
// The target counterpart of upDown, built in the same way. Its policy name is "t", so the expected
// policy has to override the "p" of kDefaults.
std::string target(std::string const& members) {
  return R"({"policy_name": "t", "metric_name": "CPU", "namespace": "AWS/EC2")" +
         (members.empty() ? "" : ", " + members) + "}";
}

// What a policy sends when its block gives only the required members: statistic, unit and cooldown
// are filled in from defaults. isEnabled is not among these, because up and down policies send it
// and target policies do not.
json const kDefaults = {{"policyName", "p"},      {"metricName", "CPU"}, {"namespace", "AWS/EC2"},
                        {"statistic", "average"}, {"unit", "percent"},   {"cooldown", 300}};

// A null in the patch removes a key: update first writes the null, then the loop erases it. So a
// patch of {"cooldown", nullptr} takes the 300 out of kDefaults. Only top-level nulls go, and a
// nested object in the patch replaces the old one whole. The loop continues from the iterator that
// erase returns, as the erased one is no longer valid.
json with(json base, json patch) {
  base.update(patch);
  for (auto it = base.begin(); it != base.end();) it = it->is_null() ? base.erase(it) : std::next(it);
  return base;
}

// Each case compares the whole scaling part, so a member that should be left out fails the test if
// it is sent.
TEST_F(ScalingPolicyFields, CreateSendsEachPoliciesMembers) {
  struct Case {
    std::string name;
    std::string config;
    json want;  // the "scaling" part
  };
  json const targetDefaults = with(kDefaults, {{"policyName", "t"}});
  // Zero is treated differently by member. In a down policy a threshold, cooldown or period of 0
  // is left out, and the explicit cooldown of 0 also keeps the default 300 from being sent, while
  // an is_enabled of false does go out. In a target policy a target of 0 is sent. Empty texts are
  // left out, as with maximum in the action case, but an empty dimension value is kept.
  std::vector<Case> const cases = {
      {"MinimalUpPolicy",
       R"({"scaling_up_policy": [)" + upDown(R"("threshold": 80)") + "]}",
       {{"up", {with(kDefaults, {{"threshold", 80}, {"isEnabled", true}})}}}},
      {"ZerosAreNotSentFalseIs",
       R"({"scaling_down_policy": [)" +
           upDown(R"("threshold": 0, "cooldown": 0, "period": 0, "evaluation_periods": 2, "is_enabled": false,
                    "operator": "lte", "source": "cloudWatch")") +
           "]}",
       {{"down",
         {with(kDefaults, {{"cooldown", nullptr},
                           {"isEnabled", false},
                           {"evaluationPeriods", 2},
                           {"operator", "lte"},
                           {"source", "cloudWatch"}})}}}},
      {"ActionWithItsNonEmptyTexts",
       R"({"scaling_up_policy": [)" +
           upDown(R"("threshold": 70.5, "action_type": "adjustment", "adjustment": "2", "maximum": "",
                    "target": "5")") +
           "]}",
       {{"up",
         {with(kDefaults, {{"threshold", 70.5},
                           {"isEnabled", true},
                           {"action", {{"type", "adjustment"}, {"adjustment", "2"}, {"target", "5"}}}})}}}},
      {"NoActionWithoutItsTypeOrTexts",
       R"({"scaling_up_policy": [)" + upDown(R"("threshold": 80, "adjustment": "")") + "]}",
       {{"up", {with(kDefaults, {{"threshold", 80}, {"isEnabled", true}})}}}},
      {"DimensionWithAnEmptyValue",
       R"({"scaling_up_policy": [)" +
           upDown(R"("threshold": 80, "dimensions": [{"name": "AutoScalingGroupName", "value": ""}])") + "]}",
       {{"up",
         {with(kDefaults, {{"threshold", 80},
                           {"isEnabled", true},
                           {"dimensions", {{{"name", "AutoScalingGroupName"}, {"value", ""}}}}})}}}},
      {"TargetZeroIsSentNoPredictiveWhenEmpty",
       R"({"scaling_target_policy": [)" + target(R"("target": 0, "predictive_mode": "")") + "]}",
       {{"target", {with(targetDefaults, {{"target", 0}})}}}},
      {"TargetWithPredictiveModeAndMaxCapacity",
       R"({"scaling_target_policy": [)" +
           target(R"("target": 50, "predictive_mode": "FORECAST_ONLY", "max_capacity_per_scale": "5")") + "]}",
       {{"target",
         {with(targetDefaults,
               {{"target", 50}, {"predictive", {{"mode", "FORECAST_ONLY"}}}, {"maxCapacityPerScale", "5"}})}}}},
      {"PolicyWithoutNamespaceIsLeftOut",
       R"({"scaling_up_policy": [)" + upDown(R"("threshold": 80)") + R"(, {"policy_name": "q", "metric_name": "CPU",
           "namespace": "", "threshold": 90}]})",
       {{"up", {with(kDefaults, {{"threshold", 80}, {"isEnabled", true}})}}}},
      {"NoPolicies", "{}", json::object()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Without any policy the record must still hold scaling as an empty object. If the key were
    // absent, the lookup would give null and the comparison would fail.
    EXPECT_EQ(created(c.config)["scaling"], c.want);
  }
}

// An action's texts are sent only within an action, which needs its type:
// set without `action_type` they are refused, by the plan's check of each
// block and again by the create and the update before anything is sent,
// never dropped.
TEST_F(ScalingPolicyFields, ActionTextsWithoutTheirTypeAreRefused) {
  // The message names the offending texts twice, in the same order, and leaves out the other
  // action texts because the block does not set them.
  std::string const want =
      "adjustment, min_target_capacity set without action_type: a scaling action is sent only with its "
      "action_type; set action_type or remove adjustment, min_target_capacity";
  std::string const block = upDown(R"("threshold": 80, "adjustment": "2", "min_target_capacity": "1")");
  // Up and down blocks must give the same refusal, so the same block is tried in both sets and
  // only the attribute name in the error differs.
  for (char const* set : {"scaling_up_policy", "scaling_down_policy"}) {
    SCOPED_TRACE(set);
    // The check belongs to the nested block and not to the set, so it is taken from the schema of
    // the set's element. The two assertions after this end the test before a null element or an
    // unset function is used.
    auto const* element = resource_.schema.at(set).elem.resource();
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->validateFunc);
    // The path passed in comes back as the prefix of the message, so the plan's error points to
    // one block, as in "scaling_up_policy.0: ". The create and update errors below carry only the
    // name of the set.
    auto refused = element->validateFunc(commons::JSONToDatum(json::parse(block)), std::string(set) + ".0");
    // This has to be an assertion, since the next line reads the first error and there might be
    // none.
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].message(), std::string(set) + ".0: " + want);
    // The counterpart: the same adjustment passes once action_type stands beside it, so the
    // refusal is about the lacking type and not about the text itself.
    auto typed = element->validateFunc(
        commons::JSONToDatum(json::parse(upDown(R"("threshold": 80, "action_type": "adjustment", "adjustment": "2")"))),
        "k");
    EXPECT_TRUE(typed.errors.empty());

    std::string const config = R"({")" + std::string(set) + R"(": [)" + block + "]}";
    EXPECT_EQ(createError(config), std::string(set) + ": " + want);
    // The stored state has sound policies and this configuration changes them, so the update would
    // have something to send. The refusal must come first.
    EXPECT_EQ(updateError(kStored, config), std::string(set) + ": " + want);
  }
}

TEST_F(ScalingPolicyFields, UpdateSendsOnlyTheChangedSet) {
  // These blocks give only the required members and the threshold, while kStored also has
  // statistic, unit, cooldown and is_enabled. The stored values equal the defaults (average,
  // percent, 300 and true), so the two count as the same policy and the first case below plans no
  // change.
  std::string const down = R"("scaling_down_policy": [)" +
                           std::string(R"({"policy_name": "down", "metric_name": "CPU", "namespace": "AWS/EC2",
                                           "threshold": 20})") +
                           "]";
  std::string const up = R"("scaling_up_policy": [)" +
                         std::string(R"({"policy_name": "up", "metric_name": "CPU", "namespace": "AWS/EC2",
                                         "threshold": 80})") +
                         "]";
  struct Case {
    std::string name, config;
    bool changed;
    json scaling;
  };
  // A removed set goes out as null. A changed one goes out as a whole list: raising the threshold
  // from 80 to 85 resends every member of the up policy, defaults included. In both cases the
  // record has no down key, as that set is the same as the stored one.
  std::vector<Case> const cases = {
      {"Unchanged", "{" + up + ", " + down + "}", false, json::object()},
      {"UpRemoved", "{" + down + "}", true, {{"up", nullptr}}},
      {"UpChanged",
       "{" + down + R"(, "scaling_up_policy": [{"policy_name": "up", "metric_name": "CPU", "namespace": "AWS/EC2",
                                                "threshold": 85}]})",
       true,
       {{"up", {with(kDefaults, {{"policyName", "up"}, {"threshold", 85}, {"isEnabled", true}})}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto [changed, record] = updated(kStored, c.config);
    EXPECT_EQ(changed, c.changed);
    // When nothing changed, scaling is still expected as an empty object and not as null.
    EXPECT_EQ(record["scaling"], c.scaling);
  }
}

TEST_F(ScalingPolicyFields, ReadWritesWhatTheServiceHolds) {
  // Unit and cooldown are left unset on purpose. A read must show them as an empty text and 0, not
  // as the percent and 300 that a configuration would be given by default.
  auto const base = [](std::string name) {
    return aws::ScalingPolicy{}.SetPolicyName(name).SetMetricName("CPU").SetNamespace("AWS/EC2").SetStatistic(
        "average");
  };
  // Holds only what up, down and target blocks have in common. The attributes of up and down
  // blocks are added by upBlock, so that the expected target block can do without them.
  json const baseBlock = {{"policy_name", "up"}, {"metric_name", "CPU"},       {"namespace", "AWS/EC2"},
                          {"source", ""},        {"statistic", "average"},     {"unit", ""},
                          {"cooldown", 0},       {"dimensions", json::array()}};
  // Every up/down attribute as the state shows one not written.
  json const upDownUnset = {{"threshold", 0},
                            {"operator", ""},
                            {"evaluation_periods", 0},
                            {"period", 0},
                            {"action_type", ""},
                            {"adjustment", ""},
                            {"min_target_capacity", ""},
                            {"max_target_capacity", ""},
                            {"minimum", ""},
                            {"maximum", ""},
                            {"target", ""}};
  // The patch is applied last and so wins over the unset values. None of the three parts has a
  // null, so nothing is erased and each expected block lists every attribute.
  auto upBlock = [&](json patch) { return with(with(baseBlock, upDownUnset), patch); };

  auto withoutAction = base("up").SetThreshold(80.0).SetOperator("gte").SetPeriod(300).SetIsEnabled(true);
  // The enabled flag is not set here, and the expected block shows it as false: the read does not
  // fall back to the default of true that a create applies.
  auto withAction = base("up").SetThreshold(80.0).SetAction(aws::Action{}.SetType("adjustment").SetAdjustment("1"));
  // The policy is enabled at the service, yet the expected target block has no is_enabled, because
  // target blocks do not have that attribute.
  auto targetPolicy =
      base("t").SetTarget(50.0).SetIsEnabled(true).SetPredictive(aws::Predictive{}.SetMode("FORECAST_ONLY"));
  // Neither the threshold nor the value of the dimension is set; they must read as 0 and as an
  // empty text.
  auto zeroThreshold = base("up").SetIsEnabled(true).SetDimensions(std::vector{aws::Dimension{}.SetName("n")});

  // Two up policies are read at once to show that each is judged by itself: the one with an action
  // must not affect the one without. They are matched in any order, so the test does not depend on
  // how the set arranges its blocks.
  json got = readPolicies(aws::Group{}.SetScaling(aws::Scaling{}
                                                      .SetUp(std::vector{withoutAction, withAction})
                                                      .SetDown(std::vector{zeroThreshold})
                                                      .SetTarget(std::vector{targetPolicy})));
  // Without an action, what the policy holds of its threshold, operator,
  // evaluation periods and period is kept, so the configuration plans no change.
  EXPECT_THAT(
      got["up"],
      ::testing::UnorderedElementsAre(
          upBlock({{"threshold", 80.0}, {"operator", "gte"}, {"period", 300}, {"is_enabled", true}}),
          upBlock({{"threshold", 80.0}, {"action_type", "adjustment"}, {"adjustment", "1"}, {"is_enabled", false}})));
  // A down policy without threshold still reads as an up/down block.
  EXPECT_EQ(got["down"],
            json::array({upBlock({{"is_enabled", true}, {"dimensions", {{{"name", "n"}, {"value", ""}}}}})}));
  // The maximum capacity was not set on the policy and reads as an empty text. The patch also
  // replaces the "up" name that baseBlock carries.
  EXPECT_EQ(got["target"], json::array({with(baseBlock, {{"policy_name", "t"},
                                                         {"target", 50.0},
                                                         {"predictive_mode", "FORECAST_ONLY"},
                                                         {"max_capacity_per_scale", ""}})}));
}

// kStored begins with an up and a down policy, so empty results show that the read clears old
// blocks and does not merely leave the attributes untouched.
TEST_F(ScalingPolicyFields, ReadWithoutScalingPartEmptiesAllThree) {
  json const empty = {{"up", json::array()}, {"down", json::array()}, {"target", json::array()}};
  EXPECT_EQ(readPolicies(aws::Group{}), empty);
  // Here a scaling part exists, but its up list is empty and the other two were not set. An empty
  // list and an unset one must give the same empty array.
  EXPECT_EQ(readPolicies(aws::Group{}.SetScaling(aws::Scaling{}.SetUp(std::vector<aws::ScalingPolicy>{}))), empty);
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_scaling_policies
