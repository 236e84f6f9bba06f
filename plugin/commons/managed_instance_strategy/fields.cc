#include "plugin/commons/managed_instance_strategy/fields.h"

#include <string>
#include <string_view>
#include <utility>

#include "apiclient/log/quote.h"
#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_strategy {
namespace {

namespace aws = apiclient::managedinstance::aws;
using aws::Strategy;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Strategy";

schema::Schema optional(schema::ValueType type) { return {.type = type, .optional = true}; }

// What a removal leaves to the service: nothing is sent for it, so the
// attribute is Computed as well and the state shows what the service keeps.
schema::Schema serviceKept(schema::ValueType type) { return {.type = type, .optional = true, .computed = true}; }

// The revert-to-spot record of the list's first block: its `perform_at`
// text, also an empty one.
aws::RevertToSpot expandAWSGroupRevertToSpot(schema::List const& list) {
  aws::RevertToSpot revert;
  if (list.empty() || !list.front().IsMap()) return revert;
  auto const& performAt = list.front()["perform_at"];
  revert.SetPerformAt(performAt.IsString() ? std::optional(performAt.AsString()) : std::nullopt);
  return revert;
}

Status createRevertToSpot(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet("revert_to_spot")) commons::MIStrategyOf(w).SetRevertToSpot(expandAWSGroupRevertToSpot(*list));
  return {};
}

Status updateRevertToSpot(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("revert_to_spot")) return createRevertToSpot(w, d, meta);
  commons::MIStrategyOf(w).SetRevertToSpot(std::nullopt);
  return {};
}

// An answer without the part leaves the stored block as it is.
Status readRevertToSpot(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetManagedInstance().Strategy;
  if (!strategy || !strategy->RevertToSpot) return {};
  schema::List blocks{schema::Map{{"perform_at", strategy->RevertToSpot->PerformAt.value_or("")}}};
  if (auto st = d.Set("revert_to_spot", blocks); !st)
    return Errorf("failed to set revertToSpot configuration: &errors.errorString{{s:{}}}",
                  apiclient::log::Quote(st.error().message()));
  return {};
}

// Sent when the configuration holds it, 0 included. A removed one sends
// nothing and the service keeps its timeout, which the state then shows.
commons::GenericField<W> drainingTimeout() {
  auto write = [](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetIntIfPresent("draining_timeout")) commons::MIStrategyOf(w).SetDrainingTimeout(*v);
    return {};
  };
  return commons::NewGenericField<W>(
      kAffinity, "draining_timeout", serviceKept(schema::ValueType::kInt),
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& strategy = w.GetManagedInstance().Strategy;
        return commons::SetOrFail(d, "draining_timeout", strategy ? strategy->DrainingTimeout.value_or(0) : 0);
      },
      write, write);
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  auto part = commons::MIStrategyPart();
  fields.Add(commons::MIText(kAffinity, "life_cycle", commons::ServiceKeptText(), part, &Strategy::LifeCycle,
                             &Strategy::SetLifeCycle, commons::OnRemoval::kSendNothing));
  fields.Add(commons::MIText(kAffinity, "orientation", commons::ServiceKeptText(), part, &Strategy::Orientation,
                             &Strategy::SetOrientation, commons::OnRemoval::kSendNothing));
  fields.Add(drainingTimeout());
  // Both flags go out whenever configured, false included, so that true can
  // be turned back to false.
  fields.Add(commons::MIFlag(kAffinity, "fall_back_to_od", optional(schema::ValueType::kBool), part,
                             &Strategy::FallbackToOnDemand, &Strategy::SetFallbackToOnDemand, true));
  fields.Add(commons::MIFlag(kAffinity, "utilize_reserved_instances", optional(schema::ValueType::kBool), part,
                             &Strategy::UtilizeReservedInstances, &Strategy::SetUtilizeReservedInstances, true));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "revert_to_spot",
      {.type = schema::ValueType::kList,
       .optional = true,
       .elem = schema::Resource{.schema = {{"perform_at", {.type = schema::ValueType::kString, .required = true}}}},
       .maxItems = 1},
      readRevertToSpot, createRevertToSpot, updateRevertToSpot));
  fields.Add(commons::MITexts(kAffinity, "optimization_windows",
                              {.type = schema::ValueType::kList,
                               .optional = true,
                               .computed = true,
                               .elem = schema::ValueType::kString},
                              part, &Strategy::OptimizationWindows, &Strategy::SetOptimizationWindows));
}

}  // namespace tarvenix::plugin::managed_instance_strategy
