// The instance-type fields of `tarvenix_vandrell_aws`: the instance types a
// create and an update send, the weight faults, and the read-back (which
// leaves the weights alone).
#include "plugin/vandrell_aws_instance_types/fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_instance_types {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;
using testing::Only;
using testing::UpdatedGroup;
using testing::With;

// Drives configurations written as JSON through the inherited fixture and compares the JSON that
// comes out at the other end. Creates go through `createdTypes`, updates through `expectUpdates`
// against a group built by `updateWith`, and reads through `expectReads` against the state left
// behind. `kMinimal` is the base configuration that cases extend with `With`, and `weight` builds
// the blocks of the weights set. The weight expander is also called directly, without the fixture,
// to reach malformed lists.
class InstanceTypeFields : public testing::VandrellFields {
 protected:
  InstanceTypeFields() : VandrellFields(&vandrell_aws_instance_types::Setup) {}

  // The instance types a create sends, weights sorted by type (the host
  // lists a set's members in an order of its own).
  json createdTypes(json const& config) {
    // Narrowing the group to this one part keeps its other parts out of the comparison.
    json types = created(config.dump())["compute"]["instanceTypes"];
    // The check comes first because `[]` on a mutable JSON object inserts a null for a missing
    // key, and the result would then differ from an expectation without weights.
    if (types.contains("weights")) {
      // Expected weights must be written in this order: Full configures m5.large before c5.large
      // but expects c5.large first.
      std::sort(types["weights"].begin(), types["weights"].end(),
                [](json const& a, json const& b) { return a["instanceType"] < b["instanceType"]; });
    }
    return types;
  }

  // An empty object gives the group in which no instance type is sent. The whole group is
  // compared, so a member that strays into another part fails the case too.
  static json updateWith(json const& types) { return UpdatedGroup("/compute/instanceTypes", types); }
};

// A brace list holding one string becomes a JSON array, so the spot types here are ["m5.large"]
// while the on-demand type is a plain string.
json const kMinimal = {{"instance_types_ondemand", "m5.large"}, {"instance_types_spot", {"m5.large"}}};

// Uses the configuration's key names; the records sent carry the same pair as instanceType and
// weightedCapacity.
json weight(std::string const& type, int n) { return {{"instance_type", type}, {"weight", n}}; }

