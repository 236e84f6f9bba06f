/*
 * Converts the `termination_policies` list between the resource data and the scaler's record on
 * two levels, as each policy block holds a list of statement blocks. The functions come in expand
 * and flatten pairs, and the policy function of each pair calls the statement function for the
 * inner list. Both directions give one output per input in the same order, so a malformed block
 * becomes an empty entry instead of shifting those behind it. Create and update differ only in how
 * they store an empty result.
 */
#include "plugin/dornetta_aws_termination_policies/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::dornetta_aws_termination_policies {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS_Termination_Policies";
constexpr char kAttribute[] = "termination_policies";

schema::Schema terminationPoliciesSchema() {
  auto text = [](char const* fallback) {
    return schema::Schema{.type = schema::ValueType::kString, .optional = true, .defaultValue = fallback};
  };
  // Negative numbers are never sent (and 0 counts read back as 0): refused
  // when the configuration is checked, rather than planned on every run.
  auto count = [](int64_t fallback) {
    return commons::NotNegative({.type = schema::ValueType::kInt, .optional = true, .defaultValue = fallback});
  };
  // A statement that gives just its three required members is completed by the fallbacks:
  // statistic "sum", unit "count", operator "gte", a period of 300 and 1 evaluation period.
  schema::Resource statement{.schema = {
                                 {"namespace", {.type = schema::ValueType::kString, .required = true}},
                                 {"metric_name", {.type = schema::ValueType::kString, .required = true}},
                                 {"statistic", text("sum")},
                                 {"unit", text("count")},
                                 {"threshold",
                                  commons::NotNegative({.type = schema::ValueType::kFloat, .required = true})},
                                 {"period", count(300)},
                                 {"evaluation_periods", count(1)},
                                 {"operator", text("gte")},
                             }};
  schema::Resource policy{.schema = {
                              {"statements", {.type = schema::ValueType::kList, .required = true, .elem = statement}},
                          }};
  return {.type = schema::ValueType::kList, .optional = true, .elem = policy};
}

Status readTerminationPolicies(W& w, schema::ResourceData& d, Client const&) {
  auto const& policies = w.GetDornettaAWS().TerminationPolicies;
  // An absent list is written as an empty one, so that policies gone from the service leave the
  // resource data too.
  return commons::SetOrFail(d, kAttribute, policies ? flattenTerminationPolicies(*policies) : schema::List{});
}

// Without policies the empty list is left out of the request.
Status createTerminationPolicies(W& w, schema::ResourceData& d, Client const&) {
  w.GetDornettaAWS().SetTerminationPolicies(expandTerminationPolicies(d.GetList(kAttribute)));
  return {};
}

// Every policy removed goes out as null, so that the service drops them.
Status updateTerminationPolicies(W& w, schema::ResourceData& d, Client const&) {
  auto policies = expandTerminationPolicies(d.GetList(kAttribute));
  // An empty vector would be left out of the request, as on create, and the service would keep its
  // policies; the null is what carries the removal. The test holds only when there are no blocks
  // at all, since even a block without statements expands to a policy.
  if (policies.empty()) {
    w.GetDornettaAWS().SetTerminationPolicies(std::nullopt);
  } else {
    w.GetDornettaAWS().SetTerminationPolicies(std::move(policies));
  }
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(kAffinity, kAttribute, terminationPoliciesSchema(), readTerminationPolicies,
                                         createTerminationPolicies, updateTerminationPolicies));
}

std::vector<dornetta::TerminationPolicy> expandTerminationPolicies(schema::List const& blocks) {
  std::vector<dornetta::TerminationPolicy> out;
  for (auto const& block : blocks) {
    dornetta::TerminationPolicy policy;
    if (block.IsMap()) {
      // A policy whose statements are missing or empty keeps Statements unset rather than set to
      // an empty list.
      if (auto statements = expandStatements(block["statements"].ListOr()); !statements.empty())
        policy.SetStatements(std::move(statements));
    }
    // Outside the map test on purpose of order: a map, a nil and a map give three policies, the
    // middle one with no member set.
    out.push_back(std::move(policy));
  }
  return out;
}

std::vector<dornetta::Statement> expandStatements(schema::List const& blocks) {
  std::vector<dornetta::Statement> out;
  for (auto const& block : blocks) {
    dornetta::Statement s;
    if (block.IsMap()) {
      // A text is set only when it is not empty, so an empty one leaves its member absent.
      if (auto v = block["namespace"].StringOr(); !v.empty()) s.SetNamespace(std::move(v));
      if (auto v = block["metric_name"].StringOr(); !v.empty()) s.SetMetricName(std::move(v));
      if (auto v = block["statistic"].StringOr(); !v.empty()) s.SetStatistic(std::move(v));
      if (auto v = block["unit"].StringOr(); !v.empty()) s.SetUnit(std::move(v));
      if (auto v = block["operator"].StringOr(); !v.empty()) s.SetOperator(std::move(v));
      // 0 is a meaningful threshold and is set, unlike the counts below. The type test accepts an
      // integer as well as a float, and keeps a missing threshold from being taken for a fallback
      // number.
      if (auto const& t = block["threshold"]; (t.IsFloat() || t.IsInt()) && t.FloatOr() >= 0) s.SetThreshold(t.FloatOr());
      // Counts start at 1 here. A period of 0 passes the schema but is left out, and its absence
      // reads back as 0 in flattenStatements, so it shows no change.
      if (int64_t v = block["period"].IntOr(); v > 0) s.SetPeriod(v);
      if (int64_t v = block["evaluation_periods"].IntOr(); v > 0) s.SetEvaluationPeriods(v);
    }
    out.push_back(std::move(s));
  }
  return out;
}

schema::List flattenTerminationPolicies(std::vector<dornetta::TerminationPolicy> const& policies) {
  schema::List out;
  out.reserve(policies.size());
  for (auto const& p : policies) {
    schema::Map block;
    // Absent statements leave the key out of the block, while a present but empty list writes an
    // empty list.
    if (p.Statements) block["statements"] = flattenStatements(*p.Statements);
    out.push_back(std::move(block));
  }
  return out;
}

schema::List flattenStatements(std::vector<dornetta::Statement> const& statements) {
  schema::List out;
  out.reserve(statements.size());
  for (auto const& s : statements) {
    // Each key is written whether or not the statement has the member. The schema's fallbacks play
    // no part here: an absent unit reads back as an empty text, not as "count".
    out.emplace_back(schema::Map{
        {"namespace", s.Namespace.value_or("")},
        {"metric_name", s.MetricName.value_or("")},
        {"statistic", s.Statistic.value_or("")},
        {"unit", s.Unit.value_or("")},
        {"operator", s.Operator.value_or("")},
        {"threshold", s.Threshold.value_or(0)},
        {"period", s.Period.value_or(0)},
        {"evaluation_periods", s.EvaluationPeriods.value_or(0)},
    });
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_termination_policies
