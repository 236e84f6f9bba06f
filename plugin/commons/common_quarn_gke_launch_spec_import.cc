/*
 * Moves launch-spec data between the host's resource data and a model record by running the
 * registered field callbacks. Each operation puts a record of its own into a local wrapper and
 * hands that to the matching walk of resource_; create and update then move the record out, or
 * return just the error if the walk failed.
 */
#include "plugin/commons/common_quarn_gke_launch_spec_import.h"

#include <string>

namespace tarvenix::plugin::commons {

namespace gcp = apiclient::quarn::gcp;

GKELaunchSpecImportWrapper NewGKELaunchSpecImportWrapper() { return GKELaunchSpecImportWrapper(); }

Result<gcp::LaunchSpec> QuarnGKELaunchSpecImportTerraformResource::OnCreate(std::optional<gcp::LaunchSpec> imported,
                                                                            schema::ResourceData& resourceData,
                                                                            Client const& meta) const {
  GKELaunchSpecImportWrapper wrapper = NewGKELaunchSpecImportWrapper();
  // Callbacks run after this and write over the imported values, so a part that no callback
  // touches keeps what the import proposed.
  if (imported) wrapper.SetLaunchSpec(std::move(*imported));
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetLaunchSpec());
}

Status QuarnGKELaunchSpecImportTerraformResource::OnRead(gcp::LaunchSpec launchSpec,
                                                         schema::ResourceData& resourceData,
                                                         Client const& meta) const {
  GKELaunchSpecImportWrapper wrapper(std::move(launchSpec));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, gcp::LaunchSpec>> QuarnGKELaunchSpecImportTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  GKELaunchSpecImportWrapper wrapper = NewGKELaunchSpecImportWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // With no field changed the flag is false and the record is still empty, so a caller has to test
  // the flag first.
  return std::pair{*changed, std::move(wrapper.GetLaunchSpec())};
}

QuarnGKELaunchSpecImportTerraformResource NewQuarnGKELaunchSpecImportResource(
    FieldsMap<GKELaunchSpecImportWrapper> fields) {
  // The registry is const once built, so adjustments through FindMutable must be made to the map
  // before this call.
  return QuarnGKELaunchSpecImportTerraformResource(GenericResource<GKELaunchSpecImportWrapper>(
      std::string(kQuarnGKELaunchSpecImportResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
