// The adapter of `tarvenix_quarn_gke_launch_spec_import`: the wrapper its
// field callbacks work on, and the walks that run them over the launch spec
// that the service proposed for a node pool.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/gcp/launch_spec.h"
#include "common/result.h"
#include "plugin/commons/common_quarn_gke_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnGKELaunchSpecImportResourceName = "tarvenix_quarn_gke_launch_spec_import";

// Holds the launch-spec record of one walk; a type of its own, so that the
// fields of the two launch-spec resources cannot be mixed up.
class GKELaunchSpecImportWrapper : public LaunchSpecGKEWrapper {
 public:
  using LaunchSpecGKEWrapper::LaunchSpecGKEWrapper;
};

// A wrapper holding a new, empty launch spec (no part made in advance).
GKELaunchSpecImportWrapper NewGKELaunchSpecImportWrapper();

class QuarnGKELaunchSpecImportTerraformResource {
 public:
  explicit QuarnGKELaunchSpecImportTerraformResource(GenericResource<GKELaunchSpecImportWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<GKELaunchSpecImportWrapper> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Runs every create callback over the imported launch spec (an empty one
  // when the import proposed none); the launch spec to create.
  Result<apiclient::quarn::gcp::LaunchSpec> OnCreate(std::optional<apiclient::quarn::gcp::LaunchSpec> imported,
                                                     schema::ResourceData& resourceData, Client const& meta) const;
  Result<apiclient::quarn::gcp::LaunchSpec> OnCreate(schema::ResourceData& resourceData, Client const& meta) const {
    return OnCreate(std::nullopt, resourceData, meta);
  }
  Status OnRead(apiclient::quarn::gcp::LaunchSpec launchSpec, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Nothing calls it (the resource has no update: every change replaces it).
  Result<std::pair<bool, apiclient::quarn::gcp::LaunchSpec>> OnUpdate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const;

 private:
  GenericResource<GKELaunchSpecImportWrapper> resource_;
};

QuarnGKELaunchSpecImportTerraformResource NewQuarnGKELaunchSpecImportResource(
    FieldsMap<GKELaunchSpecImportWrapper> fields);

}  // namespace tarvenix::plugin::commons
