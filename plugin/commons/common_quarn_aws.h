// The adapter of `tarvenix_quarn_aws`: the wrapper its field callbacks work
// on, and the walks that run those callbacks over one Kubernetes cluster
// record.
//
//   auto cluster = quarnAWSResource().OnCreate(d, meta);   // a record to send
//   auto st = quarnAWSResource().OnRead(*read, d, meta);   // the answer into d
//   auto update = quarnAWSResource().OnUpdate(d, meta);    // {changed, partial record}
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/quarn/providers/aws/quarn.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kQuarnAWSResourceName = "tarvenix_quarn_aws";

// Holds the cluster record that the callbacks of one walk build or read.
class AWSClusterWrapper {
 public:
  AWSClusterWrapper() = default;
  explicit AWSClusterWrapper(apiclient::quarn::aws::Cluster cluster) : cluster_(std::move(cluster)) {}

  apiclient::quarn::aws::Cluster& GetCluster() { return cluster_; }
  apiclient::quarn::aws::Cluster const& GetCluster() const { return cluster_; }
  void SetCluster(apiclient::quarn::aws::Cluster cluster) { cluster_ = std::move(cluster); }

  // The sub-records that create and update callbacks fill. NewClusterWrapper
  // makes them; should one be absent, it is made (present and empty) here, so
  // a callback never replaces what another one wrote.
  apiclient::quarn::aws::Capacity& CapacityRecord();
  apiclient::quarn::aws::Compute& ComputeRecord();
  apiclient::quarn::aws::LaunchSpecification& LaunchSpecificationRecord();
  apiclient::quarn::aws::InstanceTypes& InstanceTypesRecord();
  apiclient::quarn::aws::Strategy& StrategyRecord();

 private:
  apiclient::quarn::aws::Cluster cluster_;
};

// A wrapper holding a new cluster in which capacity, compute (with a launch
// specification and instance types), strategy and scheduling exist and are
// empty; there is no autoscaler. Several packages fill the compute part, so
// callbacks write into these records and never replace them; one that no
// callback fills goes out as an empty object.
AWSClusterWrapper NewClusterWrapper();

class QuarnAWSTerraformResource {
 public:
  explicit QuarnAWSTerraformResource(GenericResource<AWSClusterWrapper> resource) : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<AWSClusterWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its cluster.
  Result<apiclient::quarn::aws::Cluster> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the cluster that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::quarn::aws::Cluster cluster, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the cluster holding what they wrote beside the empty
  // sub-records. The handler adds the cluster id.
  Result<std::pair<bool, apiclient::quarn::aws::Cluster>> OnUpdate(schema::ResourceData& resourceData,
                                                                   Client const& meta) const;

 private:
  GenericResource<AWSClusterWrapper> resource_;
};

// The adapter over a field registry, named kQuarnAWSResourceName.
QuarnAWSTerraformResource NewQuarnAWSResource(FieldsMap<AWSClusterWrapper> fields);

}  // namespace tarvenix::plugin::commons
