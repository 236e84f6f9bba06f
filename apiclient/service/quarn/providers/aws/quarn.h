// A Kubernetes cluster on AWS as the API sends and receives it, with the
// records it is made of, and the records of its rolls.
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
// SpotPercentage is a float here; the launch spec's strategy holds an integer
// under the same key. The key of FallbackToOnDemand is "fallbackToOd".
#define TARVENIX_QUARN_AWS_STRATEGY_FIELDS(FIELD)                                                                    \
  FIELD(std::optional<double>,  SpotPercentage,           "spotPercentage,omitempty",           SetSpotPercentage)           \
  FIELD(std::optional<bool>,    UtilizeReservedInstances, "utilizeReservedInstances,omitempty", SetUtilizeReservedInstances) \
  FIELD(std::optional<bool>,    FallbackToOnDemand,       "fallbackToOd,omitempty",             SetFallbackToOnDemand)       \
  FIELD(std::optional<int64_t>, DrainingTimeout,          "drainingTimeout,omitempty",          SetDrainingTimeout)          \
  FIELD(std::optional<int64_t>, GracePeriod,              "gracePeriod,omitempty",              SetGracePeriod)

#define TARVENIX_QUARN_AWS_CAPACITY_FIELDS(FIELD)                         \
  FIELD(std::optional<int64_t>, Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>, Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>, Target,  "target,omitempty",  SetTarget)

#define TARVENIX_QUARN_AWS_INSTANCE_TYPES_FIELDS(FIELD)                                              \
  FIELD(std::optional<std::vector<std::string>>, Whitelist, "whitelist,omitempty", SetWhitelist) \
  FIELD(std::optional<std::vector<std::string>>, Blacklist, "blacklist,omitempty", SetBlacklist)

#define TARVENIX_QUARN_AWS_IAM_INSTANCE_PROFILE_FIELDS(FIELD)        \
  FIELD(std::optional<std::string>, ARN,  "arn,omitempty",  SetArn) \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName)

#define TARVENIX_QUARN_AWS_LOAD_BALANCER_FIELDS(FIELD)   \
  FIELD(std::optional<std::string>, Name, "name,omitempty") \
  FIELD(std::optional<std::string>, Arn,  "arn,omitempty")  \
  FIELD(std::optional<std::string>, Type, "type,omitempty")
// clang-format on

// The cluster's spot/on-demand strategy.
struct Strategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Strategy, "aws.Strategy", TARVENIX_QUARN_AWS_STRATEGY_FIELDS)
};

// The cluster's node-count limits.
struct Capacity : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Capacity, "aws.Capacity", TARVENIX_QUARN_AWS_CAPACITY_FIELDS)
};

// The instance types the nodes may and may not use.
struct InstanceTypes : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypes, "aws.InstanceTypes", TARVENIX_QUARN_AWS_INSTANCE_TYPES_FIELDS)
};

// An IAM instance profile, given by ARN or by name. The Kubernetes launch spec
// uses it too.
struct IAMInstanceProfile : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(IAMInstanceProfile, "aws.IAMInstanceProfile", TARVENIX_QUARN_AWS_IAM_INSTANCE_PROFILE_FIELDS)
};

// A load balancer that the nodes register with. Written by the ordinary rules,
// not null-aware: members in the order "name", "arn", "type", absent ones left
// out, a present empty text written. It keeps the two lists and has setters,
// but the lists are never read, so a setter given no value only leaves the
// key out.
struct LoadBalancer {
  TARVENIX_PLAIN_RECORD_NAMED(LoadBalancer, "aws.LoadBalancer", TARVENIX_QUARN_AWS_LOAD_BALANCER_FIELDS)
  std::vector<std::string> forceSendFields;
  std::vector<std::string> nullFields;

  LoadBalancer& SetName(std::optional<std::string> value) {
    return jsonutil::Assign(*this, &LoadBalancer::Name, "Name", std::move(value));
  }
  LoadBalancer& SetArn(std::optional<std::string> value) {
    return jsonutil::Assign(*this, &LoadBalancer::Arn, "Arn", std::move(value));
  }
  LoadBalancer& SetType(std::optional<std::string> value) {
    return jsonutil::Assign(*this, &LoadBalancer::Type, "Type", std::move(value));
  }
};

