/*
 * Maps one nested block, `autoscaler`, to the cluster's autoscaler record and back. On a write,
 * the callbacks fetch the list and expandAutoscaler takes its first block, handing each sub-block
 * to an expander of its own; on a read, flattenAutoscaler rebuilds the block from the record. The
 * key constants tie schema, expanders and flattener together. Figures outside their range are
 * either left unset or sent as null, and the bounds differ from figure to figure, so they must be
 * checked one by one when changed.
 */
#include "plugin/quarn_aws_auto_scaling/fields.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvenix::plugin::quarn_aws_auto_scaling {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Auto_Scaling";
constexpr char kAutoscaler[] = "autoscaler";

// Schema, expanders and flattener must look up the same key; a mismatch would let an attribute be
// configured without ever reaching the record. They are char arrays because intOf takes a `char
// const*`.
constexpr char kIsEnabled[] = "autoscale_is_enabled";
constexpr char kIsAutoConfig[] = "autoscale_is_auto_config";
constexpr char kCooldown[] = "autoscale_cooldown";
constexpr char kHeadroomPercentage[] = "auto_headroom_percentage";
constexpr char kHeadroom[] = "autoscale_headroom";
constexpr char kDown[] = "autoscale_down";
constexpr char kResourceLimits[] = "resource_limits";

constexpr char kCPUPerUnit[] = "cpu_per_unit";
constexpr char kGPUPerUnit[] = "gpu_per_unit";
constexpr char kMemoryPerUnit[] = "memory_per_unit";
constexpr char kNumOfUnits[] = "num_of_units";
constexpr char kEvaluationPeriods[] = "evaluation_periods";
constexpr char kMaxScaleDownPercentage[] = "max_scale_down_percentage";
constexpr char kMaxVCPU[] = "max_vcpu";
constexpr char kMaxMemoryGiB[] = "max_memory_gib";

schema::Schema optionalInt() { return {.type = schema::ValueType::kInt, .optional = true}; }

// A single block is modelled as a list of at most one element, which is why the expanders look at
// the front element only. Serves the outer block and its three sub-blocks.
schema::Schema oneBlock(schema::SchemaMap attributes) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = 1};
}

