/*
 * Translates the `autoscaler` block to and from the cluster's autoscaler record. Create and update
 * build the record afresh with expandAutoscaler, which hands each nested block to its own helper;
 * a read stores what flattenAutoscaler makes of the reported record. Zero has two meanings on the
 * way out: in the headroom it is a value to send, while for the cooldown, the headroom percentage,
 * the scale-down numbers and the resource limits it counts as not set. On the way back an absent
 * number is stored as 0 in both cases.
 */
#include "plugin/quarn_gke_import_autoscaler/fields.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_gke_import_autoscaler {
namespace {

namespace gcp = apiclient::quarn::gcp;
using commons::Client;
using W = commons::GKEImportClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_GKE_Import_Auto_Scaler";
constexpr char kAttribute[] = "autoscaler";

// A negative number is never sent (and read back as the service's): refused
// when the configuration is checked, rather than planned on every run.
schema::Schema count() { return commons::NotNegative({.type = schema::ValueType::kInt, .optional = true}); }
schema::Schema share() { return commons::NotNegative({.type = schema::ValueType::kFloat, .optional = true}); }

// A single nested object is expressed as a list of at most one block. The expand helpers rely on
// this and look at the first element only.
schema::Schema oneBlock(schema::SchemaMap attributes) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = 1};
}

