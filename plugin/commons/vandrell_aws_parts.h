// The parts of an AWS group record that the field callbacks write into and
// read from.
//
// Create and update callbacks write into the parts that NewVandrellWrapper
// builds: the `...Of` functions give them, making a part that is missing
// (never replacing one). Read callbacks get the record the service sent,
// which may lack any part: the `Find...` functions give nullptr then.
//
//   commons::LaunchSpecOf(w.GetVandrell()).SetImageId(*image);
//   auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
//   return commons::SetOrFail(d, "image_id", spec ? spec->ImageID.value_or("") : "");
#pragma once

#include "apiclient/service/vandrell/providers/aws/group.h"

namespace tarvenix::plugin::commons {

namespace aws = apiclient::vandrell::aws;

inline aws::Compute& ComputeOf(aws::Group& group) {
  if (!group.Compute) group.Compute.emplace();
  return *group.Compute;
}

inline aws::LaunchSpecification& LaunchSpecOf(aws::Group& group) {
  auto& compute = ComputeOf(group);
  if (!compute.LaunchSpecification) compute.LaunchSpecification.emplace();
  return *compute.LaunchSpecification;
}

inline aws::InstanceTypes& InstanceTypesOf(aws::Group& group) {
  auto& compute = ComputeOf(group);
  if (!compute.InstanceTypes) compute.InstanceTypes.emplace();
  return *compute.InstanceTypes;
}

inline aws::Strategy& StrategyOf(aws::Group& group) {
  if (!group.Strategy) group.Strategy.emplace();
  return *group.Strategy;
}

inline aws::Persistence& PersistenceOf(aws::Group& group) {
  auto& strategy = StrategyOf(group);
  if (!strategy.Persistence) strategy.Persistence.emplace();
  return *strategy.Persistence;
}

inline aws::Scaling& ScalingOf(aws::Group& group) {
  if (!group.Scaling) group.Scaling.emplace();
  return *group.Scaling;
}

inline aws::Scheduling& SchedulingOf(aws::Group& group) {
  if (!group.Scheduling) group.Scheduling.emplace();
  return *group.Scheduling;
}

inline aws::Integration& IntegrationOf(aws::Group& group) {
  if (!group.Integration) group.Integration.emplace();
  return *group.Integration;
}

inline aws::Compute const* FindCompute(aws::Group const& group) { return group.Compute ? &*group.Compute : nullptr; }

inline aws::LaunchSpecification const* FindLaunchSpec(aws::Group const& group) {
  auto const* compute = FindCompute(group);
  return compute && compute->LaunchSpecification ? &*compute->LaunchSpecification : nullptr;
}

inline aws::InstanceTypes const* FindInstanceTypes(aws::Group const& group) {
  auto const* compute = FindCompute(group);
  return compute && compute->InstanceTypes ? &*compute->InstanceTypes : nullptr;
}

inline aws::Strategy const* FindStrategy(aws::Group const& group) {
  return group.Strategy ? &*group.Strategy : nullptr;
}

inline aws::Persistence const* FindPersistence(aws::Group const& group) {
  auto const* strategy = FindStrategy(group);
  return strategy && strategy->Persistence ? &*strategy->Persistence : nullptr;
}

}  // namespace tarvenix::plugin::commons
