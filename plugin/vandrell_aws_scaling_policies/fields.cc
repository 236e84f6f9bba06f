/*
 * Translates three sets of configuration blocks into the policy lists of a group's scaling part,
 * and back. Setup builds one field per set through policyField, whose callbacks share a PolicySet
 * that names the attribute, the block shape and the scaling member to read and store. On create
 * and update the blocks are checked for a missing action type, then expanded and stored as a whole
 * list. On read the stored list is flattened into blocks with the keys that set's schema declares.
 * A single expander serves both shapes and tells them apart by what the block holds, while the
 * flattener is told the kind.
 */
#include "plugin/vandrell_aws_scaling_policies/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/scaling_actions.h"
#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_scaling_policies {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;

constexpr std::string_view kAffinity = "Vandrell_AWS_Scaling_Policies";

// ---- schemas -------------------------------------------------------------------

schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }
schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }

// The attributes every policy block holds.
schema::SchemaMap baseScalingPolicyAttributes() {
  return {
      {"policy_name", requiredString()},
      {"metric_name", requiredString()},
      {"namespace", requiredString()},
      {"source", {.type = schema::ValueType::kString, .optional = true, .computed = true}},
      {"statistic", {.type = schema::ValueType::kString, .optional = true, .defaultValue = "average"}},
      {"unit", {.type = schema::ValueType::kString, .optional = true, .defaultValue = "percent"}},
      {"cooldown", {.type = schema::ValueType::kInt, .optional = true, .defaultValue = 300}},
      {"dimensions",
       {.type = schema::ValueType::kList,
        .optional = true,
        .elem = schema::Resource{.schema = {{"name", requiredString()}, {"value", optionalString()}}}}},
  };
}

// Without `checkBlock` the nested resource carries a null validateFunc, as the target policies do.
schema::Schema policySet(schema::SchemaMap attributes, schema::ValidateFunc checkBlock = nullptr) {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes), .validateFunc = std::move(checkBlock)}};
}

