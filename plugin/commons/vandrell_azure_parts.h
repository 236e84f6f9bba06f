// The parts of an Azure group record that the field callbacks write into and
// read from.
//
// Create and update callbacks write into the parts that
// NewVandrellAzureWrapper builds: the `...Of` functions give them, making a
// part that is missing (never replacing one). Read callbacks get the record
// the service sent, which may lack any part: the `Find...` functions give
// nullptr then.
//
//   commons::AzureLaunchSpecOf(w.GetVandrell()).SetCustomData(*data);
//   auto const* spec = commons::FindAzureLaunchSpec(w.GetVandrell());
#pragma once

#include <optional>
#include <string>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::commons {

inline apiclient::vandrell::azure::Compute& AzureComputeOf(apiclient::vandrell::azure::Group& group) {
  if (!group.Compute) group.Compute.emplace();
  return *group.Compute;
}

inline apiclient::vandrell::azure::LaunchSpecification& AzureLaunchSpecOf(apiclient::vandrell::azure::Group& group) {
  auto& compute = AzureComputeOf(group);
  if (!compute.LaunchSpecification) compute.LaunchSpecification.emplace();
  return *compute.LaunchSpecification;
}

inline apiclient::vandrell::azure::LoadBalancersConfig& AzureLoadBalancersConfigOf(
    apiclient::vandrell::azure::Group& group) {
  auto& spec = AzureLaunchSpecOf(group);
  if (!spec.LoadBalancersConfig) spec.LoadBalancersConfig.emplace();
  return *spec.LoadBalancersConfig;
}

inline apiclient::vandrell::azure::VMSizes& AzureVMSizesOf(apiclient::vandrell::azure::Group& group) {
  auto& compute = AzureComputeOf(group);
  if (!compute.VMSizes) compute.VMSizes.emplace();
  return *compute.VMSizes;
}

inline apiclient::vandrell::azure::Capacity& AzureCapacityOf(apiclient::vandrell::azure::Group& group) {
  if (!group.Capacity) group.Capacity.emplace();
  return *group.Capacity;
}

inline apiclient::vandrell::azure::Scaling& AzureScalingOf(apiclient::vandrell::azure::Group& group) {
  if (!group.Scaling) group.Scaling.emplace();
  return *group.Scaling;
}

inline apiclient::vandrell::azure::Scheduling& AzureSchedulingOf(apiclient::vandrell::azure::Group& group) {
  if (!group.Scheduling) group.Scheduling.emplace();
  return *group.Scheduling;
}

inline apiclient::vandrell::azure::Integration& AzureIntegrationOf(apiclient::vandrell::azure::Group& group) {
  if (!group.Integration) group.Integration.emplace();
  return *group.Integration;
}

inline apiclient::vandrell::azure::LaunchSpecification const* FindAzureLaunchSpec(
    apiclient::vandrell::azure::Group const& group) {
  if (!group.Compute || !group.Compute->LaunchSpecification) return nullptr;
  return &*group.Compute->LaunchSpecification;
}

// The first element of a block list when it is a block; null otherwise.
inline pluginsdk::schema::Map const* AzureFirstBlock(pluginsdk::schema::List const& items) {
  if (items.empty() || !items.front().IsMap()) return nullptr;
  return &items.front().AsMap();
}

// A text of a block, when it is one and not empty.
inline std::optional<std::string> AzureBlockText(pluginsdk::schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

// A member of a block; nil when it has none.
inline pluginsdk::schema::Datum const& AzureBlockValue(pluginsdk::schema::Map const& block, char const* key) {
  static pluginsdk::schema::Datum const kNone;
  auto it = block.find(key);
  return it == block.end() ? kNone : it->second;
}

}  // namespace tarvenix::plugin::commons
