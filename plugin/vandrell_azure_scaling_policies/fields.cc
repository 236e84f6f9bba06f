/*
 * Translates the group's scale-up and scale-down policies between the resource data and the
 * service's scaling record. Setup registers two fields built by policyField, which differ in name,
 * in the list they read and in the setter they write through. On the way out, blocks are checked
 * for a missing action type, expanded one by one, and stored as a list; on the way back
 * flattenPolicy rebuilds each block. The action is nested in the service's policy but flat in the
 * configuration, so both directions fold and unfold it around `action_type`, with kActionTexts as
 * their shared table.
 */
#include "plugin/vandrell_azure_scaling_policies/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/result.h"
#include "plugin/commons/field_rules.h"
#include "plugin/commons/scaling_actions.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_scaling_policies {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;
using Policies = std::optional<std::vector<azure::ScalingPolicy>>;

// A text is either required or optional, never both, and is optional by default.
schema::Schema text(bool required = false) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}
// Optional and computed together: when the configuration leaves the value out, the one the service
// chose may stand in the state without planning a change.
schema::Schema computed(schema::ValueType type) { return {.type = type, .optional = true, .computed = true}; }

// The action's texts besides its type.
struct ActionText {
  char const* attribute;
  std::optional<std::string> azure::Action::*member;
};
// expandPolicy and flattenPolicy both loop over this table, so a new text added here is sent and
// read back at once; upDownScalingPolicySchema needs the attribute as well. The type is not listed
// because it decides whether there is an action at all.
constexpr ActionText kActionTexts[] = {
    {"adjustment", &azure::Action::Adjustment},
    {"min_target_capacity", &azure::Action::MinTargetCapacity},
    {"max_target_capacity", &azure::Action::MaxTargetCapacity},
    {"minimum", &azure::Action::Minimum},
    {"maximum", &azure::Action::Maximum},
    {"target", &azure::Action::Target},
};

// Zero, a negative number and a value that is no integer all give nullopt, so the caller leaves
// the member unset: a `period` of 300 is sent, a `period` of 0 is not.
std::optional<int64_t> positiveInt(schema::Map const& block, char const* key) {
  auto const& v = commons::AzureBlockValue(block, key);
  if (!v.IsInt() || v.AsInt() <= 0) return std::nullopt;
  return v.AsInt();
}

azure::ScalingPolicy expandPolicy(schema::Map const& block) {
  azure::ScalingPolicy policy;
  if (auto v = commons::AzureBlockText(block, "policy_name")) policy.SetPolicyName(*v);
  if (auto v = commons::AzureBlockText(block, "metric_name")) policy.SetMetricName(*v);
  if (auto v = commons::AzureBlockText(block, "namespace")) policy.SetNamespace(*v);
  if (auto v = commons::AzureBlockText(block, "statistic")) policy.SetStatistic(*v);
  if (auto v = commons::AzureBlockText(block, "unit")) policy.SetUnit(*v);
  // The same rule as for the integers: 0.5 is set, 0 is left unset.
  if (double v = commons::AzureBlockValue(block, "threshold").FloatOr(); v > 0) policy.SetThreshold(v);
  if (auto v = commons::AzureBlockText(block, "operator")) policy.SetOperator(*v);
  if (auto v = positiveInt(block, "period")) policy.SetPeriod(*v);
  if (auto v = positiveInt(block, "evaluation_periods")) policy.SetEvaluationPeriods(*v);
  if (auto v = positiveInt(block, "cooldown")) policy.SetCooldown(*v);
  auto dimensions = expandAzureGroupScalingPolicyDimensions(commons::AzureBlockValue(block, "dimensions").ListOr());
  // No dimensions leaves the member unset, so an empty list is not sent.
  if (!dimensions.empty()) policy.SetDimensions(std::move(dimensions));

  auto type = commons::AzureBlockText(block, "action_type");
  // Without a type the policy goes out with no action and the other action texts are dropped;
  // create refuses such a block before it gets this far.
  if (!type) return policy;
  azure::Action action;
  action.SetType(*type);
  for (auto const& part : kActionTexts) {
    // An empty text leaves its member unset in the action.
    if (auto v = commons::AzureBlockText(block, part.attribute)) action.*part.member = std::move(*v);
  }
  policy.SetAction(std::move(action));
  return policy;
}

