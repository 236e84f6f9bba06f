/*
 * Registers the Docker Swarm and GKE blocks and turns each into a record in the integration part
 * of the group. On create, a block that is not configured is skipped; on update, it is cleared
 * with null. The Docker Swarm expansion cannot fail, while the GKE one returns an error for an
 * incomplete label, and the callbacks pass that on before they write anything. Nested GKE blocks
 * become records only when present, so an absent block stays distinct from an empty one.
 */
#include "plugin/vandrell_gcp_integrations/fields.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/commons/block_members.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::vandrell_gcp_integrations {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Integrations";
constexpr char kDockerSwarm[] = "integration_docker_swarm";
constexpr char kGKE[] = "integration_gke";

schema::Schema optionalInt() { return {.type = schema::ValueType::kInt, .optional = true}; }
schema::Schema optionalBool() { return {.type = schema::ValueType::kBool, .optional = true}; }
schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }
// The limit of one item is what lets the expanders look at the front of the list and ignore the
// rest.
schema::Schema oneBlock(schema::SchemaMap attributes) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = 1};
}

gcp::DockerSwarmIntegration expandDockerSwarm(schema::List const& list) {
  gcp::DockerSwarmIntegration out;
  // A list without a usable first block still gives a record, with no members set. The callers
  // wrap it as a present value, so only a list missing from the configuration leads to null.
  if (list.empty() || !list.front().IsMap()) return out;
  auto const& block = list.front().AsMap();
  if (auto host = commons::NonEmptyText(block, "master_host")) out.SetMasterHost(std::move(*host));
  // Port 0 or below is left out of the record; 2377 would be set as it is.
  if (int64_t port = commons::IntMember(block, "master_port"); port > 0) out.SetMasterPort(port);
  return out;
}

// No record without a block; a block's members set only when above 0.
template <typename Record, typename Fill>
std::optional<Record> expandNested(schema::Datum const& list, Fill fill) {
  auto items = list.ListOr();
  if (items.empty()) return std::nullopt;
  Record out;
  // A block that holds no map leaves the record present but empty; nullopt is kept for a list
  // without items.
  if (items.front().IsMap()) fill(items.front().AsMap(), out);
  return out;
}

// Stops at the first block without a key or value and returns no labels at all, so a partial list
// is not sent. Without blocks the result is an empty list, not an error.
Result<std::vector<gcp::AutoScaleLabel>> expandLabels(schema::Datum const& set) {
  std::vector<gcp::AutoScaleLabel> out;
  for (auto const& block : commons::Blocks(set)) {
    // Tests presence only: a key that is there but empty passes this check.
    if (!block.contains("key")) return Error("invalid GKE label: key missing");
    if (!block.contains("value")) return Error("invalid GKE label: value missing");
    gcp::AutoScaleLabel label;
    label.SetKey(commons::TextMember(block, "key"));
    label.SetValue(commons::TextMember(block, "value"));
    out.push_back(std::move(label));
  }
  return out;
}

}  // namespace