// clang-format off
// UserData is sent as the resource gives it (Base64 text).
#define TARVENIX_QUARN_AWS_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<bool>,                      AssociatePublicIPAddress, "associatePublicIpAddress,omitempty", SetAssociatePublicIPAddress) \
  FIELD(std::optional<std::vector<std::string>>,  SecurityGroupIDs,         "securityGroupIds,omitempty",         SetSecurityGroupIDs)         \
  FIELD(std::optional<std::string>,               ImageID,                  "imageId,omitempty",                  SetImageId)                  \
  FIELD(std::optional<std::string>,               KeyPair,                  "keyPair,omitempty",                  SetKeyPair)                  \
  FIELD(std::optional<std::string>,               UserData,                 "userData,omitempty",                 SetUserData)                 \
  FIELD(std::optional<aws::IAMInstanceProfile>,   IAMInstanceProfile,       "iamInstanceProfile,omitempty",       SetIAMInstanceProfile)       \
  FIELD(std::optional<std::vector<Tag>>,          Tags,                     "tags,omitempty",                     SetTags)                     \
  FIELD(std::optional<std::vector<LoadBalancer>>, LoadBalancers,            "loadBalancers,omitempty",            SetLoadBalancers)            \
  FIELD(std::optional<int64_t>,                   RootVolumeSize,           "rootVolumeSize,omitempty",           SetRootVolumeSize)           \
  FIELD(std::optional<bool>,                      Monitoring,               "monitoring,omitempty",               SetMonitoring)               \
  FIELD(std::optional<bool>,                      EBSOptimized,             "ebsOptimized,omitempty",             SetEBSOptimized)
// clang-format on

// The template of the cluster's nodes.
struct LaunchSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LaunchSpecification, "aws.LaunchSpecification", TARVENIX_QUARN_AWS_LAUNCH_SPECIFICATION_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_COMPUTE_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<aws::InstanceTypes>,       InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<aws::LaunchSpecification>, LaunchSpecification, "launchSpecification,omitempty", SetLaunchSpecification) \
  FIELD(std::optional<std::vector<std::string>>, SubnetIDs,           "subnetIds,omitempty",           SetSubnetIDs)

// Time windows are text, such as "Mon:22:00-Tue:06:00".
#define TARVENIX_QUARN_AWS_SHUTDOWN_HOURS_FIELDS(FIELD)                                                 \
  FIELD(std::optional<bool>,                     IsEnabled,   "isEnabled,omitempty",   SetIsEnabled) \
  FIELD(std::optional<std::vector<std::string>>, TimeWindows, "timeWindows,omitempty", SetTimeWindows)

// The key of Type is "taskType".
#define TARVENIX_QUARN_AWS_TASK_FIELDS(FIELD)                                                      \
  FIELD(std::optional<bool>,        IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<std::string>, Type,           "taskType,omitempty",       SetType)           \
  FIELD(std::optional<std::string>, CronExpression, "cronExpression,omitempty", SetCronExpression)
// clang-format on

// The cluster's compute settings.
struct Compute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Compute, "aws.Compute", TARVENIX_QUARN_AWS_COMPUTE_FIELDS)
};

struct ShutdownHours : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ShutdownHours, "aws.ShutdownHours", TARVENIX_QUARN_AWS_SHUTDOWN_HOURS_FIELDS)
};

// A scheduled task.
struct Task : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Task, "aws.Task", TARVENIX_QUARN_AWS_TASK_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_SCHEDULING_FIELDS(FIELD)                                                          \
  FIELD(std::optional<aws::ShutdownHours>,  ShutdownHours, "shutdownHours,omitempty", SetShutdownHours) \
  FIELD(std::optional<std::vector<Task>>,   Tasks,         "tasks,omitempty",         SetTasks)

#define TARVENIX_QUARN_AWS_AUTO_SCALER_HEADROOM_FIELDS(FIELD)                               \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, GPUPerUnit,    "gpuPerUnit,omitempty",    SetGPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)