// Full lists its spot types out of alphabetical order, so sorting them on the way out would fail
// the case. Only the weights are compared without regard to order.
TEST_F(InstanceTypeFields, CreateSendsTheTypesInTheirOrder) {
  struct Case {
    std::string name;
    json config;
    json want;
  };
  std::vector<Case> const cases = {
      {"Minimal", kMinimal, json::parse(R"({"ondemand": "m5.large", "spot": ["m5.large"]})")},
      {"Full",
       With(kMinimal, {{"instance_types_spot", {"m5.xlarge", "c5.large", "m5.large"}},
                       {"instance_types_preferred_spot", {"c5.large"}},
                       {"instance_types_weights", {weight("m5.large", 2), weight("c5.large", 1)}}}),
       json::parse(R"({"ondemand": "m5.large", "spot": ["m5.xlarge", "c5.large", "m5.large"],
                       "preferredSpot": ["c5.large"], "weights": [{"instanceType": "c5.large", "weightedCapacity": 1},
                       {"instanceType": "m5.large", "weightedCapacity": 2}]})")},
      // An empty set of weights makes an empty list, which is left out.
      {"NoWeights", With(kMinimal, {{"instance_types_weights", json::array()}}),
       json::parse(R"({"ondemand": "m5.large", "spot": ["m5.large"]})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(createdTypes(c.config), c.want);
  }
}

// The faulty blocks come after a sound one, which shows that one bad block fails the whole list
// instead of being dropped. A block with neither part reports instance_type, so that part is
// checked before the weight. An entry that is no block is skipped without an error.
TEST(ExpandInstanceTypeWeights, ABlockMissingAPartFailsTheList) {
  schema::Map const sound{{"instance_type", "m5.large"}, {"weight", 2}};
  struct Case {
    std::string name;
    schema::List weights;
    std::string want;  // the error, "" for none
  };
  std::vector<Case> const cases = {
      {"NoWeight",
       {sound, schema::Map{{"instance_type", "c5.large"}}},
       "[ERROR] Invalid instance type weight: weight missing"},
      {"NeitherPart", {sound, schema::Map{}}, "[ERROR] Invalid instance type weight: instance_type missing"},
      {"NotABlockSkipped", {schema::Datum(), sound}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = expandAWSGroupInstanceTypeWeights(c.weights);
    // The ASSERT forms end the test before a failed result is dereferenced, or `front` is called
    // on an empty list.
    if (c.want.empty()) {
      ASSERT_TRUE(got) << got.error().message();
      ASSERT_EQ(got->size(), 1u);
      EXPECT_EQ(got->front().InstanceType, "m5.large");
      EXPECT_EQ(got->front().Weight, 2);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.want);
    }
  }
}

TEST_F(InstanceTypeFields, UpdateSendsChangedTypesAndNullForRemovedOptionalOnes) {
  // All four attributes are set, so each case below changes or removes exactly one of them.
  json const full = With(
      kMinimal, {{"instance_types_preferred_spot", {"c5.large"}}, {"instance_types_weights", {weight("m5.large", 2)}}});
  // The attribute stays in the configuration as an explicit null instead of being erased.
  auto without = [&](char const* attribute) {
    json config = full;
    config[attribute] = nullptr;
    return config.dump();
  };
  // The flag is false just for the case that repeats the stored values. A changed list is sent
  // whole: raising the m5.large weight from 2 to 3 sends the full weights list with 3 in it.
  expectUpdates(With(full, {{"id", "sig-1"}}).dump(),
                {
                    {"NothingChanged", full.dump(), false, updateWith(json::object())},
                    {"OnDemandChanged", With(full, {{"instance_types_ondemand", "c5.large"}}).dump(), true,
                     updateWith({{"ondemand", "c5.large"}})},
                    {"SpotChanged", With(full, {{"instance_types_spot", {"c5.large", "m5.large"}}}).dump(), true,
                     updateWith({{"spot", {"c5.large", "m5.large"}}})},
                    {"PreferredRemoved", without("instance_types_preferred_spot"), true,
                     updateWith({{"preferredSpot", nullptr}})},
                    {"WeightsRemoved", without("instance_types_weights"), true, updateWith({{"weights", nullptr}})},
                    {"WeightChanged", With(full, {{"instance_types_weights", {weight("m5.large", 3)}}}).dump(), true,
                     updateWith({{"weights", {{{"instanceType", "m5.large"}, {"weightedCapacity", 3}}}}})},
                });
}

// The full record carries a weight of 9 for c5.large, while the state holds 2 for m5.large. Taking
// weights from the record would therefore show up in the result.
TEST_F(InstanceTypeFields, ReadWritesTheTypesButNotTheWeights) {
  aws::InstanceTypes types;
  types.SetOnDemand("c5.large")
      .SetSpot(std::vector<std::string>{"c5.large", "m5.large"})
      .SetPreferredSpot(std::vector<std::string>{"m5.large"})
      .SetWeights(std::vector{aws::InstanceTypeWeight{}.SetInstanceType("c5.large").SetWeight(9)});
  aws::Compute compute;
  compute.SetInstanceTypes(types);
  aws::Group full;
  full.SetCompute(compute);
  aws::Group bare;
  // Instance types are present here but hold nothing, unlike the NoCompute case, where the part
  // around them is absent. Both must read the same.
  bare.SetCompute(aws::Compute{}.SetInstanceTypes(aws::InstanceTypes{}));
  // The weights are never read: each read leaves the stored ones.
  json const stored = With(kMinimal, {{"id", "sig-1"}, {"instance_types_weights", {weight("m5.large", 2)}}});
  // The keys listed here also choose what is compared, since `expectReads` looks only at
  // attributes the expectation names. Missing values overwrite the stored ones with "" or an empty
  // list.
  json const emptyRead = {{"instance_types_ondemand", ""},
                          {"instance_types_spot", json::array()},
                          {"instance_types_preferred_spot", json::array()},
                          {"instance_types_weights", stored["instance_types_weights"]}};
  std::vector<ReadCase> const cases = {
      {"Full", full,
       With(emptyRead, {{"instance_types_ondemand", "c5.large"},
                        {"instance_types_spot", {"c5.large", "m5.large"}},
                        {"instance_types_preferred_spot", {"m5.large"}}})},
      {"EmptyInstanceTypes", bare, emptyRead},
      {"NoCompute", aws::Group{}, emptyRead},
  };
  expectReads(stored.dump(), cases);
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_instance_types
