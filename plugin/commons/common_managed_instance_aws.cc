/*
 * Runs the managed-instance field callbacks over a record held in a wrapper made for each call.
 * Create and update share one prefilled starting record and hand it back after a successful walk,
 * while read wraps the record it receives and lets the callbacks write it into the resource data.
 */
#include "plugin/commons/common_managed_instance_aws.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::managedinstance::aws;

MangedInstanceAWSWrapper NewManagedInstanceWrapper() {
  aws::ManagedInstance instance;
  instance.SetStrategy(aws::Strategy{});
  instance.SetHealthCheck(aws::HealthCheck{});
  instance.SetScheduling(aws::Scheduling{});
  instance.SetIntegration(aws::Integration{});
  // Built from the inside out: the instance types go into the launch specification, and that into
  // the compute part, before the instance takes it.
  instance.SetCompute(aws::Compute{}.SetLaunchSpecification(
      aws::LaunchSpecification{}.SetInstanceTypes(aws::InstanceTypes{})));
  return MangedInstanceAWSWrapper(std::move(instance));
}

Result<aws::ManagedInstance> ManagedInstanceTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                        Client const& meta) const {
  MangedInstanceAWSWrapper wrapper = NewManagedInstanceWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetManagedInstance());
}

Status ManagedInstanceTerraformResource::OnRead(aws::ManagedInstance instance, schema::ResourceData& resourceData,
                                                Client const& meta) const {
  // The wrapper takes over the by-value record, so what a callback changes in it ends with this
  // call.
  MangedInstanceAWSWrapper wrapper(std::move(instance));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::ManagedInstance>> ManagedInstanceTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  MangedInstanceAWSWrapper wrapper = NewManagedInstanceWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // The prefilled parts are in the record even when the flag is false, so callers must test the
  // flag.
  return std::pair{*changed, std::move(wrapper.GetManagedInstance())};
}

ManagedInstanceTerraformResource NewManagedInstanceResource(FieldsMap<MangedInstanceAWSWrapper> fields) {
  return ManagedInstanceTerraformResource(GenericResource<MangedInstanceAWSWrapper>(
      std::string(kManagedInstanceAWSResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