#define TARVENIX_QUARN_AWS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS(FIELD)                     \
  FIELD(std::optional<int64_t>, MaxVCPU,      "maxVCpu,omitempty",      SetMaxVCPU) \
  FIELD(std::optional<int64_t>, MaxMemoryGiB, "maxMemoryGib,omitempty", SetMaxMemoryGiB)

#define TARVENIX_QUARN_AWS_AUTO_SCALER_DOWN_FIELDS(FIELD)                                                     \
  FIELD(std::optional<int64_t>, EvaluationPeriods,      "evaluationPeriods,omitempty",      SetEvaluationPeriods) \
  FIELD(std::optional<double>,  MaxScaleDownPercentage, "maxScaleDownPercentage,omitempty", SetMaxScaleDownPercentage)
// clang-format on

// The cluster's scheduling: shutdown hours and scheduled tasks.
struct Scheduling : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Scheduling, "aws.Scheduling", TARVENIX_QUARN_AWS_SCHEDULING_FIELDS)
};

// The spare capacity that the autoscaler keeps free.
struct AutoScalerHeadroom : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerHeadroom, "aws.AutoScalerHeadroom", TARVENIX_QUARN_AWS_AUTO_SCALER_HEADROOM_FIELDS)
};

// Caps on the whole cluster.
struct AutoScalerResourceLimits : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerResourceLimits, "aws.AutoScalerResourceLimits",
                        TARVENIX_QUARN_AWS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS)
};

struct AutoScalerDown : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerDown, "aws.AutoScalerDown", TARVENIX_QUARN_AWS_AUTO_SCALER_DOWN_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_AUTO_SCALER_FIELDS(FIELD)                                                                         \
  FIELD(std::optional<bool>,                          IsEnabled,              "isEnabled,omitempty",              SetIsEnabled)              \
  FIELD(std::optional<bool>,                          IsAutoConfig,           "isAutoConfig,omitempty",           SetIsAutoConfig)           \
  FIELD(std::optional<int64_t>,                       Cooldown,               "cooldown,omitempty",               SetCooldown)               \
  FIELD(std::optional<int64_t>,                       AutoHeadroomPercentage, "autoHeadroomPercentage,omitempty", SetAutoHeadroomPercentage) \
  FIELD(std::optional<aws::AutoScalerHeadroom>,       Headroom,               "headroom,omitempty",               SetHeadroom)               \
  FIELD(std::optional<aws::AutoScalerResourceLimits>, ResourceLimits,         "resourceLimits,omitempty",         SetResourceLimits)         \
  FIELD(std::optional<aws::AutoScalerDown>,           Down,                   "down,omitempty",                   SetDown)
// clang-format on

// The cluster autoscaler.
struct AutoScaler : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaler, "aws.AutoScaler", TARVENIX_QUARN_AWS_AUTO_SCALER_FIELDS)
};

// clang-format off
// CreatedAt and UpdatedAt are set by the service only and have no setter. They
// are kept as the RFC 3339 text the service sent (checked when an answer is
// read) and go out again as that same text.
#define TARVENIX_QUARN_AWS_CLUSTER_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<std::string>,     ID,                  "id,omitempty",                  SetId)                   \
  FIELD(std::optional<std::string>,     ControllerClusterID, "controllerClusterId,omitempty", SetControllerClusterId)  \
  FIELD(std::optional<std::string>,     Name,                "name,omitempty",                SetName)                 \
  FIELD(std::optional<std::string>,     Region,              "region,omitempty",              SetRegion)               \
  FIELD(std::optional<aws::Strategy>,   Strategy,            "strategy,omitempty",            SetStrategy)             \
  FIELD(std::optional<aws::Capacity>,   Capacity,            "capacity,omitempty",            SetCapacity)             \
  FIELD(std::optional<aws::Compute>,    Compute,             "compute,omitempty",             SetCompute)              \
  FIELD(std::optional<aws::Scheduling>, Scheduling,          "scheduling,omitempty",          SetScheduling)           \
  FIELD(std::optional<aws::AutoScaler>, AutoScaler,          "autoScaler,omitempty",          SetAutoScaler)           \
  FIELD(std::optional<std::string>,     CreatedAt,           "createdAt,omitempty",           TARVENIX_NO_SETTER)      \
  FIELD(std::optional<std::string>,     UpdatedAt,           "updatedAt,omitempty",           TARVENIX_NO_SETTER)
