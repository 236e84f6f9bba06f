// The strategy fields of `tarvenix_vandrell_aws`: the strategy a create and an
// update send, the configurations the host refuses, and the read-back.
#include "plugin/vandrell_aws_strategy/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_strategy {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Only;
using testing::UpdatedGroup;
using testing::With;

// Registers just the strategy fields with the shared fixture. Creates are compared on the whole
// `strategy` object, updates on the group holding the changed members, and reads on the attributes
// written over a stored state.
class StrategyFields : public testing::VandrellFields {
 protected:
  StrategyFields() : VandrellFields(&vandrell_aws_strategy::Setup) {}

  // An empty object stands for an update that leaves every strategy member out.
  static json updateWith(json const& strategy) { return UpdatedGroup("/strategy", strategy); }
};

// The base that the cases extend through With, so that each one shows just the attributes it is
// about.
json const kMinimal = {{"orientation", "balanced"}, {"fallback_to_ondemand", false}};

// Zero and false are not handled alike across the members: risk, the on-demand count and the
// fallback are sent with such values, but the draining timeout and the reserved-instance flag are
// left out. The cases pin this down member by member.
TEST_F(StrategyFields, CreateSendsTheStrategy) {
  struct Case {
    std::string name;
    json config;
    json want;  // the strategy sent (persistence is filled elsewhere)
  };
  // For risk, unset and negative differ: an unset percentage sends 0, and -1 leaves the key out.
  // The empty `persistence` object belongs to each expected strategy because it is there even when
  // no persistence field is registered.
  std::vector<Case> const cases = {
      // An unset spot percentage reads as 0 and goes out as risk 0; a false
      // fallback is sent.
      {"Minimal", kMinimal,
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": false, "persistence": {}, "risk": 0})")},
      {"OnDemandCount", With(kMinimal, {{"ondemand_count", 2}}),
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": false, "persistence": {}, "risk": 0,
                       "onDemandCount": 2})")},
      // At create an explicit 0 is a count.
      {"OnDemandCountZero", With(kMinimal, {{"ondemand_count", 0}}),
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": false, "persistence": {}, "risk": 0,
                       "onDemandCount": 0})")},
      {"NegativeSpotPercentage", With(kMinimal, {{"spot_percentage", -1}}),
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": false, "persistence": {}})")},
      // A scaling-strategy block that sets only the policy still sends the
      // billing-hour flag, false.
      {"Full",
       With(kMinimal, {{"spot_percentage", 70},
                       {"lifetime_period", "DAYS"},
                       {"draining_timeout", 120},
                       {"utilize_reserved_instances", true},
                       {"fallback_to_ondemand", true},
                       {"scaling_strategy", {{{"termination_policy", "newestInstance"}}}}}),
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": true, "persistence": {}, "risk": 70,
                       "lifetimePeriod": "DAYS", "drainingTimeout": 120, "utilizeReservedInstances": true,
                       "scalingStrategy": {"terminateAtEndOfBillingHour": false,
                                           "terminationPolicy": "newestInstance"}})")},
      // Unused reserved instances and a draining timeout of 0 are not sent.
      {"FalseAndZeroLeftOut", With(kMinimal, {{"utilize_reserved_instances", false}, {"draining_timeout", 0}}),
       json::parse(R"({"availabilityVsCost": "balanced", "fallbackToOd": false, "persistence": {}, "risk": 0})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole strategy is compared, so a member sent by mistake fails a case just as a missing
    // one does.
    EXPECT_EQ(created(c.config.dump())["strategy"], c.want);
  }
}

TEST_F(StrategyFields, HostRefusesBothSpotAndOnDemandAndASecondScalingStrategy) {
  // Returns the validation errors as a list. If the check itself cannot run, the EXPECT_TRUE
  // records the failure first; without it the empty list returned then would satisfy IsEmpty
  // below.
  auto errors = [&](json const& config) {
    auto got = schema::TestValidateConfig(resource_, config.dump());
    EXPECT_TRUE(got) << got.error().message();
    return got ? *got : std::vector<std::string>{};
  };
  // The accepted configuration comes first, to show that a percentage and a single
  // scaling-strategy block raise nothing by themselves.
  EXPECT_THAT(errors(With(kMinimal, {{"spot_percentage", 70}, {"scaling_strategy", {{{"termination_policy", "a"}}}}})),
              IsEmpty());
  // One conflicting pair is expected to give two errors, so declaring the conflict on just one of
  // the attributes would fail here.
  EXPECT_THAT(errors(With(kMinimal, {{"spot_percentage", 70}, {"ondemand_count", 1}})),
              ElementsAre(HasSubstr("conflicts with"), HasSubstr("conflicts with")));
  // Two blocks give a single error naming the attribute, which limits the list to one block.
  EXPECT_THAT(
      errors(With(kMinimal, {{"scaling_strategy", {{{"termination_policy", "a"}}, {{"termination_policy", "b"}}}}})),
      ElementsAre(HasSubstr("scaling_strategy")));
}