// Inverse of expandPolicy for one policy. The six attributes set first are stored even if the
// service left them out, as "" or 0, while the later ones depend on what the answer holds.
schema::Map flattenPolicy(azure::ScalingPolicy const& policy) {
  schema::Map block{
      {"policy_name", policy.PolicyName.value_or("")}, {"metric_name", policy.MetricName.value_or("")},
      {"namespace", policy.Namespace.value_or("")},    {"statistic", policy.Statistic.value_or("")},
      {"unit", policy.Unit.value_or("")},              {"cooldown", policy.Cooldown.value_or(0)},
  };
  if (policy.Dimensions && !policy.Dimensions->empty()) {
    schema::List dimensions;
    for (auto const& dimension : *policy.Dimensions) {
      dimensions.emplace_back(
          schema::Map{{"name", dimension.Name.value_or("")}, {"value", dimension.Value.value_or("")}});
    }
    block.emplace("dimensions", std::move(dimensions));
  }
  // An action without a type counts as none, since `action_type` is what marks an action in the
  // block.
  bool const hasAction = policy.Action && policy.Action->Type;
  if (hasAction) {
    block.emplace("action_type", *policy.Action->Type);
    // With an action, the six texts of the table are stored, a missing one as "".
    for (auto const& part : kActionTexts) block.emplace(part.attribute, ((*policy.Action).*part.member).value_or(""));
  }
  // Without an action these are still the policy's own: a policy the
  // configuration wrote without one plans no change.
  if (hasAction || policy.EvaluationPeriods) block.emplace("evaluation_periods", policy.EvaluationPeriods.value_or(0));
  // With an action and no period, 0 is stored; with no action but a period of 300, 300 is stored;
  // with neither, the key is left out.
  if (hasAction || policy.Period) block.emplace("period", policy.Period.value_or(0));
  if (hasAction || policy.Threshold) block.emplace("threshold", policy.Threshold.value_or(0.0));
  if (hasAction || policy.Operator) block.emplace("operator", policy.Operator.value_or(""));
  return block;
}