// The action's type and texts sit directly in the policy block, with no nested action block.
// `target` is text here because it belongs to the action, while targetScalingPolicySchema declares
// the same name as a float; expandPolicy relies on that difference in type.
schema::Schema upDownScalingPolicySchema() {
  auto attributes = baseScalingPolicyAttributes();
  attributes.insert({
      {"threshold", {.type = schema::ValueType::kFloat, .required = true}},
      {"operator", {.type = schema::ValueType::kString, .optional = true, .computed = true}},
      {"evaluation_periods", {.type = schema::ValueType::kInt, .optional = true, .computed = true}},
      {"period", {.type = schema::ValueType::kInt, .optional = true, .computed = true}},
      {"is_enabled", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
      {"action_type", optionalString()},
      {"adjustment", optionalString()},
      {"min_target_capacity", optionalString()},
      {"max_target_capacity", optionalString()},
      {"minimum", optionalString()},
      {"maximum", optionalString()},
      {"target", optionalString()},
  });
  // Only these blocks can hold action texts, so only they get the check that refuses such texts
  // without an `action_type`.
  return policySet(std::move(attributes), commons::RefuseActionTextsWithoutType);
}

schema::Schema targetScalingPolicySchema() {
  auto attributes = baseScalingPolicyAttributes();
  attributes.insert({
      {"target", {.type = schema::ValueType::kFloat, .required = true}},
      {"predictive_mode", optionalString()},
      {"max_capacity_per_scale", optionalString()},
  });
  return policySet(std::move(attributes));
}

// ---- reading blocks --------------------------------------------------------------

std::optional<std::string> nonEmptyText(schema::Map const& block, char const* key) {
  // A missing key, a value of another type and an empty text all give nullopt, so the caller
  // leaves the member unset and no empty string is stored. The type test has to come before
  // AsString because `target` is a float in one kind of block and text in the other.
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

std::optional<double> number(schema::Map const& block, char const* key) {
  // Integers pass as well as floats, but text does not: an action's `target` of "50" gives nullopt
  // here, while a target policy's 50.0 gives 50.0.
  auto it = block.find(key);
  if (it == block.end() || !(it->second.IsFloat() || it->second.IsInt())) return std::nullopt;
  return it->second.FloatOr();
}

std::optional<int64_t> positiveInt(schema::Map const& block, char const* key) {
  // Zero and negative values count as not given. A `cooldown` of 300 is returned, one of 0 leaves
  // the policy's cooldown unset.
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsInt() || it->second.AsInt() <= 0) return std::nullopt;
  return it->second.AsInt();
}

// The action's texts besides its type, each copied when not empty.
struct ActionText {
  char const* attribute;
  std::optional<std::string> aws::Action::*member;
};
// Shared by expandPolicy and flattenPolicy, so an entry works in both directions. A further action
// text needs an entry here and an attribute of the same name in upDownScalingPolicySchema.
constexpr ActionText kActionTexts[] = {
    {"adjustment", &aws::Action::Adjustment},
    {"min_target_capacity", &aws::Action::MinTargetCapacity},
    {"max_target_capacity", &aws::Action::MaxTargetCapacity},
    {"minimum", &aws::Action::Minimum},
    {"maximum", &aws::Action::Maximum},
    {"target", &aws::Action::Target},
};

// Takes blocks of either kind. Members whose attribute is absent or unusable stay unset, which
// later code reads as "not given": the caller drops a policy without Namespace, and the end of
// this function tests Threshold.
aws::ScalingPolicy expandPolicy(schema::Map const& block) {
  aws::ScalingPolicy policy;
  if (auto v = nonEmptyText(block, "policy_name")) policy.SetPolicyName(std::move(*v));
  if (auto v = nonEmptyText(block, "metric_name")) policy.SetMetricName(std::move(*v));
  if (auto v = nonEmptyText(block, "namespace")) policy.SetNamespace(std::move(*v));
  if (auto v = nonEmptyText(block, "source")) policy.SetSource(std::move(*v));
  if (auto v = nonEmptyText(block, "statistic")) policy.SetStatistic(std::move(*v));
  if (auto v = nonEmptyText(block, "unit")) policy.SetUnit(std::move(*v));
  // Must run before the test of policy.Threshold further down, which decides whether the target
  // attributes are read at all.
  if (auto v = number(block, "threshold"); v && *v > 0) policy.SetThreshold(*v);
  if (auto v = nonEmptyText(block, "operator")) policy.SetOperator(std::move(*v));
  if (auto v = positiveInt(block, "period")) policy.SetPeriod(*v);
  if (auto v = positiveInt(block, "evaluation_periods")) policy.SetEvaluationPeriods(*v);
  if (auto v = positiveInt(block, "cooldown")) policy.SetCooldown(*v);
  // Tests presence and type but not the value, so an explicit false is stored. Target blocks
  // declare no such attribute, and their member stays unset.
  if (auto it = block.find("is_enabled"); it != block.end() && it->second.IsBool()) {
    policy.SetIsEnabled(it->second.AsBool());
  }
  if (auto it = block.find("dimensions"); it != block.end()) {
    // An empty list leaves Dimensions unset, and flattenPolicy likewise omits the key for an empty
    // list.
    auto dimensions = expandAWSGroupScalingPolicyDimensions(it->second.ListOr());
    if (!dimensions.empty()) policy.SetDimensions(std::move(dimensions));
  }
  // The type decides whether there is an action: without it the other action texts would be
  // dropped silently, which is why policyField runs commons::ActionTypeMissing over the blocks
  // before expanding them.
  if (auto type = nonEmptyText(block, "action_type")) {
    aws::Action action;
    action.SetType(std::move(*type));
    for (auto const& part : kActionTexts) {
      // `part.member` binds first and yields the pointer to member, which `.*` then applies to the
      // action. Texts that are missing or empty leave the action's member unset.
      if (auto v = nonEmptyText(block, part.attribute)) action.*part.member = std::move(*v);
    }
    policy.SetAction(std::move(action));
  }
  // Target policies have no threshold; in up and down blocks `target` is a
  // text of the action and never a number.
  if (!policy.Threshold) {
    // Zero is a valid target, unlike a threshold: `target` 0.0 is stored, -1.0 is not. An up block
    // with threshold 80 and `target` "5" never gets here, and its "5" has already gone to the
    // action if it has a type.
    if (auto v = number(block, "target"); v && *v >= 0) policy.SetTarget(*v);
    if (auto v = nonEmptyText(block, "predictive_mode")) {
      aws::Predictive predictive;
      predictive.Mode = std::move(*v);
      policy.SetPredictive(std::move(predictive));
    }
    if (auto v = nonEmptyText(block, "max_capacity_per_scale")) policy.SetMaxCapacityPerScale(std::move(*v));
  }
  return policy;
}

// The seven common attributes are written for either kind, with an empty text or 0 standing for a
// member the policy lacks.
schema::Map flattenPolicy(aws::ScalingPolicy const& policy, PolicyKind kind) {
  schema::Map block{
      {"policy_name", policy.PolicyName.value_or("")}, {"metric_name", policy.MetricName.value_or("")},
      {"namespace", policy.Namespace.value_or("")},    {"source", policy.Source.value_or("")},
      {"statistic", policy.Statistic.value_or("")},    {"unit", policy.Unit.value_or("")},
      {"cooldown", policy.Cooldown.value_or(0)},
  };
  // An absent list and an empty one look the same in the block: neither writes the key.
  if (policy.Dimensions && !policy.Dimensions->empty()) {
    schema::List dimensions;
    for (auto const& dimension : *policy.Dimensions) {
      dimensions.emplace_back(
          schema::Map{{"name", dimension.Name.value_or("")}, {"value", dimension.Value.value_or("")}});
    }
    block.emplace("dimensions", std::move(dimensions));
  }
  // Returns early because the target schema declares no threshold, operator, period or
  // `is_enabled`; keys written below would have no attribute to go to.
  if (kind == PolicyKind::kTarget) {
    block.emplace("target", policy.Target.value_or(0.0));
    if (policy.Predictive && policy.Predictive->Mode) block.emplace("predictive_mode", *policy.Predictive->Mode);
    if (policy.MaxCapacityPerScale) block.emplace("max_capacity_per_scale", *policy.MaxCapacityPerScale);
    return block;
  }
  // An action without a type counts as no action, matching expandPolicy, which creates one only
  // when there is a type.
  bool const hasAction = policy.Action && policy.Action->Type;
  if (hasAction) {
    block.emplace("action_type", *policy.Action->Type);
    // Writes `target` as text. It cannot collide with the numeric `target` above, since target
    // policies have already returned. Texts the action lacks become empty strings, which
    // expandPolicy reads back as unset.
    for (auto const& part : kActionTexts) block.emplace(part.attribute, ((*policy.Action).*part.member).value_or(""));
  }
  // What the service holds is written with or without an action, so that a
  // policy the configuration wrote plans no change; with an action all four
  // are written, zero values included.
  if (hasAction || policy.EvaluationPeriods) block.emplace("evaluation_periods", policy.EvaluationPeriods.value_or(0));
  // For example, a policy holding threshold 80 and period 60 but no action gets just those two of
  // the four keys. With an action it also gets `evaluation_periods` 0 and an empty `operator`.
  if (hasAction || policy.Period) block.emplace("period", policy.Period.value_or(0));
  if (hasAction || policy.Threshold) block.emplace("threshold", policy.Threshold.value_or(0.0));
  if (hasAction || policy.Operator) block.emplace("operator", policy.Operator.value_or(""));
  block.emplace("is_enabled", policy.IsEnabled.value_or(false));
  return block;
}

// ---- callbacks -------------------------------------------------------------------

// One of the three sets and the list of the scaling part it fills.
struct PolicySet {
  // A plain pointer that is copied into callbacks which outlive Setup, so it must point to text
  // that lasts as long as the program, as the literals in Setup do.
  char const* attribute;
  PolicyKind kind;
  // Read by the read callback, while `store` does the writing. Both must name the same list, and
  // the types cannot enforce it because the three lists share one type.
  std::optional<std::vector<aws::ScalingPolicy>> aws::Scaling::*list;
  aws::Scaling& (aws::Scaling::*store)(std::optional<std::vector<aws::ScalingPolicy>>);
};

// The callbacks capture `set` by value because the parameter is gone by the time they run.
// `create` is a named lambda so that the update callback can reuse it.
commons::GenericField<W> policyField(PolicySet set, schema::Schema schema) {
  auto create = [set](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto blocks = d.GetListIfSet(set.attribute)) {
      // Values unknown at plan time are checked here, before any request.
      for (auto const& block : *blocks)
        if (block.IsMap())
          if (auto missing = commons::ActionTypeMissing(block.AsMap(), set.attribute)) return std::move(*missing);
      (commons::ScalingOf(w.GetVandrell()).*set.store)(expandAWSGroupScalingPolicies(*blocks));
    }
    // Also reached when the set is not configured, in which case the group's scaling part has not
    // been touched.
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = set.attribute,
      .schema = std::move(schema),
      .onRead = [set](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Looks at the member directly and tests the part before its list, since either may be
        // missing. In both cases the attribute is set to a null datum; a list that is present but
        // empty is still flattened, to an empty list.
        auto const& scaling = w.GetVandrell().Scaling;
        if (!scaling || !((*scaling).*set.list)) return commons::SetOrFail(d, set.attribute, schema::Datum());
        return commons::SetOrFail(d, set.attribute, flattenAWSGroupScalingPolicy(*((*scaling).*set.list), set.kind));
      },
      .onCreate = create,
      // A removed set goes out as null, so that the service drops its policies.
      .onUpdate = [set, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Handled apart because `create` does nothing for an absent set, so the removal would
        // otherwise never reach the group.
        if (!d.GetListIfSet(set.attribute)) {
          (commons::ScalingOf(w.GetVandrell()).*set.store)(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  });
}

}  // namespace

std::vector<aws::ScalingPolicy> expandAWSGroupScalingPolicies(schema::List const& blocks) {
  std::vector<aws::ScalingPolicy> policies;
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    auto policy = expandPolicy(block.AsMap());
    // expandPolicy leaves Namespace unset for a missing key and for an empty text, so this one
    // test covers both. Three blocks of which one has an empty namespace give two policies, and
    // positions in the result need not match positions in the input.
    if (policy.Namespace) policies.push_back(std::move(policy));
  }
  return policies;
}

