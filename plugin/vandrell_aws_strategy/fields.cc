/*
 * Copies eight attributes between the resource data and the strategy record inside the wrapper's
 * group. Setup pairs a schema with read, create and update callbacks for each attribute; writers
 * go through strategyOf and fill the record, readers go through findStrategy and cope with a null
 * one. The callbacks share no state but the wrapper and the resource data. The fields differ
 * mainly in what an unset attribute does: some writers send nothing, others store an empty
 * optional, which is sent as null and clears the value at the service. Reads likewise either write
 * a zero value for something absent or leave the attribute alone.
 */
#include "plugin/vandrell_aws_strategy/fields.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_strategy {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;
using StrategyText = std::optional<std::string> aws::Strategy::*;
using SetStrategyText = aws::Strategy& (aws::Strategy::*)(std::optional<std::string>);

constexpr std::string_view kAffinity = "Vandrell_AWS_Strategy";

// The same constant registers a field and looks it up in its callbacks, so the two must stay one
// name. The last two are keys inside a scaling_strategy block, not fields of their own.
constexpr char kSpotPercentage[] = "spot_percentage";
constexpr char kOnDemandCount[] = "ondemand_count";
constexpr char kOrientation[] = "orientation";
constexpr char kLifetimePeriod[] = "lifetime_period";
constexpr char kDrainingTimeout[] = "draining_timeout";
constexpr char kUtilizeReservedInstances[] = "utilize_reserved_instances";
constexpr char kFallbackToOnDemand[] = "fallback_to_ondemand";
constexpr char kScalingStrategy[] = "scaling_strategy";
constexpr char kTerminateAtEndOfBillingHour[] = "terminate_at_end_of_billing_hour";
constexpr char kTerminationPolicy[] = "termination_policy";

// Gives writers a reference, so a setter can be called on it directly. Readers use findStrategy,
// whose pointer has to be tested before use.
aws::Strategy& strategyOf(W& w) { return commons::StrategyOf(w.GetVandrell()); }
aws::Strategy const* findStrategy(W const& w) { return commons::FindStrategy(w.GetVandrell()); }

// A text of the strategy, sent when it is non-empty. `clearedToNull`: an
// update that empties it sends null; otherwise it sends nothing.
commons::GenericField<W> textField(std::string_view name, schema::Schema attr, StrategyText member,
                                   SetStrategyText store, bool clearedToNull) {
  // The callbacks outlive this call, so they capture an owned string and not the view passed in.
  std::string key(name);
  auto create = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetStringIfSet(key)) (strategyOf(w).*store)(std::move(*v));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A missing strategy and a missing text both read as "", which overwrites whatever the
        // attribute held.
        auto const* strategy = findStrategy(w);
        return commons::SetOrFail(d, key, strategy ? (strategy->*member).value_or("") : "");
      },
      .onCreate = create,
      .onUpdate = [key, store, create, clearedToNull](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // With a text set, or with clearedToNull false, create decides, and it stores nothing for
        // an unset text. Only an unset text with clearedToNull true goes on to the line below,
        // which stores the empty optional.
        if (d.GetStringIfSet(key) || !clearedToNull) return create(w, d, meta);
        (strategyOf(w).*store)(std::nullopt);
        return {};
      },
  });
}

// The unset attribute reads as 0, so removing it sends a risk of 0.
Status writeSpotPercentage(W& w, schema::ResourceData& d, Client const&) {
  // Zero passes the test and is sent: 70 becomes a risk of 70.0, 0 becomes 0.0, and -1 leaves the
  // record untouched.
  if (int64_t v = d.GetInt(kSpotPercentage); v >= 0) strategyOf(w).SetRisk(static_cast<double>(v));
  return {};
}

// The service's risk, truncated toward zero; a risk that no integer holds
// is left out like an absent one.
Status readSpotPercentage(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  // Returning early leaves the attribute as it is instead of writing a 0 the service never
  // reported.
  if (!strategy || !strategy->Risk) return {};
  // A risk of 66.7 is held as 66.
  double const risk = std::trunc(*strategy->Risk);
  // The literal is not representable as a double and rounds up to 2^63, one more than the largest
  // int64_t, so the upper comparison has to be strict.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  // Written as a negated range so that NaN, which fails both comparisons, is left out too. Casting
  // a double outside the range of int64_t would be undefined behaviour.
  if (!(risk > -kLimit && risk < kLimit)) return {};
  return commons::SetOrFail(d, kSpotPercentage, static_cast<int64_t>(risk));
}

