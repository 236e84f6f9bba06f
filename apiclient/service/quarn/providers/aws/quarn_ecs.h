// A cluster over an ECS cluster on AWS as the API sends and receives it, with
// the records it is made of, and the records of its rolls. The block-device and
// instance-profile records serve the ECS launch spec too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/providers/aws/tag.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_CAPACITY_FIELDS(FIELD)                     \
  FIELD(std::optional<int64_t>, Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>, Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>, Target,  "target,omitempty",  SetTarget)

// A row gives the optional type, the member name, the JSON key with its omitempty option, and the
// setter; TARVENIX_NO_SETTER in the last place means there is none. The Kubernetes InstanceTypes
// record also has a blacklist row. This list has only the allowed types, so exclusions cannot be
// expressed for an ECS cluster.
#define TARVENIX_QUARN_AWS_ECS_INSTANCE_TYPES_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<std::string>>, Whitelist, "whitelist,omitempty", SetWhitelist)

// The member, key and setter are spelt separately: ARN goes with "arn" and SetArn. The key is the
// spelling exchanged with the service, so changing it changes the JSON even when the C++ callers
// still compile.
#define TARVENIX_QUARN_AWS_ECS_IAM_INSTANCE_PROFILE_FIELDS(FIELD)    \
  FIELD(std::optional<std::string>, ARN,  "arn,omitempty",  SetArn) \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName)

// Both sizes are whole numbers and Resource is text naming what is counted. Nothing is calculated
// here: the three parts travel as they are, and no resulting size is kept in the record.
#define TARVENIX_QUARN_AWS_ECS_DYNAMIC_VOLUME_SIZE_FIELDS(FIELD)                                      \
  FIELD(std::optional<int64_t>,     BaseSize,            "baseSize,omitempty",            SetBaseSize)            \
  FIELD(std::optional<int64_t>,     SizePerResourceUnit, "sizePerResourceUnit,omitempty", SetSizePerResourceUnit) \
  FIELD(std::optional<std::string>, Resource,            "resource,omitempty",            SetResource)
// clang-format on

struct ECSCapacity : jsonutil::ModelRecord {
  // The rows match those of the Kubernetes Capacity, yet this is a distinct type, so one cannot be
  // assigned to the other. Each bound is a separate optional: a Target holding 0 differs from an
  // absent Target, and Maximum can be present without Minimum.
  TARVENIX_MODEL_RECORD(ECSCapacity, "aws.ECSCapacity", TARVENIX_QUARN_AWS_ECS_CAPACITY_FIELDS)
};

// The instance types the container instances may use.
struct ECSInstanceTypes : jsonutil::ModelRecord {
  // The optional around the vector gives three states that callers must keep apart: no list at
  // all, a list with no entries, and a list with entries. Testing only whether the vector is empty
  // would merge the first two, and reading it without a value present is invalid.
  TARVENIX_MODEL_RECORD(ECSInstanceTypes, "aws.ECSInstanceTypes", TARVENIX_QUARN_AWS_ECS_INSTANCE_TYPES_FIELDS)
};

// An IAM instance profile, given by ARN or by name.
struct ECSIAMInstanceProfile : jsonutil::ModelRecord {
  // Both members are optional, so the type itself can hold neither, one or both. It does not
  // enforce a choice between ARN and name. ECSLaunchSpecification carries this record under
  // "iamInstanceProfile".
  TARVENIX_MODEL_RECORD(ECSIAMInstanceProfile, "aws.ECSIAMInstanceProfile",
                        TARVENIX_QUARN_AWS_ECS_IAM_INSTANCE_PROFILE_FIELDS)
};

