/*
 * Builds and reads the GKE cluster record of an import. Create differs from update in its starting
 * point: it may lay the configuration over a proposed cluster, while update begins with an empty
 * prepared one. In both, the generic resource's callbacks write into the wrapper's cluster, which
 * is then moved out; read wraps the given cluster as it is.
 */
#include "plugin/commons/common_quarn_gke_import.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace gcp = apiclient::quarn::gcp;

GKEImportClusterWrapper NewGKEImportClusterWrapper() {
  gcp::Compute compute;
  compute.SetLaunchSpecification(gcp::LaunchSpecification());
  compute.SetInstanceTypes(gcp::InstanceTypes());
  gcp::Cluster cluster;
  cluster.SetCapacity(gcp::Capacity());
  cluster.SetAutoScaler(gcp::AutoScaler());
  cluster.SetCompute(std::move(compute));
  return GKEImportClusterWrapper(std::move(cluster));
}

gcp::Capacity& CapacityOf(gcp::Cluster& cluster) {
  if (!cluster.Capacity) cluster.Capacity.emplace();
  return *cluster.Capacity;
}

// A compute that came with an imported cluster is kept, so callbacks change it in place and leave
// its other values alone.
gcp::Compute& ComputeOf(gcp::Cluster& cluster) {
  if (!cluster.Compute) cluster.Compute.emplace();
  return *cluster.Compute;
}

gcp::InstanceTypes& InstanceTypesOf(gcp::Cluster& cluster) {
  auto& compute = ComputeOf(cluster);
  if (!compute.InstanceTypes) compute.InstanceTypes.emplace();
  return *compute.InstanceTypes;
}

Result<gcp::Cluster> QuarnGKEImportTerraformResource::OnCreate(std::optional<gcp::Cluster> imported,
                                                               schema::ResourceData& resourceData,
                                                               Client const& meta) const {
  GKEImportClusterWrapper wrapper = NewGKEImportClusterWrapper();
  if (imported) {
    // What the configuration may fill must have a place in the proposal; its
    // capacity, autoscaler and scheduling stay as proposed.
    if (!imported->Compute) imported->SetCompute(gcp::Compute());
    // Compute must exist by now, since it is dereferenced. A proposal with compute but no instance
    // types gains just the latter; one with neither gains both. A missing launch specification is
    // not added.
    if (!imported->Compute->InstanceTypes) imported->Compute->SetInstanceTypes(gcp::InstanceTypes());
    // The prepared cluster is dropped as a whole, not merged: a proposal without capacity or
    // autoscaler reaches the callbacks without them.
    wrapper.SetCluster(std::move(*imported));
  }
  // The callbacks run after the proposal is in place, so what they write lands on top of it; in
  // the other order SetCluster would wipe their values.
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetCluster());
}

Status QuarnGKEImportTerraformResource::OnRead(gcp::Cluster cluster, schema::ResourceData& resourceData,
                                               Client const& meta) const {
  GKEImportClusterWrapper wrapper(std::move(cluster));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, gcp::Cluster>> QuarnGKEImportTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                                Client const& meta) const {
  GKEImportClusterWrapper wrapper = NewGKEImportClusterWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // The flag is copied and the cluster moved, and the pair owns both, so nothing in it refers to
  // the wrapper that ends here.
  return std::pair{*changed, std::move(wrapper.GetCluster())};
}

QuarnGKEImportTerraformResource NewQuarnGKEImportResource(FieldsMap<GKEImportClusterWrapper> fields) {
  return QuarnGKEImportTerraformResource(GenericResource<GKEImportClusterWrapper>(
      std::string(kQuarnGKEImportResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
