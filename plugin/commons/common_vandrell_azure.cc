/*
 * Runs the Azure field callbacks over one group record. Create and update each build a fresh group
 * with empty parts for the callbacks to fill, while read wraps the group it is given and adds
 * nothing. No wrapper outlives its call, so no group state passes from one walk to the next.
 */
#include "plugin/commons/common_vandrell_azure.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace azure = apiclient::vandrell::azure;

VandrellAzureWrapper NewVandrellAzureWrapper() {
  // The group is built from the inside out: each record is complete before it is moved into its
  // parent, because the local is moved-from afterwards and later writes to it would not reach the
  // group.
  azure::LaunchSpecification launchSpec;
  launchSpec.SetLoadBalancersConfig(azure::LoadBalancersConfig());
  azure::Compute compute;
  compute.SetVMSizes(azure::VMSizes());
  compute.SetLaunchSpecification(std::move(launchSpec));

  azure::Group group;
  group.SetCapacity(azure::Capacity());
  group.SetCompute(std::move(compute));
  group.SetStrategy(azure::Strategy());
  group.SetScaling(azure::Scaling());
  group.SetScheduling(azure::Scheduling());
  group.SetIntegration(azure::Integration());
  return VandrellAzureWrapper(std::move(group));
}

Result<azure::Group> VandrellAzureTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                             Client const& meta) const {
  VandrellAzureWrapper wrapper = NewVandrellAzureWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetVandrell());
}

Status VandrellAzureTerraformResource::OnRead(azure::Group group, schema::ResourceData& resourceData,
                                              Client const& meta) const {
  // Parts missing from this group stay missing, so read callbacks cannot count on the ones
  // NewVandrellAzureWrapper makes.
  VandrellAzureWrapper wrapper(std::move(group));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, azure::Group>> VandrellAzureTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                               Client const& meta) const {
  VandrellAzureWrapper wrapper = NewVandrellAzureWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  // The flag can be read only after this test, as a failed result holds none.
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.GetVandrell())};
}

VandrellAzureTerraformResource NewVandrellAzureResource(FieldsMap<VandrellAzureWrapper> fields) {
  return VandrellAzureTerraformResource(GenericResource<VandrellAzureWrapper>(
      std::string(kVandrellAzureResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
