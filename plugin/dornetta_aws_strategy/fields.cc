/*
 * Maps four attributes onto the scaler's Strategy record: the kind of strategy, its release label
 * and retries, and the provisioning time-out. The `strategy` text steers the write side, since
 * createReleaseLabel and createRetries look it up in the resource data to choose the part of the
 * record they fill. In the other direction strategyKind works the kind out from which part is
 * present. The parts are made on first use, so the create callbacks need no order among
 * themselves.
 */
#include "plugin/dornetta_aws_strategy/fields.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace tarvenix::plugin::dornetta_aws_strategy {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS_Strategy";
constexpr char kStrategy[] = "strategy";
constexpr char kReleaseLabel[] = "release_label";
constexpr char kRetries[] = "retries";
constexpr char kProvisioningTimeout[] = "provisioning_timeout";
// The service ignores a shorter time-out.
constexpr int64_t kMinimumTimeout = 15;

// The match is exact: "New" is refused, and so is an empty text.
schema::ValidateResult validateStrategy(schema::Datum const& value, std::string const& key) {
  schema::ValidateResult r;
  std::string const v = value.StringOr();
  if (v != "new" && v != "wrap" && v != "clone")
    r.errors.push_back(Errorf("\"{}\" must be one of: new, wrap, clone. Got: {}", key, v));
  return r;
}

// 0 stands for no time-out; anything between would be dropped from the
// request and read back as 0, so it is refused when the configuration is
// checked.
schema::ValidateResult validateTimeout(schema::Datum const& value, std::string const& key) {
  schema::ValidateResult r;
  // A value that is not an integer passes without an error; only the range is judged here.
  if (!value.IsInt()) return r;
  int64_t const v = value.AsInt();
  // 0 and 15 pass; 14 is refused, and so is -1, as it is below the minimum without being 0.
  if (v != 0 && v < kMinimumTimeout)
    r.errors.push_back(Errorf("expected {} to be 0 or at least ({}), got {}", key, kMinimumTimeout, v));
  return r;
}

schema::Schema provisioningTimeoutSchema() {
  schema::Resource block{.schema = {
                             {"timeout",
                              {.type = schema::ValueType::kInt, .required = true, .validateFunc = validateTimeout}},
                             {"timeout_action", {.type = schema::ValueType::kString, .required = true}},
                         }};
  // One block at most, because expandProvisioningTimeout folds its blocks into a single record,
  // where a later block overwrites the members it sets.
  return {.type = schema::ValueType::kList, .optional = true, .elem = block, .maxItems = 1};
}

constexpr auto none = commons::NoDornettaStep;
auto immutable(std::string_view name) { return commons::ImmutableDornettaStep(name); }

// The strategy's part for "new", made when absent.
dornetta::CreateNew& createNewOf(dornetta::Scaler& scaler) { return commons::PartOf(commons::StrategyOf(scaler).CreateNew); }
// The counterpart for "clone". Making the part has an effect of its own: strategyKind then answers
// "clone" whatever other parts exist, so call this only once the strategy is known to be that one.
dornetta::Cloning& cloningOf(dornetta::Scaler& scaler) { return commons::PartOf(commons::StrategyOf(scaler).Cloning); }

// The kind of strategy the record carries: "clone", else "wrap", else "new";
// "" for none.
std::string strategyKind(dornetta::Scaler const& scaler) {
  if (!scaler.Strategy) return "";
  if (scaler.Strategy->Cloning) return "clone";
  if (scaler.Strategy->Wrapping) return "wrap";
  if (scaler.Strategy->CreateNew) return "new";
  return "";
}

// Never read back, except after an import (the state holds none), so that
// the configuration's strategy is no change.
Status readStrategy(W& w, schema::ResourceData& d, Client const&) {
  if (!d.GetString(kStrategy).empty()) return {};
  std::string kind = strategyKind(w.GetDornettaAWS());
  // A record without a known part leaves the attribute as it is, rather than writing an empty text
  // that validateStrategy would refuse.
  if (kind.empty()) return {};
  return commons::SetOrFail(d, kStrategy, kind);
}