// Builds the field for one direction of scaling. `list` is the member the read takes from and
// `store` the setter the create and update write through, so the two must belong to the same list.
commons::GenericField<W> policyField(char const* name, Policies azure::Scaling::*list,
                                     azure::Scaling& (azure::Scaling::*store)(Policies)) {
  auto create = [name, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The blocks are all checked before the list is stored, so one bad block fails the call with
    // the scaling record untouched.
    auto blocks = d.GetListIfSet(name);
    if (!blocks) return {};
    // Values unknown at plan time are checked here, before any request.
    for (auto const& block : *blocks)
      if (block.IsMap())
        if (auto missing = commons::ActionTypeMissing(block.AsMap(), name)) return std::move(*missing);
    (commons::AzureScalingOf(w.GetVandrell()).*store)(expandAzureGroupScalingPolicies(*blocks));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = upDownScalingPolicySchema(),
      .onRead = [name, list](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& scaling = w.GetVandrell().Scaling;
        schema::List blocks;
        // Both the scaling record and the list inside it may be absent; in either case the empty
        // list is stored and the policies leave the state.
        if (scaling && (*scaling).*list) blocks = flattenAzureGroupScalingPolicy(*((*scaling).*list));
        return commons::SetOrFail(d, name, blocks);
      },
      .onCreate = create,
      // Removed: the list is sent as null.
      .onUpdate = [name, store, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Create treats an unset attribute as nothing to do, so the removal must be caught here or
        // the service would keep its policies.
        if (!d.GetListIfSet(name)) {
          (commons::AzureScalingOf(w.GetVandrell()).*store)(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  });
}

}  // namespace

// The attributes of a policy that do not concern its action or its trigger;
// upDownScalingPolicySchema extends this set.
schema::Schema baseScalingPolicySchema() {
  schema::Resource block{.schema = {
                             {"policy_name", text(true)},
                             {"metric_name", text(true)},
                             {"namespace", text(true)},
                             {"statistic", computed(schema::ValueType::kString)},
                             {"unit", text()},
                             {"cooldown", commons::NotNegative(computed(schema::ValueType::kInt))},
                             {"dimensions",
                              {.type = schema::ValueType::kList,
                               .optional = true,
                               .elem = schema::Resource{.schema = {{"name", text(true)}, {"value", text()}}}}},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = std::move(block)};
}

schema::Schema upDownScalingPolicySchema() {
  schema::Schema set = baseScalingPolicySchema();
  // This is a copy, so the additions below reach the set only through the assignment to `set.elem`
  // at the end.
  schema::Resource block = *set.elem.resource();
  // The action's texts go out only with `action_type`: refused at plan time,
  // and by the create and the update, with the same message, for what was
  // still unknown then.
  block.validateFunc = commons::RefuseActionTextsWithoutType;
  // None of these names occurs in the base block, so the insert replaces nothing.
  block.schema.insert({
      {"threshold", commons::NotNegative({.type = schema::ValueType::kFloat, .required = true})},
      {"adjustment", text()},
      {"min_target_capacity", text()},
      {"max_target_capacity", text()},
      {"operator", computed(schema::ValueType::kString)},
      {"evaluation_periods", commons::NotNegative(computed(schema::ValueType::kInt))},
      {"period", commons::NotNegative(computed(schema::ValueType::kInt))},
      {"minimum", text()},
      {"maximum", text()},
      {"target", text()},
      {"action_type", text()},
  });
  set.elem = std::move(block);
  return set;
}

// A policy without a namespace is dropped, so the result can be shorter than the input: three
// blocks of which one has an empty `namespace` give two policies. An element that is no map has no
// namespace either and goes the same way.
std::vector<azure::ScalingPolicy> expandAzureGroupScalingPolicies(schema::List const& blocks) {
  std::vector<azure::ScalingPolicy> policies;
  policies.reserve(blocks.size());
  for (auto const& item : blocks) {
    auto policy = expandPolicy(item.MapOr());
    if (policy.Namespace) policies.push_back(std::move(policy));
  }
  return policies;
}

std::vector<azure::Dimension> expandAzureGroupScalingPolicyDimensions(schema::List const& blocks) {
  std::vector<azure::Dimension> dimensions;
  for (auto const& item : blocks) {
    if (!item.IsMap()) continue;
    auto const& m = item.AsMap();
    auto name = m.find("name");
    auto value = m.find("value");
    // Both keys must be present, but their texts may be empty: a block with `value` as "" gives a
    // dimension with an empty value, while one with no `value` key is skipped.
    if (name == m.end() || value == m.end()) continue;
    azure::Dimension dimension;
    dimension.SetName(name->second.StringOr());
    dimension.SetValue(value->second.StringOr());
    dimensions.push_back(std::move(dimension));
  }
  return dimensions;
}

// Gives one block per policy, in the service's order; unlike the expansion it drops none, even one
// without a namespace.
schema::List flattenAzureGroupScalingPolicy(std::vector<azure::ScalingPolicy> const& policies) {
  schema::List out;
  out.reserve(policies.size());
  for (auto const& policy : policies) out.emplace_back(flattenPolicy(policy));
  return out;
}

// The name, the member read and the setter have to match in each call: a mix-up would compile, as
// both lists have the same type, and would swap or lose policies.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(policyField("scaling_up_policy", &azure::Scaling::Up, &azure::Scaling::SetUp));
  fields.Add(policyField("scaling_down_policy", &azure::Scaling::Down, &azure::Scaling::SetDown));
}

}  // namespace tarvenix::plugin::vandrell_azure_scaling_policies