// clang-format on

// One Kubernetes cluster on AWS.
struct Cluster : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Cluster, "aws.Cluster", TARVENIX_QUARN_AWS_CLUSTER_FIELDS)
};

// ---- Rolls -------------------------------------------------------------------

// clang-format off
// The cluster id fills the path and has no setter. The autoscaling key is
// spelt "disableLaunchSpecAutoscaling" here, with a capital S in RollSpec.
#define TARVENIX_QUARN_AWS_ROLL_FIELDS(FIELD)                                                                                    \
  FIELD(std::optional<std::string>,              ClusterID,                    "clusterId,omitempty",                    TARVENIX_NO_SETTER)               \
  FIELD(std::optional<std::string>,              Comment,                      "comment,omitempty",                      SetComment)                       \
  FIELD(std::optional<int64_t>,                  BatchSizePercentage,          "batchSizePercentage,omitempty",          SetBatchSizePercentage)           \
  FIELD(std::optional<bool>,                     DisableLaunchSpecAutoscaling, "disableLaunchSpecAutoscaling,omitempty", SetDisableLaunchSpecAutoscaling)  \
  FIELD(std::optional<std::vector<std::string>>, LaunchSpecIDs,                "launchSpecIds,omitempty",                SetLaunchSpecIDs)                 \
  FIELD(std::optional<std::vector<std::string>>, InstanceIDs,                  "instanceIds,omitempty",                  SetInstanceIDs)

// The roll id and the cluster id fill the path and have no setter.
#define TARVENIX_QUARN_AWS_ROLL_SPEC_FIELDS(FIELD)                                                                               \
  FIELD(std::optional<std::string>,              ID,                           "id,omitempty",                           TARVENIX_NO_SETTER)               \
  FIELD(std::optional<std::string>,              ClusterID,                    "clusterId,omitempty",                    TARVENIX_NO_SETTER)               \
  FIELD(std::optional<std::string>,              Comment,                      "comment,omitempty",                      SetComment)                       \
  FIELD(std::optional<std::string>,              Status,                       "status,omitempty",                       SetStatus)                        \
  FIELD(std::optional<int64_t>,                  BatchSizePercentage,          "batchSizePercentage,omitempty",          SetBatchSizePercentage)           \
  FIELD(std::optional<bool>,                     DisableLaunchSpecAutoScaling, "disableLaunchSpecAutoScaling,omitempty", SetDisableLaunchSpecAutoScaling)  \
  FIELD(std::optional<std::vector<std::string>>, LaunchSpecIDs,                "launchSpecIds,omitempty",                SetLaunchSpecIDs)                 \
  FIELD(std::optional<std::vector<std::string>>, InstanceIDs,                  "instanceIds,omitempty",                  SetInstanceIDs)

// Answer records: plain, decoded field by field.
#define TARVENIX_QUARN_AWS_PROGRESS_FIELDS(FIELD)             \
  FIELD(std::optional<std::string>, Unit,  "unit,omitempty") \
  FIELD(std::optional<double>,      Value, "value,omitempty")

// CreatedAt and UpdatedAt are RFC 3339 text, checked when an answer is read.
#define TARVENIX_QUARN_AWS_ROLL_STATUS_FIELDS(FIELD)                                 \
  FIELD(std::optional<std::string>,              ID,            "id,omitempty")            \
  FIELD(std::optional<std::string>,              ClusterID,     "quarnId,omitempty")       \
  FIELD(std::optional<std::string>,              Comment,       "comment,omitempty")       \
  FIELD(std::optional<std::string>,              Status,        "status,omitempty")        \
  FIELD(std::optional<aws::Progress>,            Progress,      "progress,omitempty")      \
  FIELD(std::optional<int64_t>,                  CurrentBatch,  "currentBatch,omitempty")  \
  FIELD(std::optional<int64_t>,                  NumOfBatches,  "numOfBatches,omitempty")  \
  FIELD(std::optional<std::vector<std::string>>, LaunchSpecIDs, "launchSpecIds,omitempty") \
  FIELD(std::optional<std::vector<std::string>>, InstanceIDs,   "instanceIds,omitempty")   \
  FIELD(std::optional<std::string>,              CreatedAt,     "createdAt,omitempty")     \
  FIELD(std::optional<std::string>,              UpdatedAt,     "updatedAt,omitempty")

