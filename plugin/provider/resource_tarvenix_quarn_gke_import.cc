// The `tarvenix_quarn_gke_import` resource: an existing GKE cluster brought
// under the cluster service. Its create asks the service for the cluster it
// proposes for the GKE cluster the configuration names, lays the configured
// attributes over that proposal and creates the result (sent once); read,
// update and delete then work on the created cluster by its id. Import is by id.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_quarn_gke_import.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resource_tarvenix_quarn_gke_launch_spec.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_gke_import/fields.h"
#include "plugin/quarn_gke_import_autoscaler/fields.h"
#include "plugin/quarn_gke_import_scheduling/fields.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace gcp = apiclient::quarn::gcp;
namespace schema = pluginsdk::schema;
using commons::QuarnGKEImportTerraformResource;

// The service's code for a cluster it does not hold, on import and on read.
constexpr std::string_view kClusterDoesntExist = "CLUSTER_DOESNT_EXIST";
constexpr char kCreateFailed[] = "[ERROR] failed to create GKE imported cluster: ";

QuarnGKEImportTerraformResource setupClusterGKEImportResource() {
  commons::FieldsMap<commons::GKEImportClusterWrapper> fields;
  quarn_gke_import::Setup(fields);
  quarn_gke_import_scheduling::Setup(fields);
  quarn_gke_import_autoscaler::Setup(fields);
  return commons::NewQuarnGKEImportResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnGKEImportTerraformResource const& quarnGKEImportResource() {
  static QuarnGKEImportTerraformResource const resource = setupClusterGKEImportResource();
  return resource;
}

std::string const& resourceName() { return quarnGKEImportResource().GetName(); }

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixClusterGKEImportRead(schema::ResourceData& resourceData, Client const& meta);

// The cluster the service proposes for the configured GKE cluster (none when
// its answer holds none). A GKE cluster the service does not know fails with
// the service's own entry alone.
Result<std::optional<gcp::Cluster>> importQuarnGKECluster(schema::ResourceData& resourceData, Client const& meta) {
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  gcp::ImportQuarnGKEClusterInput const input{.ClusterName = resourceData.GetString("cluster_name"),
                                              .Location = resourceData.GetString("location")};
  auto imported = (*svc)->ImportQuarnGKECluster(background(), input);
  if (!imported) {
    auto gone = commons::FirstEntryWhere(
        imported.error(), [](ApiErrorDetail const& entry) { return entry.code == kClusterDoesntExist; });
    if (gone) {
      resourceData.SetId("");
      return std::move(*gone);
    }
    return imported.error().Wrap("quarn GKE: import failed to read group: {}");
  }
  return std::move(imported->Cluster);
}

// Sends the create once, whatever the error, and stores the new id (kept when
// the answered cluster's times fail the check: the cluster exists).
Status createGKEImportedCluster(gcp::Cluster cluster, schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = commons::LogConfiguration("Cluster GKE import", cluster); !st) return st;
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  gcp::CreateClusterInput const input{.Cluster = std::move(cluster)};

  auto out = (*svc)->CreateCluster(background(), input);
  if (!out) return out.error().Wrap("[ERROR] failed to create GKE imported cluster: {}");
  return commons::StoreCreatedID(resourceData, out->Cluster, kCreateFailed, "cluster", &gcp::CheckTimes);
}

Status resourceTarvenixClusterGKEImportCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto imported = importQuarnGKECluster(resourceData, meta);
  if (!imported) return std::move(imported).error();
  auto cluster = quarnGKEImportResource().OnCreate(std::move(*imported), resourceData, meta);
  if (!cluster) return std::move(cluster).error();
  if (auto st = createGKEImportedCluster(std::move(*cluster), resourceData, meta); !st) return st;
  commons::Logf("===> GKE imported cluster created successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterGKEImportRead(resourceData, meta);
}

Status resourceTarvenixClusterGKEImportRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->ReadCluster(background(), gcp::ReadClusterInput{.ClusterID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the cluster:
  // the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kClusterDoesntExist))
    return read.error().Wrap("failed to read GKE cluster: {}");
  if (!read || !read->Cluster) {
    resourceData.SetGone(commons::GoneAnswer(read, "cluster"));
    return {};
  }
  if (auto const& controller = read->Cluster->ControllerClusterID) {
    if (!resourceData.Set("cluster_controller_id", *controller))
      commons::LogLine("[ERROR] Failed to set cluster_controller_id");
  }
  if (auto st = quarnGKEImportResource().OnRead(std::move(*read->Cluster), resourceData, meta); !st) return st;
  commons::Logf("===> GKE cluster read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateGKEImportCluster(gcp::Cluster cluster, schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = commons::LogConfiguration("GKE Cluster update", cluster); !st) return st;
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->UpdateCluster(background(), gcp::UpdateClusterInput{.Cluster = std::move(cluster)});
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update GKE cluster [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixClusterGKEImportUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnGKEImportResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, cluster] = *update;
  if (changed) {
    cluster.SetId(resourceData.Id());
    if (auto st = updateGKEImportCluster(std::move(cluster), resourceData, meta); !st) return st;
  }
  commons::Logf("===> GLE Cluster updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterGKEImportRead(resourceData, meta);
}

// A failed delete keeps the id: the host still holds the cluster.
Status deleteGKEImportCluster(schema::ResourceData& resourceData, Client const& meta) {
  gcp::DeleteClusterInput const input{.ClusterID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("GKE Cluster delete", input); !st) return st;
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteCluster(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete GKE cluster: {}");
  return {};
}

Status resourceTarvenixClusterGKEImportDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteGKEImportCluster(resourceData, meta); !st) return st;
  commons::Logf("===> GKE Cluster deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixQuarnGKEImport() {
  return schema::Resource{
      .schema = quarnGKEImportResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixClusterGKEImportCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixClusterGKEImportRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixClusterGKEImportUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixClusterGKEImportDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