// Only the enabled flag has a default. The other attributes have none, so the expanders have to
// cope with values that were not given.
schema::Schema autoscalerSchema() {
  return oneBlock({
      {kIsEnabled, {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
      {kIsAutoConfig, {.type = schema::ValueType::kBool, .optional = true}},
      {kCooldown, optionalInt()},
      {kHeadroomPercentage, optionalInt()},
      {kHeadroom, oneBlock({{kCPUPerUnit, optionalInt()},
                            {kGPUPerUnit, optionalInt()},
                            {kMemoryPerUnit, optionalInt()},
                            {kNumOfUnits, optionalInt()}})},
      {kDown, oneBlock({{kEvaluationPeriods, optionalInt()},
                        {kMaxScaleDownPercentage, {.type = schema::ValueType::kFloat, .optional = true}}})},
      {kResourceLimits, oneBlock({{kMaxVCPU, optionalInt()}, {kMaxMemoryGiB, optionalInt()}})},
  });
}

// The first block of a sub-block list; none when the list is empty or its
// element is no block.
std::optional<schema::Map> firstBlock(schema::Datum const& list) {
  auto blocks = list.ListOr();
  if (blocks.empty() || !blocks.front().IsMap()) return std::nullopt;
  // Returned by value, so the block stays valid after the local list is gone.
  return blocks.front().AsMap();
}

// A missing key and a value that is no integer look the same to the caller. A stored 0 comes back
// as 0, not as nullopt, so each caller applies its own lower bound.
std::optional<int64_t> intOf(schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsInt()) return std::nullopt;
  return it->second.AsInt();
}

// An empty list gives no record; a block holds the figures of 0 or more.
std::optional<aws::AutoScalerHeadroom> expandQuarnAWSAutoScalerHeadroom(schema::Datum const& list) {
  if (list.ListOr().empty()) return std::nullopt;
  aws::AutoScalerHeadroom headroom;
  auto block = firstBlock(list);
  // A list whose first element is no block still gives a record, only without figures, and the
  // caller sets it on the autoscaler.
  if (!block) return headroom;
  // Zero counts as a figure here: `num_of_units` 0 is set as 0, while -1 becomes nullopt and its
  // setter is not called.
  auto figure = [&](char const* key) -> std::optional<int64_t> {
    auto v = intOf(*block, key);
    return v && *v >= 0 ? v : std::nullopt;
  };
  if (auto v = figure(kCPUPerUnit)) headroom.SetCPUPerUnit(*v);
  if (auto v = figure(kMemoryPerUnit)) headroom.SetMemoryPerUnit(*v);
  if (auto v = figure(kNumOfUnits)) headroom.SetNumOfUnits(*v);
  if (auto v = figure(kGPUPerUnit)) headroom.SetGPUPerUnit(*v);
  return headroom;
}

// Works like the headroom expander but with a stricter bound: a limit of 0 is left unset, where a
// headroom figure of 0 is sent. So `max_vcpu` 100 is set and `max_vcpu` 0 is not.
std::optional<aws::AutoScalerResourceLimits> expandQuarnAWSAutoScalerResourceLimits(schema::Datum const& list) {
  if (list.ListOr().empty()) return std::nullopt;
  aws::AutoScalerResourceLimits limits;
  auto block = firstBlock(list);
  if (!block) return limits;
  if (auto v = intOf(*block, kMaxMemoryGiB); v && *v > 0) limits.SetMaxMemoryGiB(*v);
  if (auto v = intOf(*block, kMaxVCPU); v && *v > 0) limits.SetMaxVCPU(*v);
  return limits;
}

// A percentage that is not positive goes out as null.
std::optional<aws::AutoScalerDown> expandQuarnAWSAutoScalerDown(schema::Datum const& list) {
  if (list.ListOr().empty()) return std::nullopt;
  aws::AutoScalerDown down;
  // An element that is no block falls back to an empty map instead of returning early, so the
  // percentage below still goes out as null.
  auto block = firstBlock(list).value_or(schema::Map{});
  // Evaluation periods of 0 or less are left out, not nulled; only the percentage has a null case.
  if (auto v = intOf(block, kEvaluationPeriods); v && *v > 0) down.SetEvaluationPeriods(*v);
  auto percentage = block.find(kMaxScaleDownPercentage);
  // The percentage may be held as an integer or a float, and both are accepted. A missing key,
  // another type, 0 and a negative value all end in the else branch.
  if (percentage != block.end() && (percentage->second.IsFloat() || percentage->second.IsInt()) &&
      percentage->second.FloatOr() > 0) {
    down.SetMaxScaleDownPercentage(percentage->second.FloatOr());
  } else {
    down.SetMaxScaleDownPercentage(std::nullopt);
  }
  return down;
}

// The whole block goes out whichever of its attributes changed.
Status createAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  if (auto autoscaler = d.GetListIfSet(kAutoscaler)) w.GetCluster().SetAutoScaler(expandAutoscaler(*autoscaler));
  return {};
}

// A removed block goes out as null.
Status updateAutoscaler(W& w, schema::ResourceData& d, Client const& meta) {
  // Tells a present block from a removed one; createAutoscaler then fetches the list again and
  // does the expansion.
  if (d.GetListIfSet(kAutoscaler)) return createAutoscaler(w, d, meta);
  w.GetCluster().SetAutoScaler(std::nullopt);
  return {};
}

// An answer without an autoscaler writes nothing.
Status readAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  auto const& autoScaler = w.GetCluster().AutoScaler;
  // Returning here keeps whatever the state already holds for the block.
  if (!autoScaler) return {};
  return commons::SetOrFail(d, kAutoscaler, flattenAutoscaler(*autoScaler));
}

}  // namespace

// The nested attributes have no callbacks of their own: reads and writes go through the whole
// block.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kAutoscaler,
      .schema = autoscalerSchema(),
      .onRead = readAutoscaler,
      .onCreate = createAutoscaler,
      .onUpdate = updateAutoscaler,
  }));
}

