/*
 * Maps four sets of scaling-policy blocks onto two records of the scaler, each with an up and a
 * down list. One helper builds all four fields, with member pointers choosing the record and the
 * list. On create and update the blocks are checked, expanded into policies and set as a whole
 * list; on read the list is flattened back into blocks. The expand and flatten functions must
 * agree on keys and on how absent values look, because the blocks live in a set and a difference
 * in one value makes a different element.
 */
#include "plugin/dornetta_aws_scaling_policies/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/scaling_actions.h"

namespace tarvenix::plugin::dornetta_aws_scaling_policies {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kTaskAffinity = "Dornetta_Task_AWS_Scaling_Polices";
constexpr std::string_view kCoreAffinity = "Dornetta_Core_AWS_Scaling_Polices";

using PolicyList = std::optional<std::vector<dornetta::ScalingPolicy>> dornetta::Scaling::*;
using PolicySetter = dornetta::Scaling& (dornetta::Scaling::*)(std::optional<std::vector<dornetta::ScalingPolicy>>);

// The element names here are the keys that the expand and flatten functions use, so a rename has
// to be made in all three places.
schema::Schema upDownScalingPolicySchema() {
  auto text = [](bool required) {
    return schema::Schema{.type = schema::ValueType::kString, .optional = !required, .required = required};
  };
  // Optional and computed together let a value the service picks stand in for one the
  // configuration omits, without planning a change.
  auto computed = [](schema::ValueType type) {
    return schema::Schema{.type = type, .optional = true, .computed = true};
  };
  // A negative count is never sent, and the service's value would plan a
  // change on every run: refused when the configuration is checked.
  auto count = [&] { return commons::NotNegative(computed(schema::ValueType::kInt)); };
  // The capacity and adjustment values are texts, not numbers, so that an empty one can mean unset
  // while "0" remains a value that is sent.
  schema::Resource block{.schema = {
                             {"policy_name", text(true)},
                             {"namespace", text(true)},
                             {"metric_name", text(true)},
                             {"dimensions",
                              {.type = schema::ValueType::kMap, .optional = true, .elem = schema::ValueType::kString}},
                             {"statistic", computed(schema::ValueType::kString)},
                             {"unit", text(true)},
                             {"threshold", commons::NotNegative({.type = schema::ValueType::kFloat, .required = true})},
                             {"period", count()},
                             {"evaluation_periods", count()},
                             {"cooldown", count()},
                             {"operator", computed(schema::ValueType::kString)},
                             {"action_type", text(false)},
                             {"adjustment", text(false)},
                             {"min_target_capacity", text(false)},
                             {"max_target_capacity", text(false)},
                             {"minimum", text(false)},
                             {"maximum", text(false)},
                             {"target", text(false)},
                         },
                         .validateFunc = commons::RefuseActionTextsWithoutType};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

// One attribute over one list of one of the two scaling records.
void addPolicies(commons::FieldsMap<W>& fields, std::string_view affinity, std::string_view name,
                 std::optional<dornetta::Scaling> dornetta::Scaler::*scaling, PolicyList list, PolicySetter setter) {
  // An owned copy of the name, captured by value below, since the steps run after this function
  // has returned.
  std::string const key(name);
  // The checks run over all blocks before the setter is called, so a block with action texts but
  // no type ends the step with the scaling record unchanged. For core_scaling_down_policy, for
  // example, the pointers select CoreScaling and SetDown, which leaves the up list of the same
  // record alone.
  auto create = [key, scaling, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto blocks = d.GetListIfSet(key);
    // Nothing configured means the scaling record is not touched on create. The update step needs
    // its own branch for this case.
    if (!blocks) return {};
    // Values unknown at plan time are checked here, before any request.
    for (auto const& block : *blocks)
      if (block.IsMap())
        if (auto missing = commons::ActionTypeMissing(block.AsMap(), key)) return std::move(*missing);
    (commons::PartOf(w.GetDornettaAWS().*scaling).*setter)(expandDornettaAWSScalingPolicies(*blocks));
    return {};
  };
  // Every block removed goes out as null, so that the service drops the list.
  auto update = [key, scaling, setter, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
    // A set that still has blocks is sent in full, so the service receives the complete list and
    // not the difference.
    if (d.GetListIfSet(key)) return create(w, d, meta);
    (commons::PartOf(w.GetDornettaAWS().*scaling).*setter)(std::nullopt);
    return {};
  };
  fields.Add(commons::NewGenericField<W>(
      affinity, name, upDownScalingPolicySchema(),
      [key, scaling, list](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& record = w.GetDornettaAWS().*scaling;
        // Two optionals are tested in turn, the record and then the list in it. If either is
        // missing, an empty set is stored, so policies that are gone from the service also leave
        // the state.
        if (!record || !(*record.*list)) return commons::SetOrFail(d, key, schema::List{});
        return commons::SetOrFail(d, key, flattenDornettaAWSScalingPolicy(*(*record.*list)));
      },
      create, update));
}

// Skips the setter for an empty text, which keeps an unset member apart from one set to "0".
void setIfNotEmpty(dornetta::Action& action, dornetta::Action& (dornetta::Action::*setter)(std::optional<std::string>),
                   std::string value) {
  if (!value.empty()) (action.*setter)(std::move(value));
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  SetupTaskScalingPolicies(fields);
  SetupCoreScalingPolicies(fields);
}

void SetupTaskScalingPolicies(commons::FieldsMap<W>& fields) {
  // The list pointer is used for reading and the setter for writing, so both have to name the same
  // list; a mismatch would still compile, as the up and down members have the same types.
  addPolicies(fields, kTaskAffinity, "task_scaling_up_policy", &dornetta::Scaler::Scaling, &dornetta::Scaling::Up,
              &dornetta::Scaling::SetUp);
  addPolicies(fields, kTaskAffinity, "task_scaling_down_policy", &dornetta::Scaler::Scaling, &dornetta::Scaling::Down,
              &dornetta::Scaling::SetDown);
}

void SetupCoreScalingPolicies(commons::FieldsMap<W>& fields) {
  // The same Up and Down members as for the task group, but reached through CoreScaling, which
  // keeps the two groups' policies apart.
  addPolicies(fields, kCoreAffinity, "core_scaling_up_policy", &dornetta::Scaler::CoreScaling, &dornetta::Scaling::Up,
              &dornetta::Scaling::SetUp);
  addPolicies(fields, kCoreAffinity, "core_scaling_down_policy", &dornetta::Scaler::CoreScaling,
              &dornetta::Scaling::Down, &dornetta::Scaling::SetDown);
}

std::vector<dornetta::ScalingPolicy> expandDornettaAWSScalingPolicies(schema::List const& blocks) {
  std::vector<dornetta::ScalingPolicy> out;
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    dornetta::ScalingPolicy policy;
    // Reads a text of the current block, with empty standing for absent, so the tests below treat
    // an omitted attribute and an empty one alike.
    auto text = [&](char const* key) { return block[key].StringOr(); };
    if (auto v = text("policy_name"); !v.empty()) policy.SetPolicyName(std::move(v));
    if (auto v = text("namespace"); !v.empty()) policy.SetNamespace(std::move(v));
    if (auto v = text("metric_name"); !v.empty()) policy.SetMetricName(std::move(v));
    if (auto v = text("statistic"); !v.empty()) policy.SetStatistic(std::move(v));
    if (auto v = text("unit"); !v.empty()) policy.SetUnit(std::move(v));
    if (auto v = text("operator"); !v.empty()) policy.SetOperator(std::move(v));
    // A threshold of 0 stays unset, and the flatten function turns an unset threshold into 0, so
    // the value comes back as configured. The counts below follow the same pattern.
    if (double v = block["threshold"].FloatOr(); v > 0) policy.SetThreshold(v);
    if (int64_t v = block["period"].IntOr(); v > 0) policy.SetPeriod(v);
    if (int64_t v = block["evaluation_periods"].IntOr(); v > 0) policy.SetEvaluationPeriods(v);
    if (int64_t v = block["cooldown"].IntOr(); v > 0) policy.SetCooldown(v);
    if (auto const& dims = block["dimensions"]; dims.IsMap()) {
      // An empty map leaves the dimensions unset instead of sending an empty list.
      if (auto expanded = expandDornettaAWSScalingPolicyDimensions(dims.AsMap()); !expanded.empty())
        policy.SetDimensions(std::move(expanded));
    }
    // The type decides whether there is an action at all. With a type of "adjustment" and an
    // adjustment of "1", the policy gets an action with just those two members; without a type the
    // other texts are not looked at.
    if (auto type = text("action_type"); !type.empty()) {
      dornetta::Action action;
      action.SetType(std::move(type));
      setIfNotEmpty(action, &dornetta::Action::SetAdjustment, text("adjustment"));
      setIfNotEmpty(action, &dornetta::Action::SetMinTargetCapacity, text("min_target_capacity"));
      setIfNotEmpty(action, &dornetta::Action::SetMaxTargetCapacity, text("max_target_capacity"));
      setIfNotEmpty(action, &dornetta::Action::SetMinimum, text("minimum"));
      setIfNotEmpty(action, &dornetta::Action::SetMaximum, text("maximum"));
      setIfNotEmpty(action, &dornetta::Action::SetTarget, text("target"));
      policy.SetAction(std::move(action));
    }
    // The member was set above only from a non-empty text, so testing it here drops a block
    // without a namespace, whatever else it holds.
    if (policy.Namespace) out.push_back(std::move(policy));
  }
  return out;
}

// Turns each map entry into one name and value pair. Names are unique here because they are map
// keys.
std::vector<dornetta::Dimension> expandDornettaAWSScalingPolicyDimensions(schema::Map const& dimensions) {
  std::vector<dornetta::Dimension> out;
  for (auto const& [name, value] : dimensions) {
    dornetta::Dimension dim;
    dim.SetName(name);
    dim.SetValue(value.StringOr());
    out.push_back(std::move(dim));
  }
  return out;
}

// The reverse of the expand function: absent numbers become 0 and absent texts become empty, the
// same values that expanding treats as unset.
schema::List flattenDornettaAWSScalingPolicy(std::vector<dornetta::ScalingPolicy> const& policies) {
  schema::List out;
  out.reserve(policies.size());
  for (auto const& p : policies) {
    schema::Map block{
        {"cooldown", p.Cooldown.value_or(0)},
        {"metric_name", p.MetricName.value_or("")},
        {"namespace", p.Namespace.value_or("")},
        {"policy_name", p.PolicyName.value_or("")},
        {"statistic", p.Statistic.value_or("")},
        {"unit", p.Unit.value_or("")},
        // Required and hashed: written whether or not the policy has an
        // action, else every plan would show the policy as changed.
        {"threshold", p.Threshold.value_or(0)},
        {"period", p.Period.value_or(0)},
        {"evaluation_periods", p.EvaluationPeriods.value_or(0)},
        {"operator", p.Operator.value_or("")},
    };
    // The key is left out for a policy without dimensions, which mirrors the expand function
    // sending none for an empty map.
    if (p.Dimensions && !p.Dimensions->empty()) {
      schema::Map dims;
      // The map holds one value per name, so if two dimensions share a name the later one wins;
      // those without a name share the empty key.
      for (auto const& dim : *p.Dimensions) dims[dim.Name.value_or("")] = dim.Value.value_or("");
      block["dimensions"] = std::move(dims);
    }
    // An action without a type is passed over, in line with the expand function, which makes no
    // action unless a type is given.
    if (p.Action && p.Action->Type) {
      auto const& a = *p.Action;
      block["action_type"] = *a.Type;
      // From here on absent texts are written as empty: an action with only a type and an
      // adjustment of "1" gives a block with those two filled and the other five empty.
      block["adjustment"] = a.Adjustment.value_or("");
      block["maximum"] = a.Maximum.value_or("");
      block["max_target_capacity"] = a.MaxTargetCapacity.value_or("");
      block["minimum"] = a.Minimum.value_or("");
      block["min_target_capacity"] = a.MinTargetCapacity.value_or("");
      block["target"] = a.Target.value_or("");
    }
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_scaling_policies
