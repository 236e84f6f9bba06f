#include "plugin/vandrell_gcp_instance_types/fields.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/commons/block_members.h"

namespace tarvenix::plugin::vandrell_gcp_instance_types {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Instance_Type";
constexpr char kOnDemand[] = "instance_types_ondemand";
constexpr char kPreemptible[] = "instance_types_preemptible";
constexpr char kCustom[] = "instance_types_custom";

// Memory below 10 GiB and no processors are left out of a shape.
std::optional<std::vector<gcp::CustomInstance>> expandCustom(schema::List const& list) {
  if (list.empty() || list.front().IsNil()) return std::nullopt;
  std::vector<gcp::CustomInstance> out;
  for (auto const& block : commons::Blocks(list)) {
    gcp::CustomInstance custom;
    if (int64_t memory = commons::IntMember(block, "memory_gib"); memory >= 10) custom.MemoryGiB = memory;
    if (int64_t vcpu = commons::IntMember(block, "vcpu"); vcpu > 0) custom.VCPU = vcpu;
    out.push_back(custom);
  }
  return out;
}

// The service takes no memory below 10 GiB, and nothing below 0: such a
// value would be left out of the request and come back as 0.
schema::ValidateResult validateMemory(schema::Datum const& value, std::string const& key) {
  int64_t const memory = value.IntOr();
  if (memory == 0 || memory >= 10) return {};
  return {.errors = {Errorf("{}: memory_gib must be 0 or at least 10 (GiB), got {}", key, memory)}};
}
schema::ValidateResult validateVCPU(schema::Datum const& value, std::string const& key) {
  if (value.IntOr() >= 0) return {};
  return {.errors = {Errorf("{}: vcpu must not be negative, got {}", key, value.IntOr())}};
}

schema::List flattenCustom(std::vector<gcp::CustomInstance> const& customs) {
  schema::List out;
  for (auto const& c : customs) {
    out.emplace_back(schema::Map{{"memory_gib", c.MemoryGiB.value_or(0)}, {"vcpu", c.VCPU.value_or(0)}});
  }
  return out;
}

Status writeOnDemand(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetStringIfSet(kOnDemand)) commons::InstanceTypesOf(w.GetVandrell()).SetOnDemand(std::move(*v));
  return {};
}
Status writePreemptible(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetListIfSet(kPreemptible)) commons::InstanceTypesOf(w.GetVandrell()).SetPreemptible(commons::Texts(*v));
  return {};
}
Status createCustom(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetListIfSet(kCustom)) commons::InstanceTypesOf(w.GetVandrell()).SetCustom(expandCustom(*v));
  return {};
}
// Removed shapes are cleared at the service (null), so that the read does
// not bring them back.
Status updateCustom(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kCustom)) return createCustom(w, d, meta);
  commons::InstanceTypesOf(w.GetVandrell()).SetCustom(std::nullopt);
  return {};
}

}  // namespace

// Removing the on-demand or preemptible types sends nothing and the read
// brings the service's back, so both are optional and computed: a removal
// plans nothing. A block list cannot be computed: removing the custom shapes
// clears them.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kOnDemand, {.type = schema::ValueType::kString, .optional = true, .computed = true},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* types = commons::FindInstanceTypes(w.GetVandrell());
        return commons::SetOrFail(d, kOnDemand, types ? types->OnDemand.value_or("") : "");
      },
      writeOnDemand, writeOnDemand));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kPreemptible,
      {.type = schema::ValueType::kList, .optional = true, .computed = true, .elem = schema::ValueType::kString},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* types = commons::FindInstanceTypes(w.GetVandrell());
        return commons::SetOrFail(
            d, kPreemptible, types ? types->Preemptible.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
      },
      writePreemptible, writePreemptible));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kCustom,
      {.type = schema::ValueType::kList,
       .optional = true,
       .elem = schema::Resource{
           .schema = {{"memory_gib",
                       {.type = schema::ValueType::kInt, .required = true, .validateFunc = validateMemory}},
                      {"vcpu", {.type = schema::ValueType::kInt, .required = true, .validateFunc = validateVCPU}}}}},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* types = commons::FindInstanceTypes(w.GetVandrell());
        if (!types || !types->Custom) return {};
        return commons::SetOrFail(d, kCustom, flattenCustom(*types->Custom));
      },
      createCustom, updateCustom));
}

}  // namespace tarvenix::plugin::vandrell_gcp_instance_types