aws::AutoScaler expandAutoscaler(schema::List const& autoscaler) {
  aws::AutoScaler out;
  // Without a usable block the result is a record with nothing set.
  if (autoscaler.empty() || !autoscaler.front().IsMap()) return out;
  // A reference into the caller's list, not a copy, so it is valid only as long as that list.
  schema::Map const& block = autoscaler.front().AsMap();

  // A cooldown of 0 counts as not given: 300 is set, 0 is not.
  if (auto v = intOf(block, kCooldown); v && *v > 0) out.SetCooldown(*v);
  if (auto it = block.find(kDown); it != block.end()) {
    // The expander gives nullopt only for an empty list. The setter is then not called, so the
    // sub-record stays unset instead of being nulled; headroom and limits below follow the same
    // pattern.
    if (auto down = expandQuarnAWSAutoScalerDown(it->second)) out.SetDown(std::move(*down));
  }
  if (auto it = block.find(kHeadroom); it != block.end()) {
    if (auto headroom = expandQuarnAWSAutoScalerHeadroom(it->second)) out.SetHeadroom(std::move(*headroom));
  }
  // The flag's value is not tested, so false is sent as well; only a missing key or a value of
  // another type is skipped.
  if (auto it = block.find(kIsAutoConfig); it != block.end() && it->second.IsBool())
    out.SetIsAutoConfig(it->second.AsBool());
  // The outer check lets 0 through so that the inner one can turn it into null. With 10 the setter
  // gets 10, with 0 it gets nullopt, and with -1 it is not called.
  if (auto v = intOf(block, kHeadroomPercentage); v && *v >= 0) {
    if (*v > 0) {
      out.SetAutoHeadroomPercentage(*v);
    } else {
      out.SetAutoHeadroomPercentage(std::nullopt);
    }
  }
  if (auto it = block.find(kIsEnabled); it != block.end() && it->second.IsBool()) out.SetIsEnabled(it->second.AsBool());
  if (auto it = block.find(kResourceLimits); it != block.end()) {
    if (auto limits = expandQuarnAWSAutoScalerResourceLimits(it->second)) out.SetResourceLimits(std::move(*limits));
  }
  return out;
}

// The four plain attributes are written every time, an absent number as 0 and an absent flag as
// false. A headroom percentage of 0, sent as null, therefore reads back as 0 if the answer has
// none.
schema::List flattenAutoscaler(aws::AutoScaler const& autoScaler) {
  schema::Map block{
      {kIsEnabled, autoScaler.IsEnabled.value_or(false)},
      {kCooldown, autoScaler.Cooldown.value_or(0)},
      {kIsAutoConfig, autoScaler.IsAutoConfig.value_or(false)},
      {kHeadroomPercentage, autoScaler.AutoHeadroomPercentage.value_or(0)},
  };
  // Each sub-block is wrapped in a list of one element, the shape that oneBlock declares.
  if (auto const& headroom = autoScaler.Headroom) {
    block[kHeadroom] = schema::List{schema::Map{
        {kCPUPerUnit, headroom->CPUPerUnit.value_or(0)},
        {kMemoryPerUnit, headroom->MemoryPerUnit.value_or(0)},
        {kNumOfUnits, headroom->NumOfUnits.value_or(0)},
        {kGPUPerUnit, headroom->GPUPerUnit.value_or(0)},
    }};
  }
  if (auto const& down = autoScaler.Down) {
    block[kDown] = schema::List{schema::Map{
        {kEvaluationPeriods, down->EvaluationPeriods.value_or(0)},
        {kMaxScaleDownPercentage, down->MaxScaleDownPercentage.value_or(0.0)},
    }};
  }
  if (auto const& limits = autoScaler.ResourceLimits) {
    block[kResourceLimits] = schema::List{schema::Map{
        {kMaxVCPU, limits->MaxVCPU.value_or(0)},
        {kMaxMemoryGiB, limits->MaxMemoryGiB.value_or(0)},
    }};
  }
  return schema::List{std::move(block)};
}

}  // namespace tarvenix::plugin::quarn_aws_auto_scaling
