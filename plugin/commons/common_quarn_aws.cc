/*
 * Builds, fills and unpacks the cluster record that travels between Terraform resource data and
 * the service. Create and update start from a prepared wrapper, pass it to the generic resource,
 * whose callbacks write into it, and then move the cluster out; read starts from the cluster it is
 * given. Each wrapper lives for one call, so no record carries over between walks.
 */
#include "plugin/commons/common_quarn_aws.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::quarn::aws;

AWSClusterWrapper NewClusterWrapper() {
  // Compute gets its two parts before it is moved into the cluster; after that move this local
  // must not be used again.
  aws::Compute compute;
  compute.SetLaunchSpecification(aws::LaunchSpecification());
  compute.SetInstanceTypes(aws::InstanceTypes());

  aws::Cluster cluster;
  cluster.SetCapacity(aws::Capacity());
  cluster.SetCompute(std::move(compute));
  cluster.SetStrategy(aws::Strategy());
  cluster.SetScheduling(aws::Scheduling());
  return AWSClusterWrapper(std::move(cluster));
}

aws::Capacity& AWSClusterWrapper::CapacityRecord() {
  if (!cluster_.Capacity) cluster_.SetCapacity(aws::Capacity());
  return *cluster_.Capacity;
}

aws::Compute& AWSClusterWrapper::ComputeRecord() {
  if (!cluster_.Compute) cluster_.SetCompute(aws::Compute());
  return *cluster_.Compute;
}

// Goes through ComputeRecord, so a cluster without compute gains two levels here: compute first,
// then the launch specification inside it. An existing compute keeps its other parts.
aws::LaunchSpecification& AWSClusterWrapper::LaunchSpecificationRecord() {
  aws::Compute& compute = ComputeRecord();
  if (!compute.LaunchSpecification) compute.SetLaunchSpecification(aws::LaunchSpecification());
  return *compute.LaunchSpecification;
}

aws::InstanceTypes& AWSClusterWrapper::InstanceTypesRecord() {
  aws::Compute& compute = ComputeRecord();
  if (!compute.InstanceTypes) compute.SetInstanceTypes(aws::InstanceTypes());
  return *compute.InstanceTypes;
}

aws::Strategy& AWSClusterWrapper::StrategyRecord() {
  if (!cluster_.Strategy) cluster_.SetStrategy(aws::Strategy());
  return *cluster_.Strategy;
}

Result<aws::Cluster> QuarnAWSTerraformResource::OnCreate(schema::ResourceData& resourceData, Client const& meta) const {
  AWSClusterWrapper wrapper = NewClusterWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetCluster());
}

Status QuarnAWSTerraformResource::OnRead(aws::Cluster cluster, schema::ResourceData& resourceData,
                                         Client const& meta) const {
  // No empty sub-records are added, so a part absent from the cluster is still absent when the
  // read callbacks start.
  AWSClusterWrapper wrapper(std::move(cluster));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::Cluster>> QuarnAWSTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                          Client const& meta) const {
  AWSClusterWrapper wrapper = NewClusterWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // With no change this is {false, a cluster of empty sub-records}, so the flag, not the look of
  // the record, tells whether there is something to send.
  return std::pair{*changed, std::move(wrapper.GetCluster())};
}

QuarnAWSTerraformResource NewQuarnAWSResource(FieldsMap<AWSClusterWrapper> fields) {
  return QuarnAWSTerraformResource(
      GenericResource<AWSClusterWrapper>(std::string(kQuarnAWSResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