// Optional and computed: left out, the imported autoscaler stays.
schema::Schema autoscalerSchema() {
  // Both switches default to true, so a block that leaves them out sends true for each. The other
  // numbers have no default and arrive in the expand helpers as 0 when left out.
  schema::Schema out = oneBlock({
      {"is_enabled", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
      {"is_auto_config", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
      {"cooldown", count()},
      {"auto_headroom_percentage", count()},
      {"headroom", oneBlock({
                       {"cpu_per_unit", count()},
                       {"memory_per_unit", count()},
                       {"gpu_per_unit", count()},
                       {"num_of_units", count()},
                   })},
      {"down", oneBlock({
                   {"evaluation_periods", count()},
                   {"max_scale_down_percentage", share()},
               })},
      {"resource_limits", oneBlock({
                              {"max_vcpu", count()},
                              {"max_memory_gib", count()},
                          })},
  });
  // Set after the call because oneBlock also builds the nested blocks, and those are not computed.
  out.computed = true;
  return out;
}

// The block of a one-block list; none when the list is empty.
std::optional<schema::Datum> firstBlock(schema::Datum const& list) {
  if (!list.IsList() || list.AsList().empty()) return std::nullopt;
  return list.AsList().front();
}

// Three outcomes: no block gives none, a block that is no map gives an empty record, and otherwise
// only numbers above 0 are set. Example: 5 evaluation periods with a percentage of 0 set the
// periods alone.
std::optional<gcp::AutoScalerDown> expandDown(schema::Datum const& list) {
  auto block = firstBlock(list);
  if (!block) return std::nullopt;
  gcp::AutoScalerDown down;
  if (!block->IsMap()) return down;
  if (int64_t v = (*block)["evaluation_periods"].IntOr(); v > 0) down.SetEvaluationPeriods(v);
  if (double v = (*block)["max_scale_down_percentage"].FloatOr(); v > 0.0) down.SetMaxScaleDownPercentage(v);
  return down;
}

// Every number from 0 goes out, so a headroom of zeros sends four zeros.
std::optional<gcp::AutoScalerHeadroom> expandHeadroom(schema::Datum const& list) {
  auto block = firstBlock(list);
  if (!block) return std::nullopt;
  gcp::AutoScalerHeadroom headroom;
  if (!block->IsMap()) return headroom;
  // A number left out reads as 0 and passes this test, so it is sent like a written 0; only a
  // negative one is held back.
  if (int64_t v = (*block)["cpu_per_unit"].IntOr(); v >= 0) headroom.SetCPUPerUnit(v);
  if (int64_t v = (*block)["memory_per_unit"].IntOr(); v >= 0) headroom.SetMemoryPerUnit(v);
  if (int64_t v = (*block)["num_of_units"].IntOr(); v >= 0) headroom.SetNumOfUnits(v);
  if (int64_t v = (*block)["gpu_per_unit"].IntOr(); v >= 0) headroom.SetGPUPerUnit(v);
  return headroom;
}

// Unlike in the headroom, 0 means no limit is sent: `max_vcpu` 0 with `max_memory_gib` 64 sets the
// memory limit alone.
std::optional<gcp::AutoScalerResourceLimits> expandResourceLimits(schema::Datum const& list) {
  auto block = firstBlock(list);
  if (!block) return std::nullopt;
  gcp::AutoScalerResourceLimits limits;
  if (!block->IsMap()) return limits;
  if (int64_t v = (*block)["max_memory_gib"].IntOr(); v > 0) limits.SetMaxMemoryGiB(v);
  if (int64_t v = (*block)["max_vcpu"].IntOr(); v > 0) limits.SetMaxVCPU(v);
  return limits;
}

// Without an autoscaler in the answer the stored block stays as it is.
Status readAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  auto const& autoscaler = w.GetCluster().AutoScaler;
  if (!autoscaler) return {};
  return commons::SetOrFail(d, kAttribute, flattenAutoscaler(*autoscaler));
}

Status createAutoscaler(W& w, schema::ResourceData& d, Client const&) {
  // The new record replaces the cluster's autoscaler as a whole; an unset block leaves the cluster
  // as it is.
  if (auto block = d.GetListIfSet(kAttribute)) w.GetCluster().SetAutoScaler(expandAutoscaler(*block));
  return {};
}

Status updateAutoscaler(W& w, schema::ResourceData& d, Client const& meta) {
  // Null is reserved for a block that is gone; one that is still set is rebuilt in full, not only
  // in its changed parts.
  if (d.GetListIfSet(kAttribute)) return createAutoscaler(w, d, meta);
  w.GetCluster().SetAutoScaler(std::nullopt);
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

gcp::AutoScaler expandAutoscaler(schema::List const& autoscaler) {
  gcp::AutoScaler out;
  // An empty list or a null block gives a record with nothing set, not even the switches.
  if (autoscaler.empty() || !autoscaler.front().IsMap()) return out;
  auto const& block = autoscaler.front();
  out.SetIsEnabled(block["is_enabled"].BoolOr());
  int64_t const cooldown = block["cooldown"].IntOr();
  // The setter is called in either case: 300 is passed on as 300, 0 as null. An earlier cooldown
  // is thus cleared when the attribute is removed, and the percentage below follows the same rule.
  out.SetCooldown(cooldown > 0 ? std::optional(cooldown) : std::nullopt);
  out.SetIsAutoConfig(block["is_auto_config"].BoolOr());
  int64_t const percentage = block["auto_headroom_percentage"].IntOr();
  out.SetAutoHeadroomPercentage(percentage > 0 ? std::optional(percentage) : std::nullopt);
  // A nested block that is absent passes none to its setter, which is not the same as the empty
  // record a null block gives.
  out.SetDown(expandDown(block["down"]));
  out.SetHeadroom(expandHeadroom(block["headroom"]));
  out.SetResourceLimits(expandResourceLimits(block["resource_limits"]));
  return out;
}

// The reverse of expandAutoscaler. An absent cooldown is stored as 0, and expanding that 0 gives
// null again, so the round trip is stable. The result is one block in all cases, even for a record
// without members.
schema::List flattenAutoscaler(gcp::AutoScaler const& autoscaler) {
  schema::Map block{
      {"is_enabled", autoscaler.IsEnabled.value_or(false)},
      {"is_auto_config", autoscaler.IsAutoConfig.value_or(false)},
      {"cooldown", autoscaler.Cooldown.value_or(0)},
      {"auto_headroom_percentage", autoscaler.AutoHeadroomPercentage.value_or(0)},
  };
  // Nested blocks are stored only if the service reports them; a block of zeros made up here would
  // differ from a configuration that has none.
  if (auto const& h = autoscaler.Headroom) {
    block["headroom"] = schema::List{schema::Map{
        {"cpu_per_unit", h->CPUPerUnit.value_or(0)},
        {"memory_per_unit", h->MemoryPerUnit.value_or(0)},
        {"num_of_units", h->NumOfUnits.value_or(0)},
        {"gpu_per_unit", h->GPUPerUnit.value_or(0)},
    }};
  }
  if (auto const& down = autoscaler.Down) {
    block["down"] = schema::List{schema::Map{
        {"evaluation_periods", down->EvaluationPeriods.value_or(0)},
        {"max_scale_down_percentage", down->MaxScaleDownPercentage.value_or(0.0)},
    }};
  }
  if (auto const& limits = autoscaler.ResourceLimits) {
    block["resource_limits"] = schema::List{schema::Map{
        {"max_vcpu", limits->MaxVCPU.value_or(0)},
        {"max_memory_gib", limits->MaxMemoryGiB.value_or(0)},
    }};
  }
  return schema::List{std::move(block)};
}

}  // namespace tarvenix::plugin::quarn_gke_import_autoscaler
