// The adapter of `tarvenix_health_check`: the wrapper its field callbacks work
// on, and the walks that run those callbacks over one HealthCheck record.
//
//   auto hc = healthCheckResource().OnCreate(d, meta);     // a record to send
//   auto st = healthCheckResource().OnRead(*read, d, meta);  // the answer into d
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/healthcheck/healthcheck.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kHealthCheckResourceName = "tarvenix_health_check";

// Holds the one health-check record that the callbacks of a walk build or
// read. No sub-record is made in advance: the `check` callbacks make the
// probe settings when they have any.
class HealthCheckWrapper {
 public:
  HealthCheckWrapper() = default;
  explicit HealthCheckWrapper(apiclient::healthcheck::HealthCheck healthCheck) : healthCheck_(std::move(healthCheck)) {}

  apiclient::healthcheck::HealthCheck& GetHealthCheck() { return healthCheck_; }
  apiclient::healthcheck::HealthCheck const& GetHealthCheck() const { return healthCheck_; }
  void SetHealthCheck(apiclient::healthcheck::HealthCheck healthCheck) { healthCheck_ = std::move(healthCheck); }

 private:
  apiclient::healthcheck::HealthCheck healthCheck_;
};

// A wrapper holding a new, empty record.
HealthCheckWrapper NewHealthCheckWrapper();

class HealthCheckTerraformResource {
 public:
  explicit HealthCheckTerraformResource(GenericResource<HealthCheckWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<HealthCheckWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new record and returns it.
  Result<apiclient::healthcheck::HealthCheck> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the record that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::healthcheck::HealthCheck healthCheck, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new record:
  // whether any ran, and the record holding only the changed members.
  Result<std::pair<bool, apiclient::healthcheck::HealthCheck>> OnUpdate(schema::ResourceData& resourceData,
                                                                        Client const& meta) const;

 private:
  GenericResource<HealthCheckWrapper> resource_;
};

// The adapter over a field registry, named kHealthCheckResourceName.
HealthCheckTerraformResource NewHealthCheckResource(FieldsMap<HealthCheckWrapper> fields);

}  // namespace tarvenix::plugin::commons
