/*
 * Moves one GKE launch spec between Terraform resource data and its service record. Create and
 * update run the generic resource's callbacks over a new wrapper and hand back its launch spec,
 * and read runs them over the record passed in.
 */
#include "plugin/commons/common_quarn_gke_launch_spec.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace gcp = apiclient::quarn::gcp;

LaunchSpecGKEWrapper NewLaunchSpecGKEWrapper() {
  gcp::LaunchSpec launchSpec;
  launchSpec.SetAutoScale(gcp::AutoScale());
  return LaunchSpecGKEWrapper(std::move(launchSpec));
}

Result<gcp::LaunchSpec> QuarnGKELaunchSpecTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const {
  LaunchSpecGKEWrapper wrapper = NewLaunchSpecGKEWrapper();
  // The walk's status holds no launch spec, so on failure its error alone is passed on and the
  // partly filled record is discarded.
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetLaunchSpec());
}

Status QuarnGKELaunchSpecTerraformResource::OnRead(gcp::LaunchSpec launchSpec, schema::ResourceData& resourceData,
                                                   Client const& meta) const {
  // A record without autoScale stays without it here, unlike in create and update, so read
  // callbacks can meet an absent part.
  LaunchSpecGKEWrapper wrapper(std::move(launchSpec));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, gcp::LaunchSpec>> QuarnGKELaunchSpecTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  LaunchSpecGKEWrapper wrapper = NewLaunchSpecGKEWrapper();
  // Holds either an error or a flag; it must be tested before the flag is read with *changed
  // below.
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.GetLaunchSpec())};
}

// The registry is moved through to the generic resource, so the caller's map is given up. The name
// is spelled out as a string because a string_view does not convert to one implicitly.
QuarnGKELaunchSpecTerraformResource NewQuarnGKELaunchSpecResource(FieldsMap<LaunchSpecGKEWrapper> fields) {
  return QuarnGKELaunchSpecTerraformResource(GenericResource<LaunchSpecGKEWrapper>(
      std::string(kQuarnGKELaunchSpecResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