// A volume size derived from a resource amount.
struct ECSDynamicVolumeSize : jsonutil::ModelRecord {
  // This record must be complete before ECSEBS, which holds it by value inside a std::optional.
  // Moving it below that struct stops the header from compiling.
  TARVENIX_MODEL_RECORD(ECSDynamicVolumeSize, "aws.ECSDynamicVolumeSize",
                        TARVENIX_QUARN_AWS_ECS_DYNAMIC_VOLUME_SIZE_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_EBS_FIELDS(FIELD)                                                                     \
  FIELD(std::optional<bool>,                      DeleteOnTermination, "deleteOnTermination,omitempty", SetDeleteOnTermination) \
  FIELD(std::optional<bool>,                      Encrypted,           "encrypted,omitempty",           SetEncrypted)           \
  FIELD(std::optional<std::string>,               KMSKeyID,            "kmsKeyId,omitempty",            SetKMSKeyId)            \
  FIELD(std::optional<std::string>,               SnapshotID,          "snapshotId,omitempty",          SetSnapshotId)          \
  FIELD(std::optional<std::string>,               VolumeType,          "volumeType,omitempty",          SetVolumeType)          \
  FIELD(std::optional<int64_t>,                   IOPS,                "iops,omitempty",                SetIOPS)                \
  FIELD(std::optional<int64_t>,                   VolumeSize,          "volumeSize,omitempty",          SetVolumeSize)          \
  FIELD(std::optional<aws::ECSDynamicVolumeSize>, DynamicVolumeSize,   "dynamicVolumeSize,omitempty",   SetDynamicVolumeSize)
// clang-format on

// The volume of an ECS block device mapping.
struct ECSEBS : jsonutil::ModelRecord {
  // VolumeSize and DynamicVolumeSize are independent members, one a fixed whole number and the
  // other a nested record. The type does not pick between them or clear one when the other is
  // present, so code that switches a volume from one form to the other has to deal with both
  // members.
  TARVENIX_MODEL_RECORD(ECSEBS, "aws.ECSEBS", TARVENIX_QUARN_AWS_ECS_EBS_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_BLOCK_DEVICE_MAPPING_FIELDS(FIELD)                         \
  FIELD(std::optional<std::string>, DeviceName,  "deviceName,omitempty",  SetDeviceName)  \
  FIELD(std::optional<std::string>, NoDevice,    "noDevice,omitempty",    SetNoDevice)    \
  FIELD(std::optional<std::string>, VirtualName, "virtualName,omitempty", SetVirtualName) \
  FIELD(std::optional<aws::ECSEBS>, EBS,         "ebs,omitempty",         SetEBS)
// clang-format on

struct ECSBlockDeviceMapping : jsonutil::ModelRecord {
  // EBS nests the volume's settings, while the other three members are text. NoDevice is text too,
  // not a flag, so code must not treat it as a bool: its presence and its content are separate
  // facts.
  TARVENIX_MODEL_RECORD(ECSBlockDeviceMapping, "aws.ECSBlockDeviceMapping",
                        TARVENIX_QUARN_AWS_ECS_BLOCK_DEVICE_MAPPING_FIELDS)
};

// clang-format off
// UserData is sent as the resource gives it (Base64 text).
#define TARVENIX_QUARN_AWS_ECS_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                        \
  FIELD(std::optional<bool>,                               AssociatePublicIPAddress, "associatePublicIpAddress,omitempty", SetAssociatePublicIPAddress) \
  FIELD(std::optional<std::vector<std::string>>,           SecurityGroupIDs,         "securityGroupIds,omitempty",         SetSecurityGroupIDs)         \
  FIELD(std::optional<std::string>,                        ImageID,                  "imageId,omitempty",                  SetImageId)                  \
  FIELD(std::optional<std::string>,                        KeyPair,                  "keyPair,omitempty",                  SetKeyPair)                  \
  FIELD(std::optional<std::string>,                        UserData,                 "userData,omitempty",                 SetUserData)                 \
  FIELD(std::optional<aws::ECSIAMInstanceProfile>,         IAMInstanceProfile,       "iamInstanceProfile,omitempty",       SetIAMInstanceProfile)       \
  FIELD(std::optional<std::vector<Tag>>,                   Tags,                     "tags,omitempty",                     SetTags)                     \
  FIELD(std::optional<bool>,                               Monitoring,               "monitoring,omitempty",               SetMonitoring)               \
  FIELD(std::optional<bool>,                               EBSOptimized,             "ebsOptimized,omitempty",             SetEBSOptimized)             \
  FIELD(std::optional<std::vector<ECSBlockDeviceMapping>>, BlockDeviceMappings,      "blockDeviceMappings,omitempty",      SetBlockDeviceMappings)
// clang-format on

// The launch template of the cluster's container instances.
struct ECSLaunchSpecification : jsonutil::ModelRecord {
  // Unlike the Kubernetes LaunchSpecification, this one has no load balancers and no
  // RootVolumeSize. A disk size goes through the mappings instead: a 100 in the first mapping's
  // VolumeSize sits at blockDeviceMappings[0].ebs.volumeSize in the JSON.
  TARVENIX_MODEL_RECORD(ECSLaunchSpecification, "aws.ECSLaunchSpecification",
                        TARVENIX_QUARN_AWS_ECS_LAUNCH_SPECIFICATION_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_COMPUTE_FIELDS(FIELD)                                                                     \
  FIELD(std::optional<aws::ECSInstanceTypes>,       InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<aws::ECSLaunchSpecification>, LaunchSpecification, "launchSpecification,omitempty", SetLaunchSpecification) \
  FIELD(std::optional<std::vector<std::string>>,    SubnetIDs,           "subnetIds,omitempty",           SetSubnetIDs)

// The Kubernetes headroom has a GPU row as well; here a unit consists of CPU and memory only. All
// three amounts are integers, so a fraction of a unit cannot be held.
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_HEADROOM_FIELDS(FIELD)                           \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)

// Mind the letter case of the keys: MaxVCPU travels as "maxVCpu" and MaxMemoryGiB as
// "maxMemoryGib". Neither can be derived from the member name by lowering its first letter.
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS(FIELD)                 \
  FIELD(std::optional<int64_t>, MaxVCPU,      "maxVCpu,omitempty",      SetMaxVCPU) \
  FIELD(std::optional<int64_t>, MaxMemoryGiB, "maxMemoryGib,omitempty", SetMaxMemoryGiB)

// The percentage is a double, so a value such as 7.5 is kept with its fraction. The Kubernetes
// counterpart also has EvaluationPeriods, which has no row here.
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_DOWN_FIELDS(FIELD) \
  FIELD(std::optional<double>, MaxScaleDownPercentage, "maxScaleDownPercentage,omitempty", SetMaxScaleDownPercentage)

// Only these two settings exist for ECS. The Kubernetes strategy's spot percentage, on-demand
// fallback and grace period have no counterpart, so code shared between the two cluster kinds
// cannot assume them.
#define TARVENIX_QUARN_AWS_ECS_STRATEGY_FIELDS(FIELD)                                                                \
  FIELD(std::optional<int64_t>, DrainingTimeout,          "drainingTimeout,omitempty",          SetDrainingTimeout)          \
  FIELD(std::optional<bool>,    UtilizeReservedInstances, "utilizeReservedInstances,omitempty", SetUtilizeReservedInstances)

// Each list entry is one whole window in the text form used for Kubernetes clusters. For example,
// "Mon:22:00-Tue:06:00" is a single entry that runs eight hours across midnight; a second window
// needs a second entry.
#define TARVENIX_QUARN_AWS_ECS_SHUTDOWN_HOURS_FIELDS(FIELD)                                             \
  FIELD(std::optional<bool>,                     IsEnabled,   "isEnabled,omitempty",   SetIsEnabled) \
  FIELD(std::optional<std::vector<std::string>>, TimeWindows, "timeWindows,omitempty", SetTimeWindows)

// The key of Type is "taskType".
#define TARVENIX_QUARN_AWS_ECS_TASK_FIELDS(FIELD)                                                  \
  FIELD(std::optional<bool>,        IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<std::string>, Type,           "taskType,omitempty",       SetType)           \
  FIELD(std::optional<std::string>, CronExpression, "cronExpression,omitempty", SetCronExpression)
// clang-format on

// What the cluster's container instances are made of.
struct ECSCompute : jsonutil::ModelRecord {
  // The subnets belong here, beside the launch specification, whereas the security groups belong
  // inside it. Both nested records are held by value, so copying an ECSCompute copies the whole
  // template with its tags and device mappings.
  TARVENIX_MODEL_RECORD(ECSCompute, "aws.ECSCompute", TARVENIX_QUARN_AWS_ECS_COMPUTE_FIELDS)
};

// Spare capacity that the autoscaler keeps free: NumOfUnits units, each of
// CPUPerUnit CPU and MemoryPerUnit memory.
struct ECSAutoScalerHeadroom : jsonutil::ModelRecord {
  // The total is the product of the unit count and the unit's size: NumOfUnits 3 with CPUPerUnit
  // 1024 and MemoryPerUnit 512 stands for 3072 CPU and 1536 memory. The record keeps the factors,
  // not the totals, so changing NumOfUnits alone scales both.
  TARVENIX_MODEL_RECORD(ECSAutoScalerHeadroom, "aws.ECSAutoScalerHeadroom",
                        TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_HEADROOM_FIELDS)
};

// Upper bounds of the whole cluster.
struct ECSAutoScalerResourceLimits : jsonutil::ModelRecord {
  // These caps count CPU and memory, unlike the bounds in ECSCapacity. The two are separate
  // optionals, so either can be given without the other.
  TARVENIX_MODEL_RECORD(ECSAutoScalerResourceLimits, "aws.ECSAutoScalerResourceLimits",
                        TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS)
};

// The autoscaler's scale-down settings, which ECSAutoScaler carries as Down. An absent Down and a
// Down whose percentage is absent are different states, so check the outer optional before reading
// the inner one.
struct ECSAutoScalerDown : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSAutoScalerDown, "aws.ECSAutoScalerDown", TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_DOWN_FIELDS)
};

// The draining timeout and the use of reserved instances for an ECS cluster, carried under the key
// "strategy". DrainingTimeout is a bare integer whose unit is not recorded in the type.
struct ECSStrategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSStrategy, "aws.ECSStrategy", TARVENIX_QUARN_AWS_ECS_STRATEGY_FIELDS)
};

// The times at which the cluster is to be shut down, with a switch of their own. IsEnabled is
// separate from TimeWindows, so the windows can stay in the record while the feature is off.
// ECSScheduling holds at most one such record.
struct ECSShutdownHours : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSShutdownHours, "aws.ECSShutdownHours", TARVENIX_QUARN_AWS_ECS_SHUTDOWN_HOURS_FIELDS)
};

