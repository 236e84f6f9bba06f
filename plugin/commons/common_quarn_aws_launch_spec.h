// The adapter of `tarvenix_quarn_aws_launch_spec`: the wrapper its field
// callbacks work on, and the walks that run those callbacks over one launch
// spec record of a Kubernetes cluster.
//
//   auto spec = quarnAWSLaunchSpecResource().OnCreate(d, meta);   // a record to send
//   auto st = quarnAWSLaunchSpecResource().OnRead(*read, d, meta); // the answer into d
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/aws/launch_spec.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnAWSLaunchSpecResourceName = "tarvenix_quarn_aws_launch_spec";

// Holds the launch spec that the callbacks of one walk build or read.
class LaunchSpecWrapper {
 public:
  LaunchSpecWrapper() = default;
  explicit LaunchSpecWrapper(apiclient::quarn::aws::LaunchSpec launchSpec) : launchSpec_(std::move(launchSpec)) {}

  apiclient::quarn::aws::LaunchSpec& GetLaunchSpec() { return launchSpec_; }
  apiclient::quarn::aws::LaunchSpec const& GetLaunchSpec() const { return launchSpec_; }
  void SetLaunchSpec(apiclient::quarn::aws::LaunchSpec launchSpec) { launchSpec_ = std::move(launchSpec); }

  // The autoscaling part that create and update callbacks fill.
  // NewLaunchSpecWrapper makes it; should it be absent, it is made (present
  // and empty) here.
  apiclient::quarn::aws::AutoScale& AutoScaleRecord();

 private:
  apiclient::quarn::aws::LaunchSpec launchSpec_;
};

// A wrapper holding a new launch spec whose autoscaling part exists and is
// empty, so that every create and update sends "autoScale" ({} when the
// headrooms are not among what it sends).
LaunchSpecWrapper NewLaunchSpecWrapper();

class QuarnAWSLaunchSpecTerraformResource {
 public:
  explicit QuarnAWSLaunchSpecTerraformResource(GenericResource<LaunchSpecWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<LaunchSpecWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its launch spec.
  Result<apiclient::quarn::aws::LaunchSpec> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the launch spec that was read into the resource data, field by
  // field; the first failing callback ends the walk.
  Status OnRead(apiclient::quarn::aws::LaunchSpec launchSpec, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the launch spec holding what they wrote beside the
  // empty autoscaling part. The handler adds the id.
  Result<std::pair<bool, apiclient::quarn::aws::LaunchSpec>> OnUpdate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const;

 private:
  GenericResource<LaunchSpecWrapper> resource_;
};

// The adapter over a field registry, named kQuarnAWSLaunchSpecResourceName.
QuarnAWSLaunchSpecTerraformResource NewQuarnAWSLaunchSpecResource(FieldsMap<LaunchSpecWrapper> fields);

}  // namespace tarvenix::plugin::commons
