/*
 * Turns Terraform resource data into an ECS cluster record and back. Create and update walk the
 * callbacks over a cluster with its sub-records already in place, and read walks them over the
 * cluster it is given. The free functions below give callbacks access to those sub-records: the
 * ones taking a mutable cluster make a missing part, while the const lookup reports it as null.
 */
#include "plugin/commons/common_quarn_ecs.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::quarn::aws;

ECSClusterWrapper NewECSClusterWrapper() {
  aws::ECSCompute compute;
  compute.SetLaunchSpecification(aws::ECSLaunchSpecification());
  compute.SetInstanceTypes(aws::ECSInstanceTypes());

  aws::ECSCluster cluster;
  cluster.SetCapacity(aws::ECSCapacity());
  cluster.SetCompute(std::move(compute));
  cluster.SetECSStrategy(aws::ECSStrategy());
  cluster.SetScheduling(aws::ECSScheduling());
  return ECSClusterWrapper(std::move(cluster));
}

// An existing part is returned as it stands, so several callbacks can each add to it. The
// reference points into the given cluster and is good only while that part stays in place.
aws::ECSCapacity& CapacityOf(aws::ECSCluster& cluster) {
  if (!cluster.Capacity) cluster.Capacity.emplace();
  return *cluster.Capacity;
}

aws::ECSCompute& ComputeOf(aws::ECSCluster& cluster) {
  if (!cluster.Compute) cluster.Compute.emplace();
  return *cluster.Compute;
}

// ComputeOf runs first because the launch specification lives inside compute: on a cluster with
// neither, both are made; on one with compute alone, only the inner part is added.
aws::ECSLaunchSpecification& LaunchSpecificationOf(aws::ECSCluster& cluster) {
  auto& compute = ComputeOf(cluster);
  if (!compute.LaunchSpecification) compute.LaunchSpecification.emplace();
  return *compute.LaunchSpecification;
}

aws::ECSInstanceTypes& InstanceTypesOf(aws::ECSCluster& cluster) {
  auto& compute = ComputeOf(cluster);
  if (!compute.InstanceTypes) compute.InstanceTypes.emplace();
  return *compute.InstanceTypes;
}

aws::ECSStrategy& StrategyOf(aws::ECSCluster& cluster) {
  if (!cluster.Strategy) cluster.Strategy.emplace();
  return *cluster.Strategy;
}

aws::ECSScheduling& SchedulingOf(aws::ECSCluster& cluster) {
  if (!cluster.Scheduling) cluster.Scheduling.emplace();
  return *cluster.Scheduling;
}

// Unlike LaunchSpecificationOf, this leaves the cluster untouched, so a read can tell an absent
// launch specification from an empty one. Compute is tested first because the second test
// dereferences it. The pointer is valid only as long as the cluster's own record.
aws::ECSLaunchSpecification const* ReadLaunchSpecification(aws::ECSCluster const& cluster) {
  if (!cluster.Compute || !cluster.Compute->LaunchSpecification) return nullptr;
  return &*cluster.Compute->LaunchSpecification;
}

Result<aws::ECSCluster> QuarnECSTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                            Client const& meta) const {
  ECSClusterWrapper wrapper = NewECSClusterWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetECSCluster());
}

Status QuarnECSTerraformResource::OnRead(aws::ECSCluster cluster, schema::ResourceData& resourceData,
                                         Client const& meta) const {
  ECSClusterWrapper wrapper = NewECSClusterWrapper();
  // This replaces the whole prepared cluster, empty sub-records included, so read callbacks see a
  // missing part as missing.
  wrapper.SetECSCluster(std::move(cluster));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::ECSCluster>> QuarnECSTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                             Client const& meta) const {
  ECSClusterWrapper wrapper = NewECSClusterWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  // An error is kept apart from "nothing changed", which is a success holding false.
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.GetECSCluster())};
}

QuarnECSTerraformResource NewQuarnECSResource(FieldsMap<ECSClusterWrapper> fields) {
  return QuarnECSTerraformResource(
      GenericResource<ECSClusterWrapper>(std::string(kQuarnECSResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
