/*
 * Converts the single `autoscaler` block of the ECS cluster resource to the cluster's autoscaler
 * record and back. A write passes the stored list through expandAutoscaler, with one helper for
 * each nested block, and sets the result as a whole; it is not merged with the record already in
 * the wrapper. A read rebuilds the list with flattenAutoscaler. The two directions are not exact
 * inverses: a write leaves out numbers below their threshold, while a read turns missing numbers
 * into 0.
 */
#include "plugin/quarn_ecs_autoscaler/fields.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tarvenix::plugin::quarn_ecs_autoscaler {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Auto_Scaler";
constexpr char kAttribute[] = "autoscaler";

schema::Schema optional(schema::ValueType type) { return {.type = type, .optional = true}; }

// Models an optional single block as a list of at most one element, which is why the expand
// functions look at the first element and no further.
schema::Schema oneBlock(schema::SchemaMap attributes) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = 1};
}

// The attribute names are plain strings repeated in the expand and flatten functions, so a renamed
// attribute has to change in all three places.
schema::Schema autoscalerSchema() {
  return oneBlock({
      {"cooldown", optional(schema::ValueType::kInt)},
      {"down", oneBlock({{"max_scale_down_percentage", optional(schema::ValueType::kFloat)}})},
      {"headroom", oneBlock({
                       {"cpu_per_unit", optional(schema::ValueType::kInt)},
                       {"memory_per_unit", optional(schema::ValueType::kInt)},
                       {"num_of_units", optional(schema::ValueType::kInt)},
                   })},
      {"is_auto_config", optional(schema::ValueType::kBool)},
      {"is_enabled", optional(schema::ValueType::kBool)},
      {"resource_limits", oneBlock({
                              {"max_vcpu", optional(schema::ValueType::kInt)},
                              {"max_memory_gib", optional(schema::ValueType::kInt)},
                          })},
  });
}

// The first element of a nested block list; nil when the block is not configured.
schema::Datum const& firstBlock(schema::Datum const& list) {
  // The function returns a reference, so the nil value must be static; a local one would be gone
  // on return. In the other case the result points into `list` and must not outlive it.
  static schema::Datum const kNone;
  if (!list.IsList() || list.AsList().empty()) return kNone;
  return list.AsList().front();
}

// No block gives nullopt, and the caller then sets nothing. A block with a percentage of 0 still
// gives a record, only without the member; 12.5 is set as it stands.
std::optional<aws::ECSAutoScalerDown> expandDown(schema::Datum const& list) {
  if (!list.IsList() || list.AsList().empty()) return std::nullopt;
  aws::ECSAutoScalerDown down;
  if (double pct = firstBlock(list)["max_scale_down_percentage"].FloatOr(); pct > 0.0) {
    down.SetMaxScaleDownPercentage(pct);
  }
  return down;
}

std::optional<aws::ECSAutoScalerHeadroom> expandHeadroom(schema::Datum const& list) {
  if (!list.IsList() || list.AsList().empty()) return std::nullopt;
  aws::ECSAutoScalerHeadroom headroom;
  auto const& block = firstBlock(list);
  // An empty block (`headroom {}`) sends an empty headroom, not three zeros.
  if (!block.IsMap()) return headroom;
  // Zero passes here, unlike in the resource limits. A block with only `cpu_per_unit = 1024` sends
  // 1024, 0 and 0, because a missing number comes back as 0; a value of -1 is left out.
  if (int64_t v = block["cpu_per_unit"].IntOr(); v >= 0) headroom.SetCPUPerUnit(v);
  if (int64_t v = block["memory_per_unit"].IntOr(); v >= 0) headroom.SetMemoryPerUnit(v);
  if (int64_t v = block["num_of_units"].IntOr(); v >= 0) headroom.SetNumOfUnits(v);
  return headroom;
}

std::optional<aws::ECSAutoScalerResourceLimits> expandResourceLimits(schema::Datum const& list) {
  if (!list.IsList() || list.AsList().empty()) return std::nullopt;
  aws::ECSAutoScalerResourceLimits limits;
  auto const& block = firstBlock(list);
  // Zero means no limit is sent. With `max_memory_gib = 64` and no `max_vcpu`, the second test
  // sees 0 and the record carries the memory limit alone.
  if (int64_t v = block["max_memory_gib"].IntOr(); v > 0) limits.SetMaxMemoryGiB(v);
  if (int64_t v = block["max_vcpu"].IntOr(); v > 0) limits.SetMaxVCPU(v);
  return limits;
}

