/*
 * Maps the scale-up and scale-down policy sets between the configuration and the scaling part of
 * the group. Setup registers two fields built by policyField, which differ only in their name and
 * in the member and setter of gcp::Scaling they use. On a write, expandPolicies turns the set into
 * policies or returns an error, and only a full success reaches the setter; on a read,
 * flattenPolicies turns the stored policies back into maps. Both directions and the schema use the
 * same attribute names, so a new attribute has to be added in all three places.
 */
#include "plugin/vandrell_gcp_scaling_policies/fields.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/commons/block_members.h"
#include "plugin/commons/field_rules.h"
#include "plugin/commons/scaling_actions.h"

namespace tarvenix::plugin::vandrell_gcp_scaling_policies {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;
using Policies = std::optional<std::vector<gcp::ScalingPolicy>>;

constexpr char kAffinity[] = "Vandrell_GCP_Scaling_Policies";

// Computed as well as optional, so a value the configuration leaves out may be filled in by the
// read.
schema::Schema optionalComputed(schema::ValueType type) { return {.type = type, .optional = true, .computed = true}; }
schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }

// The attributes that need no action: what is measured and where. The action and the condition are
// added by upDownScalingPolicySchema.
schema::Schema baseScalingPolicySchema() {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{
              .schema = {{"cooldown", commons::NotNegative(optionalComputed(schema::ValueType::kInt))},
                         {"dimensions",
                          {.type = schema::ValueType::kList,
                           .optional = true,
                           .elem = schema::Resource{.schema = {{"name", requiredString()},
                                                               {"value", {.type = schema::ValueType::kString,
                                                                          .optional = true}}}}}},
                         {"metric_name", requiredString()},
                         {"namespace", requiredString()},
                         {"policy_name", requiredString()},
                         {"source", optionalComputed(schema::ValueType::kString)},
                         {"statistic", optionalComputed(schema::ValueType::kString)},
                         {"unit", requiredString()}}}};
}

schema::Schema upDownScalingPolicySchema() {
  schema::Schema s = baseScalingPolicySchema();
  // A copy of the base block, so the additions below reach the returned schema only once the copy
  // is assigned back to `s.elem`.
  schema::Resource block = *s.elem.resource();
  // An adjustment other than 0 goes out only with `action_type`: refused at
  // plan time, and by the create and the update, with the same message, for
  // what was still unknown then.
  block.validateFunc = commons::RefuseActionTextsWithoutType;
  block.schema.insert({{"action_type", {.type = schema::ValueType::kString, .optional = true}},
                       {"adjustment", commons::NotNegative(optionalComputed(schema::ValueType::kInt))},
                       {"evaluation_periods", commons::NotNegative(optionalComputed(schema::ValueType::kInt))},
                       {"operator", optionalComputed(schema::ValueType::kString)},
                       {"period", commons::NotNegative(optionalComputed(schema::ValueType::kInt))},
                       {"threshold", commons::NotNegative({.type = schema::ValueType::kFloat, .required = true})}});
  s.elem = std::move(block);
  return s;
}

std::vector<gcp::Dimension> expandDimensions(schema::Datum const& list) {
  std::vector<gcp::Dimension> out;
  for (auto const& block : commons::Blocks(list)) {
    // A dimension needs both keys. `value` is optional in the schema, so a block without that key
    // is skipped; one whose value is present but empty is kept.
    if (!block.contains("name") || !block.contains("value")) continue;
    gcp::Dimension dimension;
    dimension.SetName(commons::TextMember(block, "name"));
    dimension.SetValue(commons::TextMember(block, "value"));
    out.push_back(std::move(dimension));
  }
  return out;
}

// An adjustment means nothing without its action type; the service would
// never see it, so it is refused before anything is sent. The adjustment is
// computed: a policy without an action type reads back without one.
Result<std::vector<gcp::ScalingPolicy>> expandPolicies(schema::Datum const& set, char const* attribute) {
  std::vector<gcp::ScalingPolicy> out;
  for (auto const& block : commons::Blocks(set)) {
    gcp::ScalingPolicy policy;
    // Read ahead of the action type because the adjustment is sent only as a part of the action.
    int64_t const adjustment = commons::IntMember(block, "adjustment");
    if (auto type = commons::NonEmptyText(block, "action_type")) {
      gcp::Action action;
      action.SetType(std::move(*type));
      // With an action type, an adjustment of 0 is sent too, unlike cooldown, period and
      // evaluation periods below, which go out only above 0.
      if (adjustment >= 0) action.SetAdjustment(adjustment);
      policy.SetAction(std::move(action));
    } else if (auto missing = commons::ActionTypeMissing(block, attribute)) {
      // One refused block ends the whole expansion: the policies already collected are dropped and
      // the caller gets the error alone.
      return std::move(*missing);
    }
    // 0 counts as not configured and leaves the member unset. flattenPolicies writes 0 for an
    // unset cooldown, so a configured 0 reads back as 0.
    if (int64_t v = commons::IntMember(block, "cooldown"); v > 0) policy.SetCooldown(v);
    // A list that yields no complete dimension leaves the member unset instead of sending an empty
    // vector.
    if (auto dimensions = expandDimensions(commons::Member(block, "dimensions")); !dimensions.empty())
      policy.SetDimensions(std::move(dimensions));
    if (int64_t v = commons::IntMember(block, "evaluation_periods"); v > 0) policy.SetEvaluationPeriods(v);
    if (auto v = commons::NonEmptyText(block, "metric_name")) policy.SetMetricName(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "namespace")) policy.SetNamespace(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "operator")) policy.SetOperator(std::move(*v));
    if (int64_t v = commons::IntMember(block, "period"); v > 0) policy.SetPeriod(v);
    if (auto v = commons::NonEmptyText(block, "source")) policy.SetSource(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "statistic")) policy.SetStatistic(std::move(*v));
    if (double v = commons::Member(block, "threshold").FloatOr(); v > 0) policy.SetThreshold(v);
    if (auto v = commons::NonEmptyText(block, "unit")) policy.SetUnit(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "policy_name")) policy.SetPolicyName(std::move(*v));
    // Namespace is set above only from a non-empty text, so a block without one adds no policy.
    // Its action has been checked by then and can still fail the write.
    if (policy.Namespace) out.push_back(std::move(policy));
  }
  return out;
}