Status createReleaseLabel(W& w, schema::ResourceData& d, Client const&) {
  // With "wrap" or "clone" a configured label is passed over without an error, and no CreateNew
  // part is made for it.
  if (d.GetString(kStrategy) != "new") return {};
  // Made before the label is looked up, so "new" without a label still gives a CreateNew part.
  auto& createNew = createNewOf(w.GetDornettaAWS());
  if (auto label = d.GetStringIfSet(kReleaseLabel)) createNew.SetReleaseLabel(std::move(*label));
  return {};
}

// Unset retries go out as 0.
Status createRetries(W& w, schema::ResourceData& d, Client const&) {
  std::string const strategy = d.GetString(kStrategy);
  int64_t const retries = d.GetInt(kRetries);
  // At most one of the two branches runs, and it makes its part even when no retries are
  // configured. For "wrap" nothing is written.
  if (strategy == "new") createNewOf(w.GetDornettaAWS()).SetRetries(retries);
  if (strategy == "clone") cloningOf(w.GetDornettaAWS()).SetRetries(retries);
  return {};
}

Status readProvisioningTimeout(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetDornettaAWS().Strategy;
  // Without a time-out in the record the attribute is left untouched, not emptied.
  if (!strategy || !strategy->ProvisioningTimeout) return {};
  auto const& timeout = *strategy->ProvisioningTimeout;
  // Absent members read back as 0 and an empty text. This pairs with expandProvisioningTimeout,
  // which leaves a configured `timeout` of 0 out of the record: its absence comes back as the same
  // 0.
  return commons::SetOrFail(d, kProvisioningTimeout,
                            schema::List{schema::Map{
                                {"timeout", timeout.Timeout.value_or(0)},
                                {"timeout_action", timeout.TimeoutAction.value_or("")},
                            }});
}

Status createProvisioningTimeout(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kProvisioningTimeout))
    commons::StrategyOf(w.GetDornettaAWS()).SetProvisioningTimeout(expandProvisioningTimeout(*blocks));
  return {};
}

// A removed block goes out as null, so that the service drops the time-out.
Status updateProvisioningTimeout(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kProvisioningTimeout)) return createProvisioningTimeout(w, d, meta);
  commons::StrategyOf(w.GetDornettaAWS()).SetProvisioningTimeout(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // `strategy` has no create step that fills the record; the kind shows there through the part the
  // other callbacks make.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kStrategy,
      {.type = schema::ValueType::kString, .required = true, .validateFunc = validateStrategy}, readStrategy, none,
      immutable(kStrategy)));
  // Never read back: after an import the configured values are taken as
  // they stand.
  fields.Add(commons::FixedUnreportedField(kAffinity, kReleaseLabel,
                                           {.type = schema::ValueType::kString, .optional = true},
                                           createReleaseLabel));
  fields.Add(commons::FixedUnreportedField(kAffinity, kRetries, {.type = schema::ValueType::kInt, .optional = true},
                                           createRetries));
  fields.Add(commons::NewGenericField<W>(kAffinity, kProvisioningTimeout, provisioningTimeoutSchema(),
                                         readProvisioningTimeout, createProvisioningTimeout,
                                         updateProvisioningTimeout));
}

dornetta::ProvisioningTimeout expandProvisioningTimeout(schema::List const& blocks) {
  dornetta::ProvisioningTimeout out;
  // An empty list, or one without maps, gives a record with no member set.
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    // The minimum is applied again at conversion: 15 is set, while 14 and 0 leave the member
    // absent. Of the integers below 15, validateTimeout lets just 0 through.
    if (auto const& timeout = block["timeout"]; timeout.IsInt() && timeout.AsInt() >= kMinimumTimeout)
      out.SetTimeout(timeout.AsInt());
    if (auto action = block["timeout_action"].StringOr(); !action.empty()) out.SetTimeoutAction(std::move(action));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_strategy