std::vector<aws::Dimension> expandAWSGroupScalingPolicyDimensions(schema::List const& list) {
  std::vector<aws::Dimension> dimensions;
  for (auto const& item : list) {
    if (!item.IsMap()) continue;
    auto const& m = item.AsMap();
    auto name = m.find("name");
    auto value = m.find("value");
    // The keys must be present, but their values may be empty: a `name` with an empty `value`
    // still becomes a dimension.
    if (name == m.end() || value == m.end()) continue;
    aws::Dimension dimension;
    dimension.Name = name->second.StringOr();
    dimension.Value = value->second.StringOr();
    dimensions.push_back(std::move(dimension));
  }
  return dimensions;
}

schema::List flattenAWSGroupScalingPolicy(std::vector<aws::ScalingPolicy> const& policies, PolicyKind kind) {
  schema::List out;
  out.reserve(policies.size());
  for (auto const& policy : policies) out.emplace_back(flattenPolicy(policy, kind));
  return out;
}

// In each entry the kind has to agree with the schema beside it, because flattenPolicy picks the
// keys by kind and the schema must declare them.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(policyField({"scaling_up_policy", PolicyKind::kUpDown, &aws::Scaling::Up, &aws::Scaling::SetUp},
                         upDownScalingPolicySchema()));
  fields.Add(policyField({"scaling_down_policy", PolicyKind::kUpDown, &aws::Scaling::Down, &aws::Scaling::SetDown},
                         upDownScalingPolicySchema()));
  fields.Add(
      policyField({"scaling_target_policy", PolicyKind::kTarget, &aws::Scaling::Target, &aws::Scaling::SetTarget},
                  targetScalingPolicySchema()));
}

}  // namespace tarvenix::plugin::vandrell_aws_scaling_policies