Status createOnDemandCount(W& w, schema::ResourceData& d, Client const&) {
  // A count that is present is passed on without a range test, unlike in the update.
  if (auto v = d.GetIntIfPresent(kOnDemandCount)) strategyOf(w).SetOnDemandCount(*v);
  return {};
}

// A count of 0, or none, drops the count at the service.
Status updateOnDemandCount(W& w, schema::ResourceData& d, Client const&) {
  auto v = d.GetIntIfPresent(kOnDemandCount);
  // A count of 3 is sent as 3; 0 and an absent count both store the empty optional, which is sent
  // as null.
  strategyOf(w).SetOnDemandCount(v && *v > 0 ? v : std::nullopt);
  return {};
}

Status readOnDemandCount(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  // As with the spot percentage, an absent count leaves the attribute untouched.
  if (!strategy || !strategy->OnDemandCount) return {};
  return commons::SetOrFail(d, kOnDemandCount, *strategy->OnDemandCount);
}

Status writeDrainingTimeout(W& w, schema::ResourceData& d, Client const&) {
  // An unset timeout reads as 0 and is not sent. The same function serves the update, so removing
  // the attribute does not clear the service's value; the schema marks it computed to match.
  if (int64_t v = d.GetInt(kDrainingTimeout); v > 0) strategyOf(w).SetDrainingTimeout(v);
  return {};
}

Status readDrainingTimeout(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  return commons::SetOrFail(d, kDrainingTimeout, strategy ? strategy->DrainingTimeout.value_or(0) : 0);
}

Status createUtilizeReserved(W& w, schema::ResourceData& d, Client const&) {
  // GetBool gives false for unset as well, so a create sends the flag only when it is true.
  if (d.GetBool(kUtilizeReservedInstances)) strategyOf(w).SetUtilizeReservedInstances(true);
  return {};
}

Status updateUtilizeReserved(W& w, schema::ResourceData& d, Client const&) {
  // Here false has to undo an earlier true, and does so by storing null; a literal false is not
  // sent.
  strategyOf(w).SetUtilizeReservedInstances(d.GetBool(kUtilizeReservedInstances) ? std::optional(true) : std::nullopt);
  return {};
}

Status readUtilizeReserved(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  return commons::SetOrFail(d, kUtilizeReservedInstances,
                            strategy ? strategy->UtilizeReservedInstances.value_or(false) : false);
}

Status createFallback(W& w, schema::ResourceData& d, Client const&) {
  // Unlike the reserved-instances flag, an explicit false is sent, because presence is tested and
  // not truth.
  if (auto v = d.GetBoolIfPresent(kFallbackToOnDemand)) strategyOf(w).SetFallbackToOnDemand(*v);
  return {};
}

Status updateFallback(W& w, schema::ResourceData& d, Client const&) {
  // The optional goes straight through: true and false are sent as they are, and an absent value
  // becomes null.
  strategyOf(w).SetFallbackToOnDemand(d.GetBoolIfPresent(kFallbackToOnDemand));
  return {};
}

Status readFallback(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  return commons::SetOrFail(d, kFallbackToOnDemand, strategy ? strategy->FallbackToOnDemand.value_or(false) : false);
}

Status createScalingStrategy(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetListIfSet(kScalingStrategy)) strategyOf(w).SetScalingStrategy(expandAWSGroupScalingStrategy(*v));
  return {};
}

Status updateScalingStrategy(W& w, schema::ResourceData& d, Client const& meta) {
  // A list that is set is written just as on create; only removal needs its own path, which stores
  // null.
  if (d.GetListIfSet(kScalingStrategy)) return createScalingStrategy(w, d, meta);
  strategyOf(w).SetScalingStrategy(std::nullopt);
  return {};
}