Status readAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  auto const& autoscaler = w.GetECSCluster().AutoScaler;
  // Without an autoscaler in the answer the stored block stays as it is.
  if (!autoscaler) return {};
  return commons::SetOrFail(d, kAttribute, flattenAutoscaler(*autoscaler));
}

// Without a block the record is not touched, so a create sends nothing about the autoscaler,
// whereas an update has to send null to remove one.
Status createAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  if (auto block = d.GetListIfSet(kAttribute)) w.GetECSCluster().SetAutoScaler(expandAutoscaler(*block));
  return {};
}

// A removed block sends null, so that the service drops its autoscaler.
Status updateAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  if (auto block = d.GetListIfSet(kAttribute)) {
    w.GetECSCluster().SetAutoScaler(expandAutoscaler(*block));
  } else {
    w.GetECSCluster().SetAutoScaler(std::nullopt);
  }
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kAttribute,
      .schema = autoscalerSchema(),
      .onRead = readAutoscaler,
      .onCreate = createAutoscaler,
      .onUpdate = updateAutoscaler,
  }));
}

aws::ECSAutoScaler expandAutoscaler(schema::List const& autoscaler) {
  aws::ECSAutoScaler out;
  // A first element that is not a map also returns here, before the switches are set, so the
  // record stays empty.
  if (autoscaler.empty() || !autoscaler.front().IsMap()) return out;
  auto const& block = autoscaler.front();
  if (int64_t cooldown = block["cooldown"].IntOr(); cooldown > 0) out.SetCooldown(cooldown);
  // For the nested blocks, nullopt means not configured. The setter is then skipped rather than
  // given nullopt, because that would send null instead of leaving the member out.
  if (auto down = expandDown(block["down"])) out.SetDown(std::move(*down));
  if (auto headroom = expandHeadroom(block["headroom"])) out.SetHeadroom(std::move(*headroom));
  // A switch left out of the block counts as false, so a block with only a cooldown sends both
  // switches as false.
  out.SetIsAutoConfig(block["is_auto_config"].BoolOr());
  out.SetIsEnabled(block["is_enabled"].BoolOr());
  if (auto limits = expandResourceLimits(block["resource_limits"])) out.SetResourceLimits(std::move(*limits));
  return out;
}

schema::List flattenAutoscaler(aws::ECSAutoScaler const& autoscaler) {
  // These three keys are stored even when the record lacks the members, with false or 0 in their
  // place.
  schema::Map block{
      {"is_enabled", autoscaler.IsEnabled.value_or(false)},
      {"cooldown", autoscaler.Cooldown.value_or(0)},
      {"is_auto_config", autoscaler.IsAutoConfig.value_or(false)},
  };
  // A nested key is added only for a part the record has, and its map is wrapped in a list of one
  // to fit the schema. For example, a record with just IsEnabled true and MaxVCPU 64 gives
  // `is_enabled` true, `cooldown` 0, `is_auto_config` false and one `resource_limits` block of 64
  // and 0.
  if (auto const& h = autoscaler.Headroom) {
    block["headroom"] = schema::List{schema::Map{
        {"cpu_per_unit", h->CPUPerUnit.value_or(0)},
        {"memory_per_unit", h->MemoryPerUnit.value_or(0)},
        {"num_of_units", h->NumOfUnits.value_or(0)},
    }};
  }
  if (auto const& down = autoscaler.Down) {
    block["down"] = schema::List{schema::Map{{"max_scale_down_percentage", down->MaxScaleDownPercentage.value_or(0.0)}}};
  }
  if (auto const& limits = autoscaler.ResourceLimits) {
    block["resource_limits"] = schema::List{schema::Map{
        {"max_vcpu", limits->MaxVCPU.value_or(0)},
        {"max_memory_gib", limits->MaxMemoryGiB.value_or(0)},
    }};
  }
  return schema::List{std::move(block)};
}

}  // namespace tarvenix::plugin::quarn_ecs_autoscaler