// One scheduled task.
struct ECSTask : jsonutil::ModelRecord {
  // Type and CronExpression are plain text: this record neither parses the expression nor limits
  // the task types. IsEnabled applies to the single task, so tasks in the same list can differ in
  // it.
  TARVENIX_MODEL_RECORD(ECSTask, "aws.ECSTask", TARVENIX_QUARN_AWS_ECS_TASK_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_FIELDS(FIELD)                                                               \
  FIELD(std::optional<bool>,                             IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<bool>,                             IsAutoConfig,   "isAutoConfig,omitempty",   SetIsAutoConfig)   \
  FIELD(std::optional<int64_t>,                          Cooldown,       "cooldown,omitempty",       SetCooldown)       \
  FIELD(std::optional<aws::ECSAutoScalerHeadroom>,       Headroom,       "headroom,omitempty",       SetHeadroom)       \
  FIELD(std::optional<aws::ECSAutoScalerResourceLimits>, ResourceLimits, "resourceLimits,omitempty", SetResourceLimits) \
  FIELD(std::optional<aws::ECSAutoScalerDown>,           Down,           "down,omitempty",           SetDown)

// Tasks is a list while ShutdownHours is a single record, so several tasks can be scheduled but
// only one set of shutdown hours, which may itself hold several windows.
#define TARVENIX_QUARN_AWS_ECS_SCHEDULING_FIELDS(FIELD)                                                         \
  FIELD(std::optional<std::vector<ECSTask>>,  Tasks,         "tasks,omitempty",         SetTasks)         \
  FIELD(std::optional<aws::ECSShutdownHours>, ShutdownHours, "shutdownHours,omitempty", SetShutdownHours)
// clang-format on

// The cluster's autoscaler.
struct ECSAutoScaler : jsonutil::ModelRecord {
  // IsAutoConfig and Headroom are independent members, so both can be present at once. The
  // Kubernetes autoscaler also has AutoHeadroomPercentage, which is missing from this list. The
  // three nested records have to be defined above this struct because they are held by value.
  TARVENIX_MODEL_RECORD(ECSAutoScaler, "aws.ECSAutoScaler", TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_FIELDS)
};

// Scheduled tasks and shutdown hours.
struct ECSScheduling : jsonutil::ModelRecord {
  // Either part may be absent on its own. Code that adds a task to a cluster read from the service
  // must therefore allow for a missing Scheduling, and then for a missing Tasks list inside it.
  TARVENIX_MODEL_RECORD(ECSScheduling, "aws.ECSScheduling", TARVENIX_QUARN_AWS_ECS_SCHEDULING_FIELDS)
};

// clang-format off
// Name is the cluster's own display name, ClusterName that of the ECS cluster
// it scales. The strategy's setter is SetECSStrategy. CreatedAt and UpdatedAt
// are set by the service only: RFC 3339 text, checked when an answer is read,
// sent again as that same text.
#define TARVENIX_QUARN_AWS_ECS_CLUSTER_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,        ID,          "id,omitempty",          SetId)              \
  FIELD(std::optional<std::string>,        Name,        "name,omitempty",        SetName)            \
  FIELD(std::optional<std::string>,        ClusterName, "clusterName,omitempty", SetClusterName)     \
  FIELD(std::optional<std::string>,        Region,      "region,omitempty",      SetRegion)          \
  FIELD(std::optional<aws::ECSCapacity>,   Capacity,    "capacity,omitempty",    SetCapacity)        \
  FIELD(std::optional<aws::ECSCompute>,    Compute,     "compute,omitempty",     SetCompute)         \
  FIELD(std::optional<aws::ECSAutoScaler>, AutoScaler,  "autoScaler,omitempty",  SetAutoScaler)      \
  FIELD(std::optional<aws::ECSStrategy>,   Strategy,    "strategy,omitempty",    SetECSStrategy)     \
  FIELD(std::optional<aws::ECSScheduling>, Scheduling,  "scheduling,omitempty",  SetScheduling)      \
  FIELD(std::optional<std::string>,        CreatedAt,   "createdAt,omitempty",   TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,        UpdatedAt,   "updatedAt,omitempty",   TARVENIX_NO_SETTER)
// clang-format on

// One cluster over an ECS cluster.
struct ECSCluster : jsonutil::ModelRecord {
  // This is the root that nests the records above, and the one named by the extern declaration at
  // the end of the header and by its instantiation. The id is optional like the rest, so a cluster
  // without one can be represented. A new nested record must be defined before this point.
  TARVENIX_MODEL_RECORD(ECSCluster, "aws.ECSCluster", TARVENIX_QUARN_AWS_ECS_CLUSTER_FIELDS)
};

// ---- Rolls -------------------------------------------------------------------

// clang-format off
// The cluster id fills the path and has no setter.
#define TARVENIX_QUARN_AWS_ECS_ROLL_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<std::string>,              ClusterID,           "clusterId,omitempty",           TARVENIX_NO_SETTER)     \
  FIELD(std::optional<std::string>,              Comment,             "comment,omitempty",             SetComment)             \
  FIELD(std::optional<int64_t>,                  BatchSizePercentage, "batchSizePercentage,omitempty", SetBatchSizePercentage) \
  FIELD(std::optional<std::vector<std::string>>, LaunchSpecIDs,       "launchSpecIds,omitempty",       SetLaunchSpecIDs)       \
  FIELD(std::optional<std::vector<std::string>>, InstanceIDs,         "instanceIds,omitempty",         SetInstanceIDs)

// Answer records: plain, decoded field by field. The service sends the
// progress value with a fraction, as for Kubernetes rolls.
#define TARVENIX_QUARN_AWS_ECS_PROGRESS_FIELDS(FIELD)         \
  FIELD(std::optional<std::string>, Unit,  "unit,omitempty") \
  FIELD(std::optional<double>,      Value, "value,omitempty")

// CreatedAt and UpdatedAt are kept as the service sends them, unchecked.
#define TARVENIX_QUARN_AWS_ECS_ROLL_CLUSTER_STATUS_FIELDS(FIELD)                 \
  FIELD(std::optional<std::string>,      QuarnID,      "quarnId,omitempty")      \
  FIELD(std::optional<std::string>,      RollID,       "id,omitempty")           \
  FIELD(std::optional<std::string>,      RollStatus,   "status,omitempty")       \
  FIELD(std::optional<aws::ECSProgress>, Progress,     "progress,omitempty")     \
  FIELD(std::optional<int64_t>,          CurrentBatch, "currentBatch,omitempty") \
  FIELD(std::optional<int64_t>,          NumOfBatches, "numOfBatches,omitempty") \
  FIELD(std::optional<std::string>,      CreatedAt,    "createdAt,omitempty")    \
  FIELD(std::optional<std::string>,      UpdatedAt,    "updatedAt,omitempty")
// clang-format on

// A request to roll an ECS cluster: replace its instances batch by batch.
struct ECSRoll : jsonutil::ModelRecord {
  // BatchSizePercentage is an integer: 25 fits, 12.5 does not. Unlike the Kubernetes Roll, there
  // is no member for disabling launch spec autoscaling. LaunchSpecIDs and InstanceIDs are separate
  // optional lists, and the type allows both to be present.
  TARVENIX_MODEL_RECORD(ECSRoll, "aws.ECSRoll", TARVENIX_QUARN_AWS_ECS_ROLL_FIELDS)
};

// How far an ECS roll has come.
struct ECSProgress {
  // The status row list above already names this type, but a macro body is only text until it is
  // expanded. It is enough that ECSProgress is complete before ECSRollClusterStatus, so these two
  // structs must keep this order.
  TARVENIX_PLAIN_RECORD_NAMED(ECSProgress, "aws.ECSProgress", TARVENIX_QUARN_AWS_ECS_PROGRESS_FIELDS)
};

// The deployment that an ECS roll started.
struct ECSRollClusterStatus {
  // Two members are named differently from their keys: RollID is read from "id" and RollStatus
  // from "status". The cluster comes back as "quarnId", while the request calls it "clusterId".
  // Every member is optional, so test for a value before comparing CurrentBatch with NumOfBatches;
  // an absent count is not the same as 0.
  TARVENIX_PLAIN_RECORD_NAMED(ECSRollClusterStatus, "aws.ECSRollClusterStatus",
                              TARVENIX_QUARN_AWS_ECS_ROLL_CLUSTER_STATUS_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_AWS_ECS_CAPACITY_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_INSTANCE_TYPES_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_IAM_INSTANCE_PROFILE_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_DYNAMIC_VOLUME_SIZE_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_EBS_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_BLOCK_DEVICE_MAPPING_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_COMPUTE_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_HEADROOM_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_DOWN_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_STRATEGY_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_SHUTDOWN_HOURS_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_TASK_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALER_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_SCHEDULING_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_CLUSTER_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_ROLL_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_PROGRESS_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_ROLL_CLUSTER_STATUS_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws

// Built once, in quarn_ecs.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::aws::ECSCluster);
