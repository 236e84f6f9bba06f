#include "plugin/vandrell_gke/fields.h"

#include <string>
#include <string_view>

#include "plugin/commons/block_members.h"
#include "plugin/vandrell_gcp/fields.h"
#include "plugin/vandrell_gcp_strategy/fields.h"

namespace tarvenix::plugin::vandrell_gke {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GKE";
constexpr char kClusterID[] = "cluster_id";
constexpr char kClusterZoneName[] = "cluster_zone_name";
constexpr char kNodeImage[] = "node_image";
constexpr char kIntegrationGKE[] = "integration_gke";

constexpr auto nothing = commons::NothingToDo<W>;

// The attributes of the shared packages that the cluster's proposal fills.
constexpr char const* kProposalFilled[] = {
    "labels",           "metadata",          "service_account",       "startup_script",
    "shutdown_script",  "draining_timeout",  "fallback_to_ondemand",  "ondemand_count",
    "preemptible_percentage", "scaling_up_policy", "scaling_down_policy", "instance_types_custom",
};

// A state that holds neither `cluster_id` nor `integration_gke` comes from an
// import (a create needs one of them); giving the cluster then is not a change.
bool importedWithoutCluster(schema::ResourceData const& d) {
  auto const [oldID, newID] = d.GetChange(kClusterID);
  auto const [oldGKE, newGKE] = d.GetChange(kIntegrationGKE);
  return oldID.StringOr().empty() && oldGKE.ListOr().empty();
}

// The cluster a group is made from cannot change once it is made; the create
// handler reads the attribute itself.
commons::GenericField<W> clusterField(char const* name, schema::Schema attr) {
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = nothing,
      .onCreate = nothing,
      .onUpdate = [key](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(key); },
      .hasChangeCustom = [key](schema::ResourceData const& d, Client const&) {
        return d.HasChange(key) && !importedWithoutCluster(d);
      },
  });
}

// The text `key` of the block's one element; "" without a block.
std::string blockText(schema::Datum const& list, char const* key) {
  auto const items = list.ListOr();
  return items.empty() ? "" : commons::TextMember(items.front().MapOr(), key);
}

// The update sends of the GKE integration only its auto-update and autoscale
// settings: another cluster or location, or no integration at all, would be
// applied without reaching the service. A block added to a group made with
// `cluster_id` may name that cluster; an imported state holds no cluster.
Status refuseClusterChange(schema::ResourceData const& d) {
  if (importedWithoutCluster(d)) return {};
  auto const [oldGKE, newGKE] = d.GetChange(kIntegrationGKE);
  if (!oldGKE.ListOr().empty() && newGKE.ListOr().empty()) return commons::FieldImmutable(kIntegrationGKE);
  std::string const madeWith = d.GetChange(kClusterID).first.StringOr();
  for (char const* key : {"cluster_id", "location"}) {
    std::string const before = blockText(oldGKE, key);
    std::string const after = blockText(newGKE, key);
    if (before == after) continue;
    if (oldGKE.ListOr().empty() && std::string_view(key) == "cluster_id" && after == madeWith) continue;
    return commons::FieldImmutable(std::string(kIntegrationGKE) + "." + key);
  }
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(clusterField(kClusterID, {.type = schema::ValueType::kString,
                                       .optional = true,
                                       .deprecated = "Please define cluster_id under integration_gke"}));
  fields.Add(clusterField(kClusterZoneName, {.type = schema::ValueType::kString, .required = true}));
  fields.Add(vandrell_gcp::NameField(kAffinity));
  // The create handler sends the image with the import; a change to another
  // image is sent with the update, an emptied one sends nothing. Never read back.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kNodeImage, {.type = schema::ValueType::kString, .optional = true}, nothing, nothing,
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto image = d.GetStringIfSet(kNodeImage)) w.GetVandrell().SetNodeImage(*image);
        return {};
      }));
  vandrell_gcp::AddCapacityFields(fields, kAffinity);
  // The strategy package registers the same attribute later, which replaces this one.
  fields.Add(vandrell_gcp_strategy::PreemptiblePercentageField(kAffinity));
}

void AdaptSharedFields(commons::FieldsMap<W>& fields) {
  for (char const* name : kProposalFilled) {
    auto* field = fields.FindMutable(name);
    if (!field) continue;
    schema::Schema& attr = field->MutableSchema();
    attr.computed = true;
    // With nothing stored yet (a create) the planned value is the service's,
    // still to come: no removal to hide, and hidden it would keep the
    // service's value out of the state.
    if (attr.diffSuppressFunc) {
      attr.diffSuppressFunc = [inner = std::move(attr.diffSuppressFunc)](
                                  std::string const& key, std::string const& oldValue, std::string const& newValue,
                                  schema::ResourceData const& d) {
        return !oldValue.empty() && inner(key, oldValue, newValue, d);
      };
    }
  }
  if (auto* gke = fields.FindMutable(kIntegrationGKE)) {
    gke->SetOnUpdate([update = gke->OnUpdate()](W& w, schema::ResourceData& d, Client const& meta) -> Status {
      if (auto st = refuseClusterChange(d); !st) return st;
      return update(w, d, meta);
    });
  }
}

}  // namespace tarvenix::plugin::vandrell_gke
