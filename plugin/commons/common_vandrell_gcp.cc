/*
 * Builds the empty GCP group and runs the field callbacks of the GCP resource over it for create
 * and update, or over a given group for read. The parts made here are those the callbacks expect
 * to write into; the GKE adapter starts from the same group and removes one of them.
 */
#include "plugin/commons/common_vandrell_gcp.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace gcp = apiclient::vandrell::gcp;

VandrellGCPWrapper NewVandrellGCPWrapper() {
  gcp::Compute compute;
  // This setter takes a LaunchSpecification, in spite of its name. Health is not set here:
  // HealthOf makes it when a callback asks for it and it is missing.
  compute.SetLaunchConfiguration(gcp::LaunchSpecification());
  compute.SetInstanceTypes(gcp::InstanceTypes());

  gcp::Group group;
  group.SetCapacity(gcp::Capacity());
  group.SetCompute(std::move(compute));
  group.SetIntegration(gcp::Integration());
  group.SetScaling(gcp::Scaling());
  group.SetScheduling(gcp::Scheduling());
  group.SetStrategy(gcp::Strategy());
  return VandrellGCPWrapper(std::move(group));
}

Result<gcp::Group> VandrellGCPTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                          Client const& meta) const {
  VandrellGCPWrapper wrapper = NewVandrellGCPWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetVandrell());
}

Status VandrellGCPTerraformResource::OnRead(gcp::Group group, schema::ResourceData& resourceData,
                                            Client const& meta) const {
  // The group is wrapped without adding parts, which is why read callbacks go through the Find
  // functions and test for nullptr.
  VandrellGCPWrapper wrapper(std::move(group));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, gcp::Group>> VandrellGCPTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                           Client const& meta) const {
  VandrellGCPWrapper wrapper = NewVandrellGCPWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // With no changed attribute this gives false beside a group of empty parts.
  return std::pair{*changed, std::move(wrapper.GetVandrell())};
}

VandrellGCPTerraformResource NewVandrellGCPResource(FieldsMap<VandrellGCPWrapper> fields) {
  return VandrellGCPTerraformResource(GenericResource<VandrellGCPWrapper>(std::string(kVandrellGCPResourceName),
                                                                          NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
