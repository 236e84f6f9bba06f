// The `tarvenix_vandrell_gke` resource: a GCP group made from an existing GKE
// cluster. The create asks the service, as a dry run, which group it would
// make of the cluster, writes the configuration over that proposal and
// creates the result; read, update and delete are those of a GCP group, the
// update sending of the GKE integration only its auto-update and autoscale
// settings. Import is by id.
#include <optional>
#include <string>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/service.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_vandrell_gke.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/resource_tarvenix_vandrell_gcp.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_gcp_disk/fields.h"
#include "plugin/vandrell_gcp_gpu/fields.h"
#include "plugin/vandrell_gcp_instance_types/fields.h"
#include "plugin/vandrell_gcp_integrations/fields.h"
#include "plugin/vandrell_gcp_launch_configuration/fields.h"
#include "plugin/vandrell_gcp_network_interface/fields.h"
#include "plugin/vandrell_gcp_scaling_policies/fields.h"
#include "plugin/vandrell_gcp_strategy/fields.h"
#include "plugin/vandrell_gke/fields.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace gcp = apiclient::vandrell::gcp;
namespace schema = pluginsdk::schema;
using apiclient::client::Context;
using commons::VandrellGKETerraformResource;

// Looked for among the entries of a failed cluster import. The ordinary read goes through
// readGCPGroup, which does its own comparison.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";

// The field packages, in their order; the strategy package's
// `preemptible_percentage` replaces the GKE package's. Last, the shared
// fields take the rules of a group made from a cluster.
VandrellGKETerraformResource setupVandrellGKEResource() {
  // The registry has the same wrapper type as that of the plain GCP group, which is what lets the
  // GCP packages be reused. The GKE package stands where the GCP base package would be, and the
  // scheduled-task package is not registered.
  commons::FieldsMap<commons::VandrellGCPWrapper> fields;
  vandrell_gke::Setup(fields);
  vandrell_gcp_disk::Setup(fields);
  vandrell_gcp_gpu::Setup(fields);
  vandrell_gcp_instance_types::Setup(fields);
  vandrell_gcp_integrations::Setup(fields);
  vandrell_gcp_launch_configuration::Setup(fields);
  vandrell_gcp_network_interface::Setup(fields);
  vandrell_gcp_scaling_policies::Setup(fields);
  vandrell_gcp_strategy::Setup(fields);
  vandrell_gke::AdaptSharedFields(fields);
  return commons::NewVandrellGKEResource(std::move(fields));
}

// Built on the first call and shared by all handlers afterwards. The set-up must not call back
// into this accessor while the static is being initialized.
VandrellGKETerraformResource const& vandrellGKEResource() {
  static VandrellGKETerraformResource const resource = setupVandrellGKEResource();
  return resource;
}

std::string const& resourceName() { return vandrellGKEResource().GetName(); }

// The group the service would make of the configured cluster, when it knows it.
Result<std::optional<gcp::Group>> importGKEGroup(schema::ResourceData& resourceData, Client const& meta) {
  // Two groups are made here: `configured` holds the full configuration and serves as a source for
  // the cluster id, while `group` is what OnImport derives from it for the request.
  auto configured = vandrellGKEResource().OnCreate(resourceData, meta);
  if (!configured) return std::move(configured).error();
  auto group = vandrellGKEResource().OnImport(*configured, resourceData, meta);
  if (!group) return std::move(group).error();
  if (auto image = resourceData.GetStringIfSet("node_image")) group->SetNodeImage(*image);

  // The top-level field wins, and the GKE integration's id is only a fallback. With cluster_id
  // empty and the integration naming "c-1", "c-1" is used; with both empty the call ends in an
  // error before the service is contacted.
  std::string clusterID = resourceData.GetString("cluster_id");
  if (clusterID.empty() && configured->Integration && configured->Integration->GKE &&
      configured->Integration->GKE->ClusterID)
    clusterID = *configured->Integration->GKE->ClusterID;
  if (clusterID.empty()) return Error("cluster_id is required");

  auto svc = gcpService(meta);
  if (!svc) return std::move(svc).error();
  // DryRun asks for a proposal only. The group itself is made later by createGCPGroup, so setting
  // this to false would have the service act on the import as well.
  gcp::ImportGKEClusterInput const input{.ClusterID = clusterID,
                                         .ClusterZoneName = resourceData.GetString("cluster_zone_name"),
                                         .DryRun = true,
                                         .Group = std::move(*group)};
  auto imported = (*svc)->ImportGKECluster(Context::Background(), input);
  if (!imported) {
    // A failed call can carry several error entries. The first one with the not-found code is
    // returned by itself, without the "GKE:IMPORT" prefix; if no entry matches, the whole error is
    // wrapped below.
    auto const notFound = [](ApiErrorDetail const& d) { return d.code == kGroupDoesntExist; };
    if (auto entry = commons::FirstEntryWhere(imported.error(), notFound)) {
      // Clears the id, yet still returns an error, so the create fails here. This differs from a
      // read, where a missing group counts as success.
      resourceData.SetId("");
      return std::move(*entry);
    }
    return imported.error().Wrap("GKE:IMPORT failed to read group: {}");
  }
  // May be empty when the service answers without a group. The create handler turns that into its
  // question about whether the cluster exists.
  return std::move(imported->Group);
}