Status readScalingStrategy(W& w, schema::ResourceData& d, Client const&) {
  auto const* strategy = findStrategy(w);
  // Stays empty when the service has no scaling strategy, and is written even then, so that a
  // block dropped at the service also leaves the state.
  schema::List blocks;
  if (strategy && strategy->ScalingStrategy) {
    auto const& s = *strategy->ScalingStrategy;
    blocks.emplace_back(schema::Map{
        {kTerminationPolicy, s.TerminationPolicy.value_or("")},
        {kTerminateAtEndOfBillingHour, s.TerminateAtEndOfBillingHour.value_or(false)},
    });
  }
  return commons::SetOrFail(d, kScalingStrategy, blocks);
}

// Only the draining timeout asks for computed.
schema::Schema integer(bool computed = false) {
  return {.type = schema::ValueType::kInt, .optional = true, .computed = computed};
}

schema::Resource scalingStrategyBlock() {
  return schema::Resource{.schema = {
                              {kTerminateAtEndOfBillingHour, {.type = schema::ValueType::kBool, .optional = true}},
                              {kTerminationPolicy, {.type = schema::ValueType::kString, .optional = true}},
                          }};
}

}  // namespace

aws::ScalingStrategy expandAWSGroupScalingStrategy(schema::List const& strategy) {
  aws::ScalingStrategy out;
  // The emptiness test must come first, since front() on an empty list is undefined.
  if (strategy.empty() || !strategy.front().IsMap()) return out;
  auto const& block = strategy.front();
  // Testing the type instead of the value keeps an explicit false apart from a missing key.
  if (auto const& v = block[kTerminateAtEndOfBillingHour]; v.IsBool()) out.SetTerminateAtEndOfBillingHour(v.AsBool());
  if (auto const& v = block[kTerminationPolicy]; v.IsString() && !v.AsString().empty()) {
    out.SetTerminationPolicy(v.AsString());
  }
  return out;
}

void Setup(commons::FieldsMap<W>& fields) {
  schema::Schema spotPercentage = integer();
  // The conflict is declared on both fields, here and on the on-demand count below; keep the two
  // in step.
  spotPercentage.conflictsWith = {kOnDemandCount};
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kSpotPercentage,
      .schema = std::move(spotPercentage),
      .onRead = readSpotPercentage,
      .onCreate = writeSpotPercentage,
      .onUpdate = writeSpotPercentage,
  }));
  schema::Schema onDemandCount = integer();
  onDemandCount.conflictsWith = {kSpotPercentage};
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kOnDemandCount,
      .schema = std::move(onDemandCount),
      .onRead = readOnDemandCount,
      .onCreate = createOnDemandCount,
      .onUpdate = updateOnDemandCount,
  }));
  // The last argument differs between the two texts: the orientation is required and is never
  // cleared with null, while the optional lifetime period is.
  fields.Add(textField(kOrientation, {.type = schema::ValueType::kString, .required = true},
                       &aws::Strategy::AvailabilityVsCost, &aws::Strategy::SetAvailabilityVsCost, false));
  fields.Add(textField(kLifetimePeriod, {.type = schema::ValueType::kString, .optional = true},
                       &aws::Strategy::LifetimePeriod, &aws::Strategy::SetLifetimePeriod, true));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kDrainingTimeout,
      .schema = integer(true),
      .onRead = readDrainingTimeout,
      .onCreate = writeDrainingTimeout,
      .onUpdate = writeDrainingTimeout,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kUtilizeReservedInstances,
      .schema = {.type = schema::ValueType::kBool, .optional = true},
      .onRead = readUtilizeReserved,
      .onCreate = createUtilizeReserved,
      .onUpdate = updateUtilizeReserved,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kFallbackToOnDemand,
      .schema = {.type = schema::ValueType::kBool, .required = true},
      .onRead = readFallback,
      .onCreate = createFallback,
      .onUpdate = updateFallback,
  }));
  // Only the first block is used, so the list holds one at most: a second
  // one could never be sent and would show as a change on every plan.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kScalingStrategy,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = scalingStrategyBlock(), .maxItems = 1},
      .onRead = readScalingStrategy,
      .onCreate = createScalingStrategy,
      .onUpdate = updateScalingStrategy,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_strategy
