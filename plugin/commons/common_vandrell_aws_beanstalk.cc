/*
 * Runs the Beanstalk resource's field callbacks over one AWS group, held by a wrapper that lives
 * for a single call. Create fills the gaps in the imported group and lets the callbacks write over
 * it, update starts from a new group with empty parts, and read hands the group over as it came.
 * When a walk fails, its error is returned and the group is dropped with the wrapper.
 */
#include "plugin/commons/common_vandrell_aws_beanstalk.h"

#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::commons {

namespace aws = apiclient::vandrell::aws;

namespace {

aws::Capacity buildEmptyVandrellCapacity() { return aws::Capacity(); }
aws::Compute buildEmptyVandrellCompute() { return aws::Compute(); }
aws::InstanceTypes buildEmptyVandrellInstanceTypes() { return aws::InstanceTypes(); }
aws::Scheduling buildEmptyVandrellScheduling() { return aws::Scheduling(); }

// The parts the create callbacks write into without looking, where the
// import brought none.
void completeImported(aws::Group& group) {
  if (!group.Capacity) group.SetCapacity(buildEmptyVandrellCapacity());
  if (!group.Compute) group.SetCompute(buildEmptyVandrellCompute());
  // Compute has to exist by now, since this test reaches through it. An import with Compute but no
  // InstanceTypes keeps its Compute and gains only the empty types.
  if (!group.Compute->InstanceTypes) group.Compute->SetInstanceTypes(buildEmptyVandrellInstanceTypes());
  if (!group.Scheduling) group.SetScheduling(buildEmptyVandrellScheduling());
}

}  // namespace

VandrellAWSBeanstalkWrapper NewVandrellAWSBeanstalkWrapper() {
  // Only the group is taken from the AWS wrapper; the environment name and the flags start at
  // their defaults.
  return VandrellAWSBeanstalkWrapper(std::move(NewVandrellWrapper().GetVandrell()));
}

Result<aws::Group> VandrellAWSBeanstalkTerraformResource::OnCreate(aws::Group imported,
                                                                   schema::ResourceData& resourceData,
                                                                   Client const& meta) const {
  completeImported(imported);
  VandrellAWSBeanstalkWrapper wrapper = NewVandrellAWSBeanstalkWrapper();
  // This replaces the fresh group whole, so its empty parts do not stand in for ones the import
  // lacks; completeImported has to run first.
  wrapper.SetVandrellAWSBeanstalk(std::move(imported));
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetVandrellAWSBeanstalk());
}

Status VandrellAWSBeanstalkTerraformResource::OnRead(aws::Group group, schema::ResourceData& resourceData,
                                                     Client const& meta) const {
  VandrellAWSBeanstalkWrapper wrapper(std::move(group));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::Group>> VandrellAWSBeanstalkTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  VandrellAWSBeanstalkWrapper wrapper = NewVandrellAWSBeanstalkWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // The group comes back even when the flag is false, so a caller has to test the flag.
  return std::pair{*changed, std::move(wrapper.GetVandrellAWSBeanstalk())};
}

std::string VandrellAWSBeanstalkTerraformResource::MaintenanceState(schema::ResourceData const& resourceData,
                                                                    Client const&) const {
  if (GetField("maintenance") == nullptr) return std::string(kMaintenanceNone);
  return resourceData.GetStringIfSet("maintenance").value_or("");
}

VandrellAWSBeanstalkTerraformResource NewVandrellAWSBeanstalkResource(FieldsMap<VandrellAWSBeanstalkWrapper> fields) {
  return VandrellAWSBeanstalkTerraformResource(GenericResource<VandrellAWSBeanstalkWrapper>(
      std::string(kVandrellAWSBeanstalkResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