Result<gcp::GKEIntegration> ExpandGCPGroupGKEIntegration(schema::List const& list) {
  gcp::GKEIntegration out;
  if (list.empty() || !list.front().IsMap()) return out;
  auto const& block = list.front().AsMap();
  // Set without a condition, unlike the texts below, so that a false reaches the service and can
  // switch the feature off.
  out.SetAutoUpdate(commons::BoolMember(block, "auto_update"));
  if (auto v = commons::NonEmptyText(block, "location")) out.SetLocation(std::move(*v));
  if (auto v = commons::NonEmptyText(block, "cluster_id")) out.SetClusterID(std::move(*v));
  gcp::AutoScaleGKE autoScale;
  autoScale.SetIsEnabled(commons::BoolMember(block, "autoscale_is_enabled"));
  // A cooldown of 0 counts as not given: 300 is set, 0 and -5 leave the member out.
  if (int64_t v = commons::IntMember(block, "autoscale_cooldown"); v > 0) autoScale.SetCooldown(v);
  autoScale.SetIsAutoConfig(commons::BoolMember(block, "autoscale_is_auto_config"));
  // Shared by the nested blocks below: gives the number when it is above 0, otherwise nullopt, so
  // the caller skips the setter.
  auto positive = [](schema::Map const& b, char const* key) -> std::optional<int64_t> {
    if (int64_t v = commons::IntMember(b, key); v > 0) return v;
    return std::nullopt;
  };
  // The lambda runs inside expandNested, before this scope ends, so capturing by reference is
  // sound. With cpu_per_unit 1024 and num_of_units 0, the headroom carries the CPU figure alone.
  if (auto headroom = expandNested<gcp::AutoScaleHeadroom>(
          commons::Member(block, "autoscale_headroom"), [&](schema::Map const& b, gcp::AutoScaleHeadroom& h) {
            if (auto v = positive(b, "cpu_per_unit")) h.SetCPUPerUnit(v);
            if (auto v = positive(b, "memory_per_unit")) h.SetMemoryPerUnit(v);
            if (auto v = positive(b, "num_of_units")) h.SetNumOfUnits(v);
          }))
    autoScale.SetHeadroom(std::move(headroom));
  // A block with evaluation_periods 0 still sets a scale-down record, only without periods; no
  // block at all leaves the member untouched.
  if (auto down = expandNested<gcp::AutoScaleDown>(commons::Member(block, "autoscale_down"),
                                                   [&](schema::Map const& b, gcp::AutoScaleDown& dn) {
                                                     if (auto v = positive(b, "evaluation_periods"))
                                                       dn.SetEvaluationPeriods(v);
                                                   }))
    autoScale.SetDown(std::move(down));
  // Expanded before the autoscale record is attached, since a bad label must end the whole
  // expansion. The labels are set even when there are none, as an empty list.
  auto labels = expandLabels(commons::Member(block, "autoscale_labels"));
  if (!labels) return std::move(labels).error();
  autoScale.SetLabels(std::move(*labels));
  out.SetAutoScale(std::move(autoScale));
  return out;
}

void Setup(commons::FieldsMap<W>& fields) {
  // Neither integration is read back: the state keeps the configured blocks.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kDockerSwarm,
      oneBlock({{"master_host", {.type = schema::ValueType::kString, .required = true}},
                {"master_port", {.type = schema::ValueType::kInt, .required = true}}}),
      [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Create writes only a configured block, so whatever the group already holds for this
        // integration stays as it is.
        if (auto list = d.GetListIfSet(kDockerSwarm))
          commons::IntegrationOf(w.GetVandrell()).SetDockerSwarm(expandDockerSwarm(*list));
        return {};
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Update must tell the service about a removal: a missing list becomes nullopt, where
        // create would do nothing.
        auto list = d.GetListIfSet(kDockerSwarm);
        commons::IntegrationOf(w.GetVandrell())
            .SetDockerSwarm(list ? std::optional(expandDockerSwarm(*list)) : std::nullopt);
        return {};
      }));

  // HashKV is the set's hash function, the same one the launch configuration uses for its key and
  // value blocks.
  schema::Schema labels{.type = schema::ValueType::kSet,
                        .optional = true,
                        .elem = schema::Resource{.schema = {{"key", {.type = schema::ValueType::kString, .required = true}},
                                                            {"value", {.type = schema::ValueType::kString, .required = true}}}},
                        .set = commons::HashKV};
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kGKE,
      oneBlock({{"cluster_id", optionalString()},
                {"location", optionalString()},
                {"auto_update", optionalBool()},
                {"autoscale_is_enabled", optionalBool()},
                {"autoscale_cooldown", optionalInt()},
                {"autoscale_is_auto_config", optionalBool()},
                {"autoscale_headroom",
                 oneBlock({{"cpu_per_unit", optionalInt()}, {"memory_per_unit", optionalInt()}, {"num_of_units", optionalInt()}})},
                {"autoscale_down", oneBlock({{"evaluation_periods", optionalInt()}})},
                {"autoscale_labels", labels}}),
      [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto list = d.GetListIfSet(kGKE);
        if (!list) return {};
        // Expanded into a local first, so that a label error returns before the integration part
        // of the group is written to.
        auto gke = ExpandGCPGroupGKEIntegration(*list);
        if (!gke) return std::move(gke).error();
        commons::IntegrationOf(w.GetVandrell()).SetGKE(std::move(*gke));
        return {};
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto list = d.GetListIfSet(kGKE);
        // The block was removed from the configuration, so the integration is cleared rather than
        // left out of the update.
        if (!list) {
          commons::IntegrationOf(w.GetVandrell()).SetGKE(std::nullopt);
          return {};
        }
        auto gke = ExpandGCPGroupGKEIntegration(*list);
        if (!gke) return std::move(gke).error();
        commons::IntegrationOf(w.GetVandrell()).SetGKE(std::move(*gke));
        return {};
      }));
}

}  // namespace tarvenix::plugin::vandrell_gcp_integrations
