/*
 * Carries AWS group data between resource data and the model record through the field callbacks.
 * Create and update walk over a group whose sub-records are made in advance; read wraps the
 * received group as it is.
 */
#include "plugin/commons/common_vandrell_aws.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::vandrell::aws;

VandrellWrapper NewVandrellWrapper() {
  aws::LaunchSpecification launchSpec;
  // Inner records are completed before they are moved into their parents; a later change to the
  // local would not reach the group.
  launchSpec.SetLoadBalancersConfig(aws::LoadBalancersConfig());
  aws::Compute compute;
  compute.SetLaunchSpecification(std::move(launchSpec));
  compute.SetInstanceTypes(aws::InstanceTypes());
  aws::Strategy strategy;
  strategy.SetPersistence(aws::Persistence());

  aws::Group group;
  group.SetScaling(aws::Scaling());
  group.SetScheduling(aws::Scheduling());
  group.SetIntegration(aws::Integration());
  group.SetCompute(std::move(compute));
  group.SetCapacity(aws::Capacity());
  group.SetStrategy(std::move(strategy));
  return VandrellWrapper(std::move(group));
}

Result<aws::Group> VandrellTerraformResource::OnCreate(schema::ResourceData& resourceData, Client const& meta) const {
  VandrellWrapper wrapper = NewVandrellWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  // The getter returns a reference into the local wrapper, so without the move the whole group
  // would be copied.
  return std::move(wrapper.GetVandrell());
}

Status VandrellTerraformResource::OnRead(aws::Group group, schema::ResourceData& resourceData,
                                         Client const& meta) const {
  // Nothing is added to the received group here, so read callbacks cannot count on the sub-records
  // that NewVandrellWrapper makes.
  VandrellWrapper wrapper(std::move(group));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::Group>> VandrellTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                        Client const& meta) const {
  // The list flags must start false: a wrapper left over from an earlier update could make
  // callbacks skip a list they need to rebuild.
  VandrellWrapper wrapper = NewVandrellWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // Even when the flag is false the group holds six empty sub-records, so its content does not
  // show whether anything changed.
  return std::pair{*changed, std::move(wrapper.GetVandrell())};
}

VandrellTerraformResource NewVandrellResource(FieldsMap<VandrellWrapper> fields) {
  return VandrellTerraformResource(
      GenericResource<VandrellWrapper>(std::string(kVandrellAWSResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
