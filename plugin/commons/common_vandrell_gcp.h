// The adapter of `tarvenix_vandrell_gcp`: the wrapper that the field callbacks
// of both GCP group resources work on, the parts of the group they write into
// and read from, and the walks that run the callbacks over one group.
//
//   auto group = vandrellGCPResource().OnCreate(d, meta);      // a record to send
//   auto st = vandrellGCPResource().OnRead(*read, d, meta);      // the answer into d
//   auto update = vandrellGCPResource().OnUpdate(d, meta);     // {changed, partial record}
//
// Create and update callbacks write into the parts that the fresh wrapper
// holds; the `...Of` functions give them, making a part that is missing
// (never replacing one), since the GKE merge runs the create callbacks over a
// group the service proposed, which may lack any part. Read callbacks get the
// group the service sent: the `Find...` functions give nullptr for a missing
// part.
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/gcp/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kVandrellGCPResourceName = "tarvenix_vandrell_gcp";

// Holds the group that the callbacks of one walk build or read.
class VandrellGCPWrapper {
 public:
  VandrellGCPWrapper() = default;
  explicit VandrellGCPWrapper(apiclient::vandrell::gcp::Group group) : vandrell_(std::move(group)) {}

  apiclient::vandrell::gcp::Group& GetVandrell() { return vandrell_; }
  apiclient::vandrell::gcp::Group const& GetVandrell() const { return vandrell_; }
  void SetVandrell(apiclient::vandrell::gcp::Group group) { vandrell_ = std::move(group); }

 private:
  apiclient::vandrell::gcp::Group vandrell_;
};

// A wrapper whose new group holds capacity, compute (with its launch
// specification and instance types), integrations, scaling, scheduling and
// strategy, all empty: they travel as empty objects when no callback writes
// into them.
VandrellGCPWrapper NewVandrellGCPWrapper();

class VandrellGCPTerraformResource {
 public:
  explicit VandrellGCPTerraformResource(GenericResource<VandrellGCPWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericResource<VandrellGCPWrapper> const& Generic() const { return resource_; }

  // Runs every create callback over a new wrapper and returns its group.
  Result<apiclient::vandrell::gcp::Group> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the group that was read into the resource data, field by field.
  Status OnRead(apiclient::vandrell::gcp::Group group, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the group holding what they wrote beside the empty
  // parts. The handler adds the group id.
  Result<std::pair<bool, apiclient::vandrell::gcp::Group>> OnUpdate(schema::ResourceData& resourceData,
                                                                    Client const& meta) const;

 private:
  GenericResource<VandrellGCPWrapper> resource_;
};

// The adapter over a field registry, named kVandrellGCPResourceName.
VandrellGCPTerraformResource NewVandrellGCPResource(FieldsMap<VandrellGCPWrapper> fields);

// ---- parts of a group ----------------------------------------------------------

namespace gcpparts {
namespace gcp = apiclient::vandrell::gcp;

template <class T>
T& Made(std::optional<T>& part) {
  if (!part) part.emplace();
  return *part;
}
template <class T>
T const* Found(std::optional<T> const& part) {
  return part ? &*part : nullptr;
}

}  // namespace gcpparts

inline apiclient::vandrell::gcp::Capacity& CapacityOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Capacity);
}
inline apiclient::vandrell::gcp::Compute& ComputeOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Compute);
}
inline apiclient::vandrell::gcp::Health& HealthOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(ComputeOf(g).Health);
}
inline apiclient::vandrell::gcp::LaunchSpecification& LaunchSpecOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(ComputeOf(g).LaunchSpecification);
}
inline apiclient::vandrell::gcp::InstanceTypes& InstanceTypesOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(ComputeOf(g).InstanceTypes);
}
inline apiclient::vandrell::gcp::Strategy& StrategyOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Strategy);
}
inline apiclient::vandrell::gcp::Scaling& ScalingOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Scaling);
}
inline apiclient::vandrell::gcp::Scheduling& SchedulingOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Scheduling);
}
inline apiclient::vandrell::gcp::Integration& IntegrationOf(apiclient::vandrell::gcp::Group& g) {
  return gcpparts::Made(g.Integration);
}

inline apiclient::vandrell::gcp::Capacity const* FindCapacity(apiclient::vandrell::gcp::Group const& g) {
  return gcpparts::Found(g.Capacity);
}
inline apiclient::vandrell::gcp::Compute const* FindCompute(apiclient::vandrell::gcp::Group const& g) {
  return gcpparts::Found(g.Compute);
}
inline apiclient::vandrell::gcp::Health const* FindHealth(apiclient::vandrell::gcp::Group const& g) {
  auto const* compute = FindCompute(g);
  return compute ? gcpparts::Found(compute->Health) : nullptr;
}
inline apiclient::vandrell::gcp::LaunchSpecification const* FindLaunchSpec(apiclient::vandrell::gcp::Group const& g) {
  auto const* compute = FindCompute(g);
  return compute ? gcpparts::Found(compute->LaunchSpecification) : nullptr;
}
inline apiclient::vandrell::gcp::InstanceTypes const* FindInstanceTypes(apiclient::vandrell::gcp::Group const& g) {
  auto const* compute = FindCompute(g);
  return compute ? gcpparts::Found(compute->InstanceTypes) : nullptr;
}
inline apiclient::vandrell::gcp::Strategy const* FindStrategy(apiclient::vandrell::gcp::Group const& g) {
  return gcpparts::Found(g.Strategy);
}
inline apiclient::vandrell::gcp::Scaling const* FindScaling(apiclient::vandrell::gcp::Group const& g) {
  return gcpparts::Found(g.Scaling);
}
inline apiclient::vandrell::gcp::Scheduling const* FindScheduling(apiclient::vandrell::gcp::Group const& g) {
  return gcpparts::Found(g.Scheduling);
}

}  // namespace tarvenix::plugin::commons
