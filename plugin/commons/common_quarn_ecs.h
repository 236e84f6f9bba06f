// The adapter of `tarvenix_quarn_ecs`: the wrapper its field callbacks work
// on, and the walks that run those callbacks over one ECS cluster record.
//
//   auto cluster = quarnECSResource().OnCreate(d, meta);    // a record to send
//   auto st = quarnECSResource().OnRead(*read, d, meta);     // the answer into d
//   auto update = quarnECSResource().OnUpdate(d, meta);    // {changed, partial record}
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/aws/quarn_ecs.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnECSResourceName = "tarvenix_quarn_ecs";

// Holds the cluster record that the callbacks of one walk build or read.
class ECSClusterWrapper {
 public:
  ECSClusterWrapper() = default;
  explicit ECSClusterWrapper(apiclient::quarn::aws::ECSCluster cluster) : cluster_(std::move(cluster)) {}

  apiclient::quarn::aws::ECSCluster& GetECSCluster() { return cluster_; }
  apiclient::quarn::aws::ECSCluster const& GetECSCluster() const { return cluster_; }
  void SetECSCluster(apiclient::quarn::aws::ECSCluster cluster) { cluster_ = std::move(cluster); }

 private:
  apiclient::quarn::aws::ECSCluster cluster_;
};

// A wrapper holding a new cluster in which capacity, compute (with a launch
// specification and instance types), strategy and scheduling exist and are
// empty; the autoscaler does not. Create and update callbacks write into these
// without testing for them, and never replace them: several attributes feed
// each. An unfilled one goes out as an empty object.
ECSClusterWrapper NewECSClusterWrapper();

class QuarnECSTerraformResource {
 public:
  explicit QuarnECSTerraformResource(GenericResource<ECSClusterWrapper> resource) : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<ECSClusterWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its cluster.
  Result<apiclient::quarn::aws::ECSCluster> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the cluster as the service answered it (any part may be absent)
  // into the resource data, field by field; the first failing callback ends
  // the walk.
  Status OnRead(apiclient::quarn::aws::ECSCluster cluster, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the cluster holding only what they wrote beside the
  // empty sub-records. The handler adds the cluster id.
  Result<std::pair<bool, apiclient::quarn::aws::ECSCluster>> OnUpdate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const;

 private:
  GenericResource<ECSClusterWrapper> resource_;
};

// The parts of a cluster being built that the wrapper makes in advance, made
// again when a walk's record lacks one: callbacks fill them, never replace them.
apiclient::quarn::aws::ECSCapacity& CapacityOf(apiclient::quarn::aws::ECSCluster& cluster);
apiclient::quarn::aws::ECSCompute& ComputeOf(apiclient::quarn::aws::ECSCluster& cluster);
apiclient::quarn::aws::ECSLaunchSpecification& LaunchSpecificationOf(apiclient::quarn::aws::ECSCluster& cluster);
apiclient::quarn::aws::ECSInstanceTypes& InstanceTypesOf(apiclient::quarn::aws::ECSCluster& cluster);
apiclient::quarn::aws::ECSStrategy& StrategyOf(apiclient::quarn::aws::ECSCluster& cluster);
apiclient::quarn::aws::ECSScheduling& SchedulingOf(apiclient::quarn::aws::ECSCluster& cluster);

// The launch spec of a cluster as the service answered it; null
// when the answer has no compute part or no launch spec.
apiclient::quarn::aws::ECSLaunchSpecification const* ReadLaunchSpecification(
    apiclient::quarn::aws::ECSCluster const& cluster);

// The adapter over a field registry, named kQuarnECSResourceName.
QuarnECSTerraformResource NewQuarnECSResource(FieldsMap<ECSClusterWrapper> fields);

}  // namespace tarvenix::plugin::commons
