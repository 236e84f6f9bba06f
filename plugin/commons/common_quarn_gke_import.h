// The adapter of `tarvenix_quarn_gke_import`: the wrapper its field callbacks
// work on, and the walks that run those callbacks over one GKE cluster record.
//
//   auto cluster = quarnGKEImportResource().OnCreate(imported, d, meta);  // proposal with the configuration laid over
//   auto st = quarnGKEImportResource().OnRead(*read, d, meta);            // the answer into d
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnGKEImportResourceName = "tarvenix_quarn_gke_import";

// Holds the cluster record that the callbacks of one walk build or read.
class GKEImportClusterWrapper {
 public:
  GKEImportClusterWrapper() = default;
  explicit GKEImportClusterWrapper(apiclient::quarn::gcp::Cluster cluster) : cluster_(std::move(cluster)) {}

  apiclient::quarn::gcp::Cluster& GetCluster() { return cluster_; }
  apiclient::quarn::gcp::Cluster const& GetCluster() const { return cluster_; }
  void SetCluster(apiclient::quarn::gcp::Cluster cluster) { cluster_ = std::move(cluster); }

 private:
  apiclient::quarn::gcp::Cluster cluster_;
};

// A wrapper holding a new cluster whose `capacity`, `autoScaler` and
// `compute` (with empty `launchSpecification` and `instanceTypes`) exist and
// are empty, so every update carries them ({} when nothing fills them).
GKEImportClusterWrapper NewGKEImportClusterWrapper();

// The parts of a cluster that the callbacks fill, made (without the setters)
// when the cluster lacks them.
apiclient::quarn::gcp::Capacity& CapacityOf(apiclient::quarn::gcp::Cluster& cluster);
apiclient::quarn::gcp::Compute& ComputeOf(apiclient::quarn::gcp::Cluster& cluster);
apiclient::quarn::gcp::InstanceTypes& InstanceTypesOf(apiclient::quarn::gcp::Cluster& cluster);

class QuarnGKEImportTerraformResource {
 public:
  explicit QuarnGKEImportTerraformResource(GenericResource<GKEImportClusterWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<GKEImportClusterWrapper> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Runs every create callback over the imported cluster (given compute and
  // instance types when it lacks them), or over a new wrapper's cluster when
  // the import proposed none; the cluster to create.
  Result<apiclient::quarn::gcp::Cluster> OnCreate(std::optional<apiclient::quarn::gcp::Cluster> imported,
                                                  schema::ResourceData& resourceData, Client const& meta) const;
  // The same when the import proposed no cluster.
  Result<apiclient::quarn::gcp::Cluster> OnCreate(schema::ResourceData& resourceData, Client const& meta) const {
    return OnCreate(std::nullopt, resourceData, meta);
  }
  // Writes the cluster that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::quarn::gcp::Cluster cluster, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the cluster holding only what they wrote beside the
  // empty parts. The handler adds the id.
  Result<std::pair<bool, apiclient::quarn::gcp::Cluster>> OnUpdate(schema::ResourceData& resourceData,
                                                                   Client const& meta) const;

 private:
  GenericResource<GKEImportClusterWrapper> resource_;
};

// The adapter over a field registry, named kQuarnGKEImportResourceName.
QuarnGKEImportTerraformResource NewQuarnGKEImportResource(FieldsMap<GKEImportClusterWrapper> fields);

}  // namespace tarvenix::plugin::commons
