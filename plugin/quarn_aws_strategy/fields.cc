#include "plugin/quarn_aws_strategy/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pluginsdk/validation/validation.h"

namespace tarvenix::plugin::quarn_aws_strategy {
namespace {

namespace aws = apiclient::quarn::aws;
using aws::Strategy;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Strategy";

using WriteFn = commons::onFieldUpdate<W>;

commons::GenericField<W> field(std::string_view name, schema::Schema attribute, commons::onFieldRead<W> read,
                               WriteFn create, WriteFn update) {
  return commons::NewGenericField<W>(kAffinity, name, std::move(attribute), std::move(read), std::move(create),
                                     std::move(update));
}

// The answer's member, written only when the answer holds it.
template <typename T>
commons::onFieldRead<W> readWhenHeld(std::string key, std::optional<T> Strategy::*member) {
  return [key = std::move(key), member](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto const& strategy = w.GetCluster().Strategy;
    if (!strategy || !((*strategy).*member)) return {};
    return commons::SetOrFail(d, key, *((*strategy).*member));
  };
}

// ---- grace_period, draining_timeout ----------------------------------------------

using SetSeconds = Strategy& (Strategy::*)(std::optional<int64_t>);

// Created with any configured value, 0 and negative ones included; updated to
// a positive value, or to null when it is 0 or removed.
commons::GenericField<W> secondsField(std::string_view name, std::optional<int64_t> Strategy::*member, SetSeconds set) {
  std::string key(name);
  return field(
      name, {.type = schema::ValueType::kInt, .optional = true}, readWhenHeld(key, member),
      [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto seconds = d.GetIntIfPresent(key)) (w.StrategyRecord().*set)(*seconds);
        return {};
      },
      [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto seconds = d.GetIntIfSet(key);
        (w.StrategyRecord().*set)(seconds && *seconds > 0 ? seconds : std::nullopt);
        return {};
      });
}

// ---- spot_percentage: -1 stands for none ------------------------------------------

Status writeSpotPercentage(W& w, schema::ResourceData& d, Client const&) {
  if (int64_t percentage = d.GetInt("spot_percentage"); percentage >= 0)
    w.StrategyRecord().SetSpotPercentage(static_cast<double>(percentage));
  return {};
}

// The service's float, cut toward zero; -1 when it holds none.
Status readSpotPercentage(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetCluster().Strategy;
  int64_t percentage = -1;
  if (strategy && strategy->SpotPercentage) percentage = static_cast<int64_t>(*strategy->SpotPercentage);
  return commons::SetOrFail(d, "spot_percentage", percentage);
}

// ---- utilize_reserved_instances, fallback_to_ondemand ------------------------------

Status writeUtilizeReservedInstances(W& w, schema::ResourceData& d, Client const&) {
  if (auto flag = d.GetBoolIfPresent("utilize_reserved_instances"))
    w.StrategyRecord().SetUtilizeReservedInstances(*flag);
  return {};
}

Status readUtilizeReservedInstances(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetCluster().Strategy;
  return commons::SetOrFail(d, "utilize_reserved_instances",
                            strategy ? strategy->UtilizeReservedInstances.value_or(false) : false);
}

Status createFallbackToOnDemand(W& w, schema::ResourceData& d, Client const&) {
  if (auto flag = d.GetBoolIfPresent("fallback_to_ondemand")) w.StrategyRecord().SetFallbackToOnDemand(*flag);
  return {};
}

Status updateFallbackToOnDemand(W& w, schema::ResourceData& d, Client const&) {
  w.StrategyRecord().SetFallbackToOnDemand(d.GetBoolIfPresent("fallback_to_ondemand"));
  return {};
}

schema::Schema flag() { return {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}; }

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(secondsField("grace_period", &Strategy::GracePeriod, &Strategy::SetGracePeriod));
  fields.Add(secondsField("draining_timeout", &Strategy::DrainingTimeout, &Strategy::SetDrainingTimeout));
  fields.Add(field("spot_percentage",
                   {.type = schema::ValueType::kInt,
                    .optional = true,
                    .defaultValue = -1,
                    .validateFunc = pluginsdk::validation::IntAtLeast(-1)},
                   readSpotPercentage, writeSpotPercentage, writeSpotPercentage));
  fields.Add(field("utilize_reserved_instances", flag(), readUtilizeReservedInstances, writeUtilizeReservedInstances,
                   writeUtilizeReservedInstances));
  fields.Add(field("fallback_to_ondemand", flag(), readWhenHeld("fallback_to_ondemand", &Strategy::FallbackToOnDemand),
                   createFallbackToOnDemand, updateFallbackToOnDemand));
}

}  // namespace tarvenix::plugin::quarn_aws_strategy
