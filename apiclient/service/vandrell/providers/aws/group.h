// An AWS instance group as the API sends and receives it: the group, its
// capacity and its compute part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/integration.h"
#include "apiclient/service/vandrell/providers/aws/launch_spec.h"
#include "apiclient/service/vandrell/providers/aws/scaling.h"
#include "apiclient/service/vandrell/providers/aws/strategy.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::vandrell::aws {

// clang-format off
#define TARVENIX_AWS_CAPACITY_FIELDS(FIELD)                                   \
  FIELD(std::optional<int64_t>,     Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>,     Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>,     Target,  "target,omitempty",  SetTarget)  \
  FIELD(std::optional<std::string>, Unit,    "unit,omitempty",    SetUnit)

#define TARVENIX_AWS_INSTANCE_TYPE_WEIGHT_FIELDS(FIELD)                                     \
  FIELD(std::optional<std::string>, InstanceType, "instanceType,omitempty",     SetInstanceType) \
  FIELD(std::optional<int64_t>,     Weight,       "weightedCapacity,omitempty", SetWeight)

// OnDemand is one instance type, not a list.
#define TARVENIX_AWS_INSTANCE_TYPES_FIELDS(FIELD)                                                       \
  FIELD(std::optional<std::string>,                     OnDemand,      "ondemand,omitempty",      SetOnDemand)      \
  FIELD(std::optional<std::vector<std::string>>,        Spot,          "spot,omitempty",          SetSpot)          \
  FIELD(std::optional<std::vector<std::string>>,        PreferredSpot, "preferredSpot,omitempty", SetPreferredSpot) \
  FIELD(std::optional<std::vector<InstanceTypeWeight>>, Weights,       "weights,omitempty",       SetWeights)

#define TARVENIX_AWS_AVAILABILITY_ZONE_FIELDS(FIELD)                                                        \
  FIELD(std::optional<std::string>, Name,               "name,omitempty",               SetName)               \
  FIELD(std::optional<std::string>, SubnetID,           "subnetId,omitempty",           SetSubnetId)           \
  FIELD(std::optional<std::string>, PlacementGroupName, "placementGroupName,omitempty", SetPlacementGroupName)

#define TARVENIX_AWS_EBS_VOLUME_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>,              DeviceName, "deviceName,omitempty", SetDeviceName) \
  FIELD(std::optional<std::vector<std::string>>, VolumeIDs,  "volumeIds,omitempty",  SetVolumeIDs)
// clang-format on

// The group's "capacity".
struct Capacity : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Capacity, "aws.Capacity", TARVENIX_AWS_CAPACITY_FIELDS)
};

// An element of "weights".
struct InstanceTypeWeight : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypeWeight, "aws.InstanceTypeWeight", TARVENIX_AWS_INSTANCE_TYPE_WEIGHT_FIELDS)
};

// The compute part's "instanceTypes".
struct InstanceTypes : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypes, "aws.InstanceTypes", TARVENIX_AWS_INSTANCE_TYPES_FIELDS)
};

// An element of "availabilityZones".
struct AvailabilityZone : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AvailabilityZone, "aws.AvailabilityZone", TARVENIX_AWS_AVAILABILITY_ZONE_FIELDS)
};

// An element of "ebsVolumePool".
struct EBSVolume : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(EBSVolume, "aws.EBSVolume", TARVENIX_AWS_EBS_VOLUME_FIELDS)
};

// clang-format off
#define TARVENIX_AWS_COMPUTE_FIELDS(FIELD)                                                                              \
  FIELD(std::optional<std::string>,                   Product,                    "product,omitempty",                    SetProduct)                    \
  FIELD(std::optional<aws::InstanceTypes>,            InstanceTypes,              "instanceTypes,omitempty",              SetInstanceTypes)              \
  FIELD(std::optional<aws::LaunchSpecification>,      LaunchSpecification,        "launchSpecification,omitempty",        SetLaunchSpecification)        \
  FIELD(std::optional<std::vector<AvailabilityZone>>, AvailabilityZones,          "availabilityZones,omitempty",          SetAvailabilityZones)          \
  FIELD(std::optional<std::vector<std::string>>,      PreferredAvailabilityZones, "preferredAvailabilityZones,omitempty", SetPreferredAvailabilityZones) \
  FIELD(std::optional<std::vector<std::string>>,      ElasticIPs,                 "elasticIps,omitempty",                 SetElasticIPs)                 \
  FIELD(std::optional<std::vector<EBSVolume>>,        EBSVolumePool,              "ebsVolumePool,omitempty",              SetEBSVolumePool)              \
  FIELD(std::optional<std::vector<std::string>>,      PrivateIPs,                 "privateIps,omitempty",                 SetPrivateIPs)                 \
  FIELD(std::optional<std::vector<std::string>>,      SubnetIDs,                  "subnetIds,omitempty",                  SetSubnetIDs)
// clang-format on

// The group's "compute".
struct Compute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Compute, "aws.Compute", TARVENIX_AWS_COMPUTE_FIELDS)
};

// clang-format off
// CreatedAt and UpdatedAt are set by the service only and have no setter. They
// are kept as the RFC 3339 text the service sent (checked when an answer is
// read) and go out again as that same text.
#define TARVENIX_AWS_GROUP_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<std::string>,      ID,          "id,omitempty",                      SetId)          \
  FIELD(std::optional<std::string>,      Name,        "name,omitempty",                    SetName)        \
  FIELD(std::optional<std::string>,      Description, "description,omitempty",             SetDescription) \
  FIELD(std::optional<std::string>,      Region,      "region,omitempty",                  SetRegion)      \
  FIELD(std::optional<aws::Capacity>,    Capacity,    "capacity,omitempty",                SetCapacity)    \
  FIELD(std::optional<aws::Compute>,     Compute,     "compute,omitempty",                 SetCompute)     \
  FIELD(std::optional<aws::Strategy>,    Strategy,    "strategy,omitempty",                SetStrategy)    \
  FIELD(std::optional<aws::Scaling>,     Scaling,     "scaling,omitempty",                 SetScaling)     \
  FIELD(std::optional<aws::Scheduling>,  Scheduling,  "scheduling,omitempty",              SetScheduling)  \
  FIELD(std::optional<aws::Integration>, Integration, "thirdPartiesIntegration,omitempty", SetIntegration) \
  FIELD(std::optional<std::string>,      CreatedAt,   "createdAt,omitempty",               TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,      UpdatedAt,   "updatedAt,omitempty",               TARVENIX_NO_SETTER)
// clang-format on

// One instance group.
struct Group : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Group, "aws.Group", TARVENIX_AWS_GROUP_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_CAPACITY_FIELDS
#undef TARVENIX_AWS_INSTANCE_TYPE_WEIGHT_FIELDS
#undef TARVENIX_AWS_INSTANCE_TYPES_FIELDS
#undef TARVENIX_AWS_AVAILABILITY_ZONE_FIELDS
#undef TARVENIX_AWS_EBS_VOLUME_FIELDS
#undef TARVENIX_AWS_COMPUTE_FIELDS
#undef TARVENIX_AWS_GROUP_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws

// The descriptors of a group and of the fifty-odd records below it are built
// once, in group.cc, rather than in every file that sends, reads or logs a
// group.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::vandrell::aws::Group);
