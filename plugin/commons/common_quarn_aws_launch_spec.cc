/*
 * Carries one launch spec between Terraform resource data and the record exchanged with the
 * service. Create and update let the generic resource's callbacks write into a prepared wrapper
 * and then move the launch spec out, while read wraps the record it receives and lets the
 * callbacks copy from it.
 */
#include "plugin/commons/common_quarn_aws_launch_spec.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace aws = apiclient::quarn::aws;

LaunchSpecWrapper NewLaunchSpecWrapper() {
  aws::LaunchSpec launchSpec;
  launchSpec.SetAutoScale(aws::AutoScale());
  return LaunchSpecWrapper(std::move(launchSpec));
}

// The returned reference points into the wrapper's own launch spec, so it must not be kept beyond
// the wrapper or across SetLaunchSpec.
aws::AutoScale& LaunchSpecWrapper::AutoScaleRecord() {
  if (!launchSpec_.AutoScale) launchSpec_.SetAutoScale(aws::AutoScale());
  return *launchSpec_.AutoScale;
}

Result<aws::LaunchSpec> QuarnAWSLaunchSpecTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const {
  LaunchSpecWrapper wrapper = NewLaunchSpecWrapper();
  // A failing callback ends the create here, and the half-filled launch spec is dropped with the
  // wrapper.
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetLaunchSpec());
}

Status QuarnAWSLaunchSpecTerraformResource::OnRead(aws::LaunchSpec launchSpec, schema::ResourceData& resourceData,
                                                   Client const& meta) const {
  LaunchSpecWrapper wrapper(std::move(launchSpec));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::LaunchSpec>> QuarnAWSLaunchSpecTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  LaunchSpecWrapper wrapper = NewLaunchSpecWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // The flag is separate because the record is never bare: with no change the result is {false, a
  // launch spec with an empty autoscaling part}.
  return std::pair{*changed, std::move(wrapper.GetLaunchSpec())};
}

QuarnAWSLaunchSpecTerraformResource NewQuarnAWSLaunchSpecResource(FieldsMap<LaunchSpecWrapper> fields) {
  return QuarnAWSLaunchSpecTerraformResource(GenericResource<LaunchSpecWrapper>(
      std::string(kQuarnAWSLaunchSpecResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
