/*
 * Turns the `gpu` block into the GPU record in the compute part of the group. Setup registers one
 * field; its create and update callbacks both build the record with expandGPU. They part only when
 * no block is configured: create then leaves the compute part alone, while update clears the
 * record.
 */
#include "plugin/vandrell_gcp_gpu/fields.h"

#include <optional>
#include <utility>

#include "plugin/commons/block_members.h"

namespace tarvenix::plugin::vandrell_gcp_gpu {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GPC_GPU";

gcp::GPU expandGPU(schema::Datum const& set) {
  gcp::GPU gpu;
  for (auto const& block : commons::Blocks(set)) {
    // A count of 0 passes and is set; a negative or non-integer one leaves the member unset.
    if (auto const& count = commons::Member(block, "count"); count.IsInt() && count.AsInt() >= 0)
      gpu.SetCount(count.AsInt());
    if (auto type = commons::NonEmptyText(block, "type")) gpu.SetType(std::move(*type));
  }
  return gpu;
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // One record on the wire: one block at most. Never read back.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "gpu",
      {.type = schema::ValueType::kSet,
       .optional = true,
       .elem = schema::Resource{.schema = {{"count", {.type = schema::ValueType::kInt, .required = true}},
                                           {"type", {.type = schema::ValueType::kString, .required = true}}}},
       .maxItems = 1},
      commons::NothingToDo<W>,
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto set = d.GetListIfSet("gpu")) commons::ComputeOf(w.GetVandrell()).SetGPU(expandGPU(*set));
        return {};
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto set = d.GetListIfSet("gpu");
        // The std::optional wrapper gives both branches one type; nullopt is what clears the GPU
        // on update.
        commons::ComputeOf(w.GetVandrell()).SetGPU(set ? std::optional(expandGPU(*set)) : std::nullopt);
        return {};
      }));
}

}  // namespace tarvenix::plugin::vandrell_gcp_gpu
