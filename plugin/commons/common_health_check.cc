/*
 * Runs the health-check field callbacks over one record per call, held in a local wrapper. Create
 * and update fill a fresh record and move it out when the walk succeeds; read passes the given
 * record through the callbacks into the resource data.
 */
#include "plugin/commons/common_health_check.h"

#include <string>

namespace tarvenix::plugin::commons {

HealthCheckWrapper NewHealthCheckWrapper() { return HealthCheckWrapper(); }

Result<apiclient::healthcheck::HealthCheck> HealthCheckTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                                   Client const& meta) const {
  HealthCheckWrapper wrapper = NewHealthCheckWrapper();
  // A failed callback returns before the record is moved out, so no partly built health check
  // reaches the caller.
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetHealthCheck());
}

Status HealthCheckTerraformResource::OnRead(apiclient::healthcheck::HealthCheck healthCheck,
                                            schema::ResourceData& resourceData, Client const& meta) const {
  HealthCheckWrapper wrapper(std::move(healthCheck));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, apiclient::healthcheck::HealthCheck>> HealthCheckTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  HealthCheckWrapper wrapper = NewHealthCheckWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // When the flag is false no update callback ran, and the record is as empty as it was made.
  return std::pair{*changed, std::move(wrapper.GetHealthCheck())};
}

HealthCheckTerraformResource NewHealthCheckResource(FieldsMap<HealthCheckWrapper> fields) {
  return HealthCheckTerraformResource(
      GenericResource<HealthCheckWrapper>(std::string(kHealthCheckResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
