/*
 * Maps one ECS launch spec between Terraform resource data and its service record. Create and
 * update fill a new wrapper through the generic resource's callbacks and return the launch spec it
 * holds; read wraps the launch spec it is given.
 */
#include "plugin/commons/common_quarn_ecs_launch_spec.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::quarn::aws;

// The autoscaling part is set up front, so it is present in the record even when no callback
// writes to it.
ECSLaunchSpecWrapper NewECSLaunchSpecWrapper() {
  aws::ECSLaunchSpec launchSpec;
  launchSpec.SetAutoScale(aws::ECSAutoScale());
  return ECSLaunchSpecWrapper(std::move(launchSpec));
}

Result<aws::ECSLaunchSpec> QuarnECSLaunchSpecTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                         Client const& meta) const {
  ECSLaunchSpecWrapper wrapper = NewECSLaunchSpecWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  // GetLaunchSpec gives a reference to the wrapper's member; the move takes the record out instead
  // of copying it, which is fine as the wrapper ends here.
  return std::move(wrapper.GetLaunchSpec());
}

Status QuarnECSLaunchSpecTerraformResource::OnRead(aws::ECSLaunchSpec launchSpec, schema::ResourceData& resourceData,
                                                   Client const& meta) const {
  // Only the given launch spec is wrapped, with no empty autoscaling part added.
  ECSLaunchSpecWrapper wrapper(std::move(launchSpec));
  return resource_.OnRead(wrapper, resourceData, meta);
}

// Returns {whether an update callback ran, the launch spec they wrote to}, or the error of the
// walk. The launch spec is a fresh one, not the stored state, so it holds just the written values
// and the empty autoscaling part.
Result<std::pair<bool, aws::ECSLaunchSpec>> QuarnECSLaunchSpecTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  ECSLaunchSpecWrapper wrapper = NewECSLaunchSpecWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.GetLaunchSpec())};
}

QuarnECSLaunchSpecTerraformResource NewQuarnECSLaunchSpecResource(FieldsMap<ECSLaunchSpecWrapper> fields) {
  return QuarnECSLaunchSpecTerraformResource(GenericResource<ECSLaunchSpecWrapper>(
      std::string(kQuarnECSLaunchSpecResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