// A removed attribute does not always become null: the lifetime period and the scaling strategy
// do, the spot percentage sends risk 0, and the draining timeout sends nothing. Turning a flag off
// differs too, as utilize_reserved_instances false goes out as null.
TEST_F(StrategyFields, UpdateSendsChangedMembersAndNullForRemoved) {
  // Holds a percentage and no on-demand count, since the two conflict. The cases about removing a
  // count need the second state, `onDemand`.
  json const stored = With(
      kMinimal,
      {{"id", "sig-1"},
       {"spot_percentage", 70},
       {"lifetime_period", "DAYS"},
       {"draining_timeout", 120},
       {"utilize_reserved_instances", true},
       {"scaling_strategy", {{{"termination_policy", "newestInstance"}, {"terminate_at_end_of_billing_hour", true}}}}});
  json config = stored;
  // The id belongs to the state and not to a configuration. Without it `config` matches the stored
  // values exactly, which the NothingChanged case depends on.
  config.erase("id");
  // Sets the attribute to null in a copy, so that the cases do not affect one another.
  auto without = [&](char const* attribute) {
    json c = config;
    c[attribute] = nullptr;
    return c;
  };
  // A state with a count of 2 and no percentage. Going from 2 to 0 must send null here, although a
  // create with 0 sends the number 0.
  std::string const onDemand =
      json{{"id", "sig-1"}, {"orientation", "balanced"}, {"fallback_to_ondemand", false}, {"ondemand_count", 2}}.dump();
  // SpotToOnDemand is the row where two members change at once: dropping 70 and adding a count of
  // 1 sends both risk 0 and onDemandCount 1.
  expectUpdates(
      stored.dump(),
      {
          {"NothingChanged", config.dump(), false, updateWith(json::object())},
          // Both callbacks run: the percentage's removal sends risk 0.
          {"SpotToOnDemand", With(without("spot_percentage"), {{"ondemand_count", 1}}).dump(), true,
           updateWith({{"risk", 0}, {"onDemandCount", 1}})},
          {"LifetimeRemoved", without("lifetime_period").dump(), true, updateWith({{"lifetimePeriod", nullptr}})},
          // The timeout is computed: removing it keeps the stored one.
          {"DrainingTimeoutRemoved", without("draining_timeout").dump(), false, updateWith(json::object())},
          {"DrainingTimeoutChanged", With(config, {{"draining_timeout", 60}}).dump(), true,
           updateWith({{"drainingTimeout", 60}})},
          {"ReservedOff", With(config, {{"utilize_reserved_instances", false}}).dump(), true,
           updateWith({{"utilizeReservedInstances", nullptr}})},
          {"FallbackOn", With(config, {{"fallback_to_ondemand", true}}).dump(), true,
           updateWith({{"fallbackToOd", true}})},
          {"OrientationChanged", With(config, {{"orientation", "costOriented"}}).dump(), true,
           updateWith({{"availabilityVsCost", "costOriented"}})},
          {"ScalingStrategyRemoved", without("scaling_strategy").dump(), true,
           updateWith({{"scalingStrategy", nullptr}})},
      });
  // A count of 0, like a removed one, drops the count at the service.
  expectUpdates(onDemand, {
                              {"OnDemandZero", With(kMinimal, {{"ondemand_count", 0}}).dump(), true,
                               updateWith({{"onDemandCount", nullptr}})},
                              {"OnDemandRemoved", kMinimal.dump(), true, updateWith({{"onDemandCount", nullptr}})},
                          });
}

// The attributes fall into two groups on a read: the percentage and the count change only when the
// service reports them, and the others are overwritten in any case, with an empty value when
// unreported.
TEST_F(StrategyFields, ReadWritesTheStrategy) {
  aws::Strategy strategy;
  // A risk of 70.9 must read as 70, where rounding would give 71. The scaling strategy sets just
  // its policy, so its billing-hour flag has to read as false.
  strategy.SetRisk(70.9)
      .SetOnDemandCount(3)
      .SetAvailabilityVsCost("costOriented")
      .SetLifetimePeriod("HOURS")
      .SetDrainingTimeout(90)
      .SetUtilizeReservedInstances(true)
      .SetFallbackToOnDemand(true)
      .SetScalingStrategy(aws::ScalingStrategy{}.SetTerminationPolicy("default"));
  aws::Group full;
  full.SetStrategy(strategy);
  aws::Group negative;
  // Truncating -0.5 toward zero gives 0, where rounding down would give -1. The result also
  // differs from the stored 40, so it shows that the risk was written.
  negative.SetStrategy(aws::Strategy{}.SetRisk(-0.5));
  // A strategy that is present but empty, to be read the same way as a group without any strategy.
  aws::Group emptyStrategy;
  emptyStrategy.SetStrategy(aws::Strategy{});
  // The values differ from what the groups report, so a kept value can be told from a written one:
  // 40 has to survive a missing risk, while "DAYS" and the old scaling block have to go.
  json const stored = With(kMinimal, {{"id", "sig-1"},
                                      {"spot_percentage", 40},
                                      {"lifetime_period", "DAYS"},
                                      {"scaling_strategy", {{{"termination_policy", "old"}}}}});
  // Without a risk or a count the two are left as they were; the others read
  // as empty values.
  json const emptyRead = {{"spot_percentage", 40},
                          {"ondemand_count", nullptr},
                          {"orientation", ""},
                          {"lifetime_period", ""},
                          {"draining_timeout", 0},
                          {"utilize_reserved_instances", false},
                          {"fallback_to_ondemand", false},
                          {"scaling_strategy", json::array()}};
  // Full lists its attributes outright instead of extending `emptyRead`, as the strategy sets a
  // value for each of them.
  std::vector<ReadCase> const cases = {
      // The risk is truncated toward zero.
      {"Full",
       full,
       {{"spot_percentage", 70},
        {"ondemand_count", 3},
        {"orientation", "costOriented"},
        {"lifetime_period", "HOURS"},
        {"draining_timeout", 90},
        {"utilize_reserved_instances", true},
        {"fallback_to_ondemand", true},
        {"scaling_strategy", {{{"termination_policy", "default"}, {"terminate_at_end_of_billing_hour", false}}}}}},
      {"NegativeRiskTruncated", negative, With(emptyRead, {{"spot_percentage", 0}})},
      {"EmptyStrategy", emptyStrategy, emptyRead},
      {"NoStrategy", aws::Group{}, emptyRead},
  };
  expectReads(stored.dump(), cases);
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_strategy