// Shares the service call with the GCP group but maps the answer through the GKE resource's own
// fields. An empty result means the group is gone and the id already cleared, so it ends as
// success.
Status resourceTarvenixVandrellGKERead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto group = readGCPGroup(resourceData, meta);
  if (!group) return std::move(group).error();
  if (!*group) return {};
  if (auto st = vandrellGKEResource().OnRead(std::move(**group), resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return {};
}

// Runs in a fixed order: proposal, merge, cluster id, create, read. Each step consumes the group
// made by the one before, and a failure in the first three leaves no new group behind, since only
// a dry run has been sent by then.
Status resourceTarvenixVandrellGKECreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto proposal = importGKEGroup(resourceData, meta);
  if (!proposal) return std::move(proposal).error();
  if (!*proposal) return Error("[ERROR] Failed to import group. Does the GKE cluster exist?");

  auto merged = vandrellGKEResource().OnMerge(std::move(**proposal), resourceData, meta);
  if (!merged) return std::move(merged).error();
  // Written after the merge, so a configured cluster_id replaces whatever id the proposal or the
  // merge put into the integration. When the field is not set, the merged group is sent as it is.
  if (auto clusterID = resourceData.GetStringIfSet("cluster_id")) {
    // Held by reference, so the changes below reach `merged` itself. The integration is created
    // only if absent, because emplacing over an existing one would discard its other settings.
    auto& gke = commons::IntegrationOf(*merged).GKE;
    if (!gke) gke.emplace();
    gke->SetClusterID(*clusterID);
  }

  // Passes its own prefix, so a refusal with the reason "quota exceeded" reads "Failed to create
  // GKE group: quota exceeded".
  if (auto st = createGCPGroup(std::move(*merged), resourceData, meta, "Failed to create GKE group: "); !st)
    return st;
  commons::Logf("===> Vandrell for GKE created successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellGKERead(resourceData, meta);
}

Status resourceTarvenixVandrellGKEUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = vandrellGKEResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, group] = *update;
  // Without a change no request is sent and only the closing read runs.
  if (changed) {
    // The shared update step takes the id from the group, so it must be set before the group is
    // handed over.
    group.SetId(resourceData.Id());
    // Of the GKE integration only its auto-update and autoscale settings can change.
    if (group.Integration && group.Integration->GKE) {
      // Starts from an empty integration and copies over two members, so everything else is
      // dropped from the request. An integration with ClusterID "c-1" and AutoUpdate set goes out
      // with AutoUpdate alone. A new member that should be updatable has to be copied here too.
      gcp::GKEIntegration kept;
      kept.AutoUpdate = group.Integration->GKE->AutoUpdate;
      kept.AutoScale = group.Integration->GKE->AutoScale;
      group.Integration->GKE = std::move(kept);
    }
    if (auto st = updateGCPGroup(std::move(group), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Vandrell updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellGKERead(resourceData, meta);
}

// Uses the GCP delete step unchanged. An error returns before the id is cleared, so the resource
// remains in the state.
Status resourceTarvenixVandrellGKEDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteGCPGroup(resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

// Building the definition triggers the field set-up through the schema map. The importer passes on
// an id only, and the read handler then fetches the group by it.
schema::Resource resourceTarvenixVandrellGKE() {
  return schema::Resource{
      .schema = vandrellGKEResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGKECreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGKERead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGKEUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGKEDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
