/*
 * Maps the group's strategy: three numbers and the on-demand fallback flag. The numbers share
 * numberField, which builds a read and one writer for both create and update from a member and a
 * setter of gcp::Strategy. The flag is registered by hand because its update differs: removing it
 * clears the value, while removing a number sends nothing.
 */
#include "plugin/vandrell_gcp_strategy/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/commons/common_vandrell_gke.h"

namespace tarvenix::plugin::vandrell_gcp_strategy {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Strategy";

// A number of the strategy: a present value (0 included) is sent; a removed
// one sends nothing and the service keeps its value, so the attribute is
// computed as well: the removal plans nothing. The read stores 0 for a
// missing one.
commons::GenericField<W> numberField(std::string_view affinity, std::string_view name, std::optional<int64_t> gcp::Strategy::*member,
                                     gcp::Strategy& (gcp::Strategy::*setter)(std::optional<int64_t>)) {
  // The handlers outlive this call, so they capture an owned copy of the name and not the view.
  std::string key(name);
  auto write = [key, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetIntIfPresent(key)) (commons::StrategyOf(w.GetVandrell()).*setter)(*v);
    return {};
  };
  return commons::NewGenericField<W>(
      affinity, name, {.type = schema::ValueType::kInt, .optional = true, .computed = true},
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* strategy = commons::FindStrategy(w.GetVandrell());
        // A missing strategy and a missing member both store 0, so the state does not tell them
        // from a real 0.
        return commons::SetOrFail(d, key, strategy ? (strategy->*member).value_or(0) : 0);
      },
      write, write);
}

constexpr char kFallback[] = "fallback_to_ondemand";

Status createFallback(W& w, schema::ResourceData& d, Client const&) {
  // Tests presence, not truth: a configured false is sent as well.
  if (auto v = d.GetBoolIfPresent(kFallback)) commons::StrategyOf(w.GetVandrell()).SetFallbackToOnDemand(*v);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(numberField(kAffinity, "draining_timeout", &gcp::Strategy::DrainingTimeout, &gcp::Strategy::SetDrainingTimeout));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kFallback,
      {.type = schema::ValueType::kBool, .optional = true, .diffSuppressFunc = commons::SuppressIfImportedFromGKE},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* strategy = commons::FindStrategy(w.GetVandrell());
        return commons::SetOrFail(d, kFallback, strategy ? strategy->FallbackToOnDemand.value_or(false) : false);
      },
      createFallback,
      [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // A present value, false included, takes the same path as on a create; only an absent one
        // reaches the reset below.
        if (d.GetBoolIfPresent(kFallback)) return createFallback(w, d, meta);
        // Passes nullopt, not false, so a removed flag differs from one configured as false.
        commons::StrategyOf(w.GetVandrell()).SetFallbackToOnDemand(std::nullopt);
        return {};
      }));
  fields.Add(numberField(kAffinity, "ondemand_count", &gcp::Strategy::OnDemandCount, &gcp::Strategy::SetOnDemandCount));
  fields.Add(PreemptiblePercentageField(kAffinity));
}

// Takes the affinity from the caller because the GKE package registers this attribute too, under
// its own affinity.
commons::GenericField<W> PreemptiblePercentageField(std::string_view affinity) {
  return numberField(affinity, "preemptible_percentage", &gcp::Strategy::PreemptiblePercentage,
                     &gcp::Strategy::SetPreemptiblePercentage);
}

}  // namespace tarvenix::plugin::vandrell_gcp_strategy
