// The adapter of `tarvenix_quarn_gke_launch_spec`: the wrapper its field
// callbacks work on, and the walks that run those callbacks over one GKE
// launch-spec record.
//
//   auto spec = quarnGKELaunchSpecResource().OnCreate(d, meta);     // a record to send
//   auto st = quarnGKELaunchSpecResource().OnRead(*read, d, meta);  // the answer into d
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/gcp/launch_spec.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnGKELaunchSpecResourceName = "tarvenix_quarn_gke_launch_spec";

// Holds the launch-spec record that the callbacks of one walk build or read.
class LaunchSpecGKEWrapper {
 public:
  LaunchSpecGKEWrapper() = default;
  explicit LaunchSpecGKEWrapper(apiclient::quarn::gcp::LaunchSpec launchSpec) : launchSpec_(std::move(launchSpec)) {}

  apiclient::quarn::gcp::LaunchSpec& GetLaunchSpec() { return launchSpec_; }
  apiclient::quarn::gcp::LaunchSpec const& GetLaunchSpec() const { return launchSpec_; }
  void SetLaunchSpec(apiclient::quarn::gcp::LaunchSpec launchSpec) { launchSpec_ = std::move(launchSpec); }

 private:
  apiclient::quarn::gcp::LaunchSpec launchSpec_;
};

// A wrapper holding a new launch spec whose `autoScale` exists and is empty,
// so every create and update carries it ({} when no headroom fills it).
LaunchSpecGKEWrapper NewLaunchSpecGKEWrapper();

class QuarnGKELaunchSpecTerraformResource {
 public:
  explicit QuarnGKELaunchSpecTerraformResource(GenericResource<LaunchSpecGKEWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<LaunchSpecGKEWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its launch spec.
  Result<apiclient::quarn::gcp::LaunchSpec> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the launch spec that was read into the resource data, field by
  // field; the first failing callback ends the walk.
  Status OnRead(apiclient::quarn::gcp::LaunchSpec launchSpec, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the launch spec holding only what they wrote beside
  // the empty `autoScale`. The handler adds the id.
  Result<std::pair<bool, apiclient::quarn::gcp::LaunchSpec>> OnUpdate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const;

 private:
  GenericResource<LaunchSpecGKEWrapper> resource_;
};

// The adapter over a field registry, named kQuarnGKELaunchSpecResourceName.
QuarnGKELaunchSpecTerraformResource NewQuarnGKELaunchSpecResource(FieldsMap<LaunchSpecGKEWrapper> fields);

}  // namespace tarvenix::plugin::commons