// CreatedAt and UpdatedAt are kept as the service sends them, unchecked.
#define TARVENIX_QUARN_AWS_ROLL_CLUSTER_STATUS_FIELDS(FIELD)                  \
  FIELD(std::optional<std::string>,   QuarnID,      "quarnId,omitempty")      \
  FIELD(std::optional<std::string>,   RollID,       "id,omitempty")           \
  FIELD(std::optional<std::string>,   RollStatus,   "status,omitempty")       \
  FIELD(std::optional<aws::Progress>, Progress,     "progress,omitempty")     \
  FIELD(std::optional<int64_t>,       CurrentBatch, "currentBatch,omitempty") \
  FIELD(std::optional<int64_t>,       NumOfBatches, "numOfBatches,omitempty") \
  FIELD(std::optional<std::string>,   CreatedAt,    "createdAt,omitempty")    \
  FIELD(std::optional<std::string>,   UpdatedAt,    "updatedAt,omitempty")
// clang-format on

// The roll request of the Roll operation.
struct Roll : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Roll, "aws.Roll", TARVENIX_QUARN_AWS_ROLL_FIELDS)
};

// The roll request of CreateRoll and UpdateRoll.
struct RollSpec : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RollSpec, "aws.RollSpec", TARVENIX_QUARN_AWS_ROLL_SPEC_FIELDS)
};

// How far a roll has come: Value (a fraction allowed) in Unit.
struct Progress {
  TARVENIX_PLAIN_RECORD_NAMED(Progress, "aws.Progress", TARVENIX_QUARN_AWS_PROGRESS_FIELDS)
};

// A roll as ListRolls, CreateRoll, ReadRoll and UpdateRoll answer it.
struct RollStatus {
  TARVENIX_PLAIN_RECORD_NAMED(RollStatus, "aws.RollStatus", TARVENIX_QUARN_AWS_ROLL_STATUS_FIELDS)
};

// The deployment that the Roll operation started.
struct RollClusterStatus {
  TARVENIX_PLAIN_RECORD_NAMED(RollClusterStatus, "aws.RollClusterStatus", TARVENIX_QUARN_AWS_ROLL_CLUSTER_STATUS_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_AWS_STRATEGY_FIELDS
#undef TARVENIX_QUARN_AWS_CAPACITY_FIELDS
#undef TARVENIX_QUARN_AWS_INSTANCE_TYPES_FIELDS
#undef TARVENIX_QUARN_AWS_IAM_INSTANCE_PROFILE_FIELDS
#undef TARVENIX_QUARN_AWS_LOAD_BALANCER_FIELDS
#undef TARVENIX_QUARN_AWS_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_QUARN_AWS_COMPUTE_FIELDS
#undef TARVENIX_QUARN_AWS_SHUTDOWN_HOURS_FIELDS
#undef TARVENIX_QUARN_AWS_TASK_FIELDS
#undef TARVENIX_QUARN_AWS_SCHEDULING_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALER_HEADROOM_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALER_RESOURCE_LIMITS_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALER_DOWN_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALER_FIELDS
#undef TARVENIX_QUARN_AWS_CLUSTER_FIELDS
#undef TARVENIX_QUARN_AWS_ROLL_FIELDS
#undef TARVENIX_QUARN_AWS_ROLL_SPEC_FIELDS
#undef TARVENIX_QUARN_AWS_PROGRESS_FIELDS
#undef TARVENIX_QUARN_AWS_ROLL_STATUS_FIELDS
#undef TARVENIX_QUARN_AWS_ROLL_CLUSTER_STATUS_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws

// The descriptors of a cluster and of the records below it are built once, in
// quarn.cc, rather than in every file that sends, reads or logs a cluster.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::aws::Cluster);
