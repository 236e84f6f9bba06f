#include "plugin/vandrell_gke/fields.h"

#include <string>
#include <string_view>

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

Status nothing(W&, schema::ResourceData&, Client const&) { return {}; }

// A state that holds neither `cluster_id` nor `integration_gke` comes from an
// import (a create needs one of them); giving the cluster then is not a change.
bool importedWithoutCluster(schema::ResourceData const& d) {
  auto const [oldID, newID] = d.GetChange(kClusterID);
  auto const [oldGKE, newGKE] = d.GetChange("integration_gke");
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

}  // namespace tarvenix::plugin::vandrell_gke