// The condition (threshold, operator, periods) is written for every policy,
// the action's type and adjustment only with an action type: a policy
// without one reads back as configured.
schema::List flattenPolicies(std::vector<gcp::ScalingPolicy> const& policies) {
  schema::List out;
  for (auto const& p : policies) {
    // Unset members are stored as the zero value of their type. A policy with only a namespace "n"
    // and a period of 60 gives period 60, namespace "n", cooldown 0, threshold 0.0 and "" for the
    // other texts.
    schema::Map m{{"cooldown", p.Cooldown.value_or(0)},
                  {"metric_name", p.MetricName.value_or("")},
                  {"namespace", p.Namespace.value_or("")},
                  {"policy_name", p.PolicyName.value_or("")},
                  {"source", p.Source.value_or("")},
                  {"statistic", p.Statistic.value_or("")},
                  {"unit", p.Unit.value_or("")},
                  {"evaluation_periods", p.EvaluationPeriods.value_or(0)},
                  {"period", p.Period.value_or(0)},
                  {"operator", p.Operator.value_or("")},
                  {"threshold", p.Threshold.value_or(0.0)}};
    // The key is left out when there are no dimensions, so no empty list is stored.
    if (p.Dimensions && !p.Dimensions->empty()) {
      schema::List dims;
      for (auto const& dim : *p.Dimensions)
        dims.emplace_back(schema::Map{{"name", dim.Name.value_or("")}, {"value", dim.Value.value_or("")}});
      m.emplace("dimensions", std::move(dims));
    }
    // An action without a type is treated like no action: neither key is written. With a type but
    // no adjustment, the adjustment is stored as 0, so a type "x" alone gives "x" and 0.
    if (p.Action && p.Action->Type) {
      m.emplace("action_type", *p.Action->Type);
      m.emplace("adjustment", p.Action->Adjustment.value_or(0));
    }
    out.emplace_back(std::move(m));
  }
  return out;
}

// Builds the field for one direction. `member` is what the read looks at and `setter` what the
// write calls, so both must belong to the same direction.
commons::GenericField<W> policyField(char const* name, Policies gcp::Scaling::*member,
                                     gcp::Scaling& (gcp::Scaling::*setter)(Policies)) {
  // The lambda keeps `name` as a bare pointer, so the text must outlive the field; Setup passes
  // string literals.
  auto write = [name, setter](W& w, schema::ResourceData& d, bool update) -> Status {
    auto set = d.GetListIfSet(name);
    if (!set) {
      // On an update an unset attribute clears the policies with nullopt. On a create there is
      // nothing to clear, and the scaling part is not touched.
      if (update) (commons::ScalingOf(w.GetVandrell()).*setter)(std::nullopt);
      return {};
    }
    // Expanded before ScalingOf is called, so a refused policy leaves the wrapper as it was.
    auto policies = expandPolicies(*set, name);
    if (!policies) return std::move(policies).error();
    (commons::ScalingOf(w.GetVandrell()).*setter)(std::move(*policies));
    return {};
  };
  return commons::NewGenericField<W>(
      kAffinity, name, upDownScalingPolicySchema(),
      [name, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The result may be null, and the member may be empty without it being null; both cases
        // store an empty list, which removes policies left in the state.
        auto const* scaling = commons::FindScaling(w.GetVandrell());
        return commons::SetOrFail(d, name, scaling && (scaling->*member) ? flattenPolicies(*(scaling->*member))
                                                                          : schema::List{});
      },
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, false); },
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, true); });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(policyField("scaling_up_policy", &gcp::Scaling::Up, &gcp::Scaling::SetUp));
  fields.Add(policyField("scaling_down_policy", &gcp::Scaling::Down, &gcp::Scaling::SetDown));
}

}  // namespace tarvenix::plugin::vandrell_gcp_scaling_policies
