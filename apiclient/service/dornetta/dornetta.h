// EMR cluster scalers as the service sends and receives them: one Scaler
// with its strategy, compute settings, cluster settings, scaling policies,
// scheduled tasks and termination policies; the item that names the EMR
// cluster behind a scaler; and the readers that decode them from answers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/http.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"
#include "common/result.h"

namespace tarvenix::apiclient::dornetta {

// ---- strategy ---------------------------------------------------------------------

// clang-format off
#define TARVENIX_DORNETTA_CLONING_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>, OriginClusterID, "originClusterId,omitempty", SetOriginClusterId) \
  FIELD(std::optional<int64_t>,     Retries,         "numberOfRetries,omitempty", SetRetries)

// Each row describes one field in four columns: the C++ type, the member name, the JSON key with
// its option after the comma, and the setter name. A record macro is handed the list by its name,
// so FIELD can stand for something different each time the list is expanded. A new field is a new
// row, and each row but the last ends in a backslash.
#define TARVENIX_DORNETTA_WRAPPING_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, SourceClusterID, "sourceClusterId,omitempty", SetSourceClusterId)

// CreateNew and Cloning both have a member Retries under the key "numberOfRetries". The lists are
// separate, so a change to one row does not reach the other record.
#define TARVENIX_DORNETTA_CREATE_NEW_FIELDS(FIELD)                                       \
  FIELD(std::optional<std::string>, ReleaseLabel, "releaseLabel,omitempty",    SetReleaseLabel) \
  FIELD(std::optional<int64_t>,     Retries,      "numberOfRetries,omitempty", SetRetries)

// Timeout is a bare whole number and TimeoutAction is free text rather than an enum, so these rows
// fix neither the unit nor the permitted actions.
#define TARVENIX_DORNETTA_PROVISIONING_TIMEOUT_FIELDS(FIELD)                                 \
  FIELD(std::optional<int64_t>,     Timeout,       "timeout,omitempty",       SetTimeout)       \
  FIELD(std::optional<std::string>, TimeoutAction, "timeoutAction,omitempty", SetTimeoutAction)

// The types are written dornetta::Cloning and so on because each member has the same name as its
// type. Unqualified, the member would change the meaning of that name inside the struct, which C++
// does not allow. CreateNew maps to the key "new", a C++ keyword that could not serve as a member
// name.
#define TARVENIX_DORNETTA_STRATEGY_FIELDS(FIELD)                                                                        \
  FIELD(std::optional<dornetta::Cloning>,             Cloning,             "cloning,omitempty",             SetCloning)             \
  FIELD(std::optional<dornetta::Wrapping>,            Wrapping,            "wrapping,omitempty",            SetWrapping)            \
  FIELD(std::optional<dornetta::CreateNew>,           CreateNew,           "new,omitempty",                 SetCreateNew)           \
  FIELD(std::optional<dornetta::ProvisioningTimeout>, ProvisioningTimeout, "provisioningTimeout,omitempty", SetProvisioningTimeout)
// clang-format on

// An existing EMR cluster to clone.
struct Cloning : jsonutil::ModelRecord {
  // The second argument is a string literal, so renaming the struct does not update it; it has to
  // be changed by hand.
  TARVENIX_MODEL_RECORD(Cloning, "dornetta.Cloning", TARVENIX_DORNETTA_CLONING_FIELDS)
};

// An existing EMR cluster to take over as it is.
struct Wrapping : jsonutil::ModelRecord {
  // Holds just the cluster's ID; unlike Cloning and CreateNew it has no retry count. The member
  // ends in ID but its setter in Id, a difference that recurs in other rows.
  TARVENIX_MODEL_RECORD(Wrapping, "dornetta.Wrapping", TARVENIX_DORNETTA_WRAPPING_FIELDS)
};

// A new EMR cluster.
struct CreateNew : jsonutil::ModelRecord {
  // There is no cluster ID here, since no existing cluster is referred to; that sets it apart from
  // Cloning.
  TARVENIX_MODEL_RECORD(CreateNew, "dornetta.CreateNew", TARVENIX_DORNETTA_CREATE_NEW_FIELDS)
};

// Strategy holds this next to the three ways of obtaining a cluster, not inside one of them, so
// the same limit can go with whichever is chosen.
struct ProvisioningTimeout : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ProvisioningTimeout, "dornetta.ProvisioningTimeout",
                        TARVENIX_DORNETTA_PROVISIONING_TIMEOUT_FIELDS)
};

// How the EMR cluster is obtained, and how long its provisioning may take.
struct Strategy : jsonutil::ModelRecord {
  // Cloning, Wrapping and CreateNew are three independent optionals, not a variant, so the type
  // itself allows none or several to be set; choosing one is up to the caller. The four member
  // types must be complete at this point because std::optional stores its value in place, which is
  // why this struct comes after them.
  TARVENIX_MODEL_RECORD(Strategy, "dornetta.Strategy", TARVENIX_DORNETTA_STRATEGY_FIELDS)
};

// ---- compute ------------------------------------------------------------------------

// clang-format off
#define TARVENIX_DORNETTA_AVAILABILITY_ZONE_FIELDS(FIELD)                   \
  FIELD(std::optional<std::string>, Name,     "name,omitempty",     SetName) \
  FIELD(std::optional<std::string>, SubnetID, "subnetId,omitempty", SetSubnetId)

// The keys carry a "tag" prefix that the members drop: Key is "tagKey" and Value is "tagValue".
// Dimension, a similar pair, uses the bare keys "name" and "value".
#define TARVENIX_DORNETTA_TAG_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>, Key,   "tagKey,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "tagValue,omitempty", SetValue)

// The three numbers are independent optionals, so a caller may set Minimum 2 and Maximum 10 and
// leave Target unset. The rows themselves impose no order among them.
#define TARVENIX_DORNETTA_INSTANCE_GROUP_CAPACITY_FIELDS(FIELD)           \
  FIELD(std::optional<int64_t>,     Target,  "target,omitempty",  SetTarget)  \
  FIELD(std::optional<int64_t>,     Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>,     Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<std::string>, Unit,    "unit,omitempty",    SetUnit)

// The unit is part of the name SizeInGB, so 100 stands for 100 GB and a size in another unit must
// be converted first.
#define TARVENIX_DORNETTA_VOLUME_SPECIFICATION_FIELDS(FIELD)                  \
  FIELD(std::optional<std::string>, VolumeType, "volumeType,omitempty", SetVolumeType) \
  FIELD(std::optional<int64_t>,     SizeInGB,   "sizeInGB,omitempty",   SetSizeInGB)   \
  FIELD(std::optional<int64_t>,     IOPS,       "iops,omitempty",       SetIOPS)

// VolumesPerInstance is a count that applies to the single specification beside it: 2 with a 100
// GB specification describes two volumes of 100 GB on each instance, not 100 GB shared between
// two.
#define TARVENIX_DORNETTA_BLOCK_DEVICE_CONFIG_FIELDS(FIELD)                                                         \
  FIELD(std::optional<int64_t>,                       VolumesPerInstance,  "volumesPerInstance,omitempty",  SetVolumesPerInstance) \
  FIELD(std::optional<dornetta::VolumeSpecification>, VolumeSpecification, "volumeSpecification,omitempty", SetVolumeSpecification)

// The members leave out the "ebs" prefix that the keys have. The list is wrapped in an optional,
// so no list and an empty list are two different states of the member.
#define TARVENIX_DORNETTA_EBS_CONFIGURATION_FIELDS(FIELD)                                                                 \
  FIELD(std::optional<bool>,                                 Optimized,          "ebsOptimized,omitempty",          SetOptimized) \
  FIELD(std::optional<std::vector<dornetta::BlockDeviceConfig>>, BlockDeviceConfigs, "ebsBlockDeviceConfigs,omitempty", SetBlockDeviceConfigs)

// A group has its own Target and also a Capacity record with a Target inside. They are separate
// fields, "target" and "target" under "capacity", so setting one leaves the other alone. Do not
// put a // comment inside these rows: the backslash joins the lines before comments are removed,
// so it would swallow the rows after it.
#define TARVENIX_DORNETTA_INSTANCE_GROUP_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<std::vector<std::string>>,        InstanceTypes,    "instanceTypes,omitempty",    SetInstanceTypes)    \
  FIELD(std::optional<int64_t>,                         Target,           "target,omitempty",           SetTarget)           \
  FIELD(std::optional<dornetta::InstanceGroupCapacity>, Capacity,         "capacity,omitempty",         SetCapacity)         \
  FIELD(std::optional<std::string>,                     LifeCycle,        "lifeCycle,omitempty",        SetLifeCycle)        \
  FIELD(std::optional<dornetta::EBSConfiguration>,      EBSConfiguration, "ebsConfiguration,omitempty", SetEBSConfiguration)

// The three groups share one type, so a field added to InstanceGroup becomes available to the
// master, core and task groups alike.
#define TARVENIX_DORNETTA_INSTANCE_GROUPS_FIELDS(FIELD)                                         \
  FIELD(std::optional<dornetta::InstanceGroup>, MasterGroup, "masterGroup,omitempty", SetMasterGroup) \
  FIELD(std::optional<dornetta::InstanceGroup>, CoreGroup,   "coreGroup,omitempty",   SetCoreGroup)   \
  FIELD(std::optional<dornetta::InstanceGroup>, TaskGroup,   "taskGroup,omitempty",   SetTaskGroup)

// Key here is the S3 object key, not the name half of a pair as in the Tag list.
#define TARVENIX_DORNETTA_S3_FILE_FIELDS(FIELD)                         \
  FIELD(std::optional<std::string>, Bucket, "bucket,omitempty", SetBucket) \
  FIELD(std::optional<std::string>, Key,    "key,omitempty",    SetKey)

// One list serves three records: Configurations, BootstrapActions and Steps. A row added here
// appears in all of them; a field meant for just one needs a list of its own.
#define TARVENIX_DORNETTA_FILE_FIELDS(FIELD) \
  FIELD(std::optional<dornetta::S3File>, File, "file,omitempty", SetFile)

// Args is a list of separate strings, so an argument with a blank in it stays one element. Version
// is text, since a dotted version has no plain numeric form.
#define TARVENIX_DORNETTA_APPLICATION_FIELDS(FIELD)                                    \
  FIELD(std::optional<std::vector<std::string>>, Args,    "args,omitempty",    SetArgs)    \
  FIELD(std::optional<std::string>,              Name,    "name,omitempty",    SetName)    \
  FIELD(std::optional<std::string>,              Version, "version,omitempty", SetVersion)

// A weight is a whole number of capacity units for one instance type: at weight 4, two instances
// make up 8 units.
#define TARVENIX_DORNETTA_INSTANCE_WEIGHT_FIELDS(FIELD)                                          \
  FIELD(std::optional<std::string>, InstanceType,     "instanceType,omitempty",     SetInstanceType) \
  FIELD(std::optional<int64_t>,     WeightedCapacity, "weightedCapacity,omitempty", SetWeightedCapacity)

// Only the C++ names differ from the service's wording: ManagedPrimarySecurityGroup has the key
// "emrManagedMasterSecurityGroup" and AdditionalReplicaSecurityGroups the key
// "additionalSlaveSecurityGroups". The key text is what the service reads, so it must stay as it
// is when a member is renamed. The managed and service-access groups are single texts, while the
// additional groups are lists. Configurations, BootstrapActions and Steps carry the place of an S3
// object, not its content.
#define TARVENIX_DORNETTA_COMPUTE_FIELDS(FIELD)                                                                                                          \
  FIELD(std::optional<std::vector<dornetta::AvailabilityZone>>, AvailabilityZones,               "availabilityZones,omitempty",              SetAvailabilityZones)               \
  FIELD(std::optional<std::vector<dornetta::Tag>>,              Tags,                            "tags,omitempty",                           SetTags)                            \
  FIELD(std::optional<dornetta::InstanceGroups>,                InstanceGroups,                  "instanceGroups,omitempty",                 SetInstanceGroups)                  \
  FIELD(std::optional<dornetta::Configurations>,                Configurations,                  "configurations,omitempty",                 SetConfigurations)                  \
  FIELD(std::optional<int64_t>,                                 EBSRootVolumeSize,               "ebsRootVolumeSize,omitempty",              SetEBSRootVolumeSize)               \
  FIELD(std::optional<std::string>,                             ManagedPrimarySecurityGroup,     "emrManagedMasterSecurityGroup,omitempty",  SetManagedPrimarySecurityGroup)     \
  FIELD(std::optional<std::string>,                             ManagedReplicaSecurityGroup,     "emrManagedSlaveSecurityGroup,omitempty",   SetManagedReplicaSecurityGroup)     \
  FIELD(std::optional<std::string>,                             ServiceAccessSecurityGroup,      "serviceAccessSecurityGroup,omitempty",     SetServiceAccessSecurityGroup)      \
  FIELD(std::optional<std::vector<std::string>>,                AdditionalPrimarySecurityGroups, "additionalMasterSecurityGroups,omitempty", SetAdditionalPrimarySecurityGroups) \
  FIELD(std::optional<std::vector<std::string>>,                AdditionalReplicaSecurityGroups, "additionalSlaveSecurityGroups,omitempty",  SetAdditionalReplicaSecurityGroups) \
  FIELD(std::optional<std::string>,                             CustomAMIID,                     "customAmiId,omitempty",                    SetCustomAMIID)                     \
  FIELD(std::optional<std::string>,                             RepoUpgradeOnBoot,               "repoUpgradeOnBoot,omitempty",              SetRepoUpgradeOnBoot)               \
  FIELD(std::optional<std::string>,                             EC2KeyName,                      "ec2KeyName,omitempty",                     SetEC2KeyName)                      \
  FIELD(std::optional<std::vector<dornetta::Application>>,      Applications,                    "applications,omitempty",                   SetApplications)                    \
  FIELD(std::optional<dornetta::BootstrapActions>,              BootstrapActions,                "bootstrapActions,omitempty",               SetBootstrapActions)                \
  FIELD(std::optional<dornetta::Steps>,                         Steps,                           "steps,omitempty",                          SetSteps)                           \
  FIELD(std::optional<std::vector<dornetta::InstanceWeight>>,   InstanceWeights,                 "instanceWeights,omitempty",                SetInstanceWeights)
// clang-format on

struct AvailabilityZone : jsonutil::ModelRecord {
  // Compute holds a list of these, so several zones can be named, each with its own subnet.
  TARVENIX_MODEL_RECORD(AvailabilityZone, "dornetta.AvailabilityZone", TARVENIX_DORNETTA_AVAILABILITY_ZONE_FIELDS)
};

// Compute keeps tags in a vector, not a map, so their order is kept and the container does not
// merge two tags with the same key.
struct Tag : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Tag, "dornetta.Tag", TARVENIX_DORNETTA_TAG_FIELDS)
};

// The type of InstanceGroup's Capacity. The numbers are int64_t here, whereas Action holds its
// limits as text, so values cannot move between the two without conversion.
struct InstanceGroupCapacity : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceGroupCapacity, "dornetta.InstanceGroupCapacity",
                        TARVENIX_DORNETTA_INSTANCE_GROUP_CAPACITY_FIELDS)
};

// Declared before BlockDeviceConfig, which stores one in place through std::optional and so needs
// the complete type.
struct VolumeSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(VolumeSpecification, "dornetta.VolumeSpecification",
                        TARVENIX_DORNETTA_VOLUME_SPECIFICATION_FIELDS)
};

// One entry of the list in EBSConfiguration. A group with two kinds of volume needs two entries,
// since an entry has room for a single VolumeSpecification.
struct BlockDeviceConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BlockDeviceConfig, "dornetta.BlockDeviceConfig", TARVENIX_DORNETTA_BLOCK_DEVICE_CONFIG_FIELDS)
};

// Belongs to one InstanceGroup, so the groups can have different volumes. The root volume size is
// set elsewhere, by EBSRootVolumeSize in Compute.
struct EBSConfiguration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(EBSConfiguration, "dornetta.EBSConfiguration", TARVENIX_DORNETTA_EBS_CONFIGURATION_FIELDS)
};

// The master, core or task instance group of the EMR cluster.
struct InstanceGroup : jsonutil::ModelRecord {
  // The record does not say which of the three groups it describes; that follows from the
  // InstanceGroups member that holds it.
  TARVENIX_MODEL_RECORD(InstanceGroup, "dornetta.InstanceGroup", TARVENIX_DORNETTA_INSTANCE_GROUP_FIELDS)
};

// Named members rather than a list mean that a group cannot appear twice and that each can be
// absent on its own.
struct InstanceGroups : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceGroups, "dornetta.InstanceGroups", TARVENIX_DORNETTA_INSTANCE_GROUPS_FIELDS)
};

// An object in S3, by bucket and key.
struct S3File : jsonutil::ModelRecord {
  // Bucket and key are optional separately, so the type permits one without the other; a caller
  // has to set both to name an object.
  TARVENIX_MODEL_RECORD(S3File, "dornetta.S3File", TARVENIX_DORNETTA_S3_FILE_FIELDS)
};

// The S3 object that holds the EMR configurations.
struct Configurations : jsonutil::ModelRecord {
  // The JSON nests the object's place two levels deep, as in {"configurations": {"file":
  // {"bucket": "b", "key": "k"}}}, with the outer key coming from the Compute list.
  TARVENIX_MODEL_RECORD(Configurations, "dornetta.Configurations", TARVENIX_DORNETTA_FILE_FIELDS)
};

// The S3 object that holds the bootstrap actions.
struct BootstrapActions : jsonutil::ModelRecord {
  // The rows are the same as for Configurations, but the type is distinct, so passing one record
  // where the other is expected does not compile.
  TARVENIX_MODEL_RECORD(BootstrapActions, "dornetta.BootstrapActions", TARVENIX_DORNETTA_FILE_FIELDS)
};

// The S3 object that holds the steps.
struct Steps : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Steps, "dornetta.Steps", TARVENIX_DORNETTA_FILE_FIELDS)
};

// Args belongs to this one application. Steps and bootstrap actions are not listed in the record
// tree but referred to through S3 objects.
struct Application : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Application, "dornetta.Application", TARVENIX_DORNETTA_APPLICATION_FIELDS)
};

// Sits in Compute beside the instance groups, not inside them, so the instance type's text is all
// that relates a weight to a group's InstanceTypes.
struct InstanceWeight : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceWeight, "dornetta.InstanceWeight", TARVENIX_DORNETTA_INSTANCE_WEIGHT_FIELDS)
};

// Compute settings of the cluster. The field names say Primary and Replica
// where the keys say Master and Slave.
struct Compute : jsonutil::ModelRecord {
  // Expanded after the record types its rows name, since std::optional needs them complete. A new
  // nested record must be declared above this struct as well.
  TARVENIX_MODEL_RECORD(Compute, "dornetta.Compute", TARVENIX_DORNETTA_COMPUTE_FIELDS)
};

// ---- cluster settings, policies, tasks -------------------------------------------

// clang-format off
#define TARVENIX_DORNETTA_CLUSTER_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<std::string>, LogURI,                      "logUri,omitempty",                      SetLogURI)                      \
  FIELD(std::optional<std::string>, AdditionalInfo,              "additionalInfo,omitempty",              SetAdditionalInfo)              \
  FIELD(std::optional<std::string>, JobFlowRole,                 "jobFlowRole,omitempty",                 SetJobFlowRole)                 \
  FIELD(std::optional<std::string>, SecurityConfiguration,       "securityConfiguration,omitempty",       SetSecurityConfiguration)       \
  FIELD(std::optional<std::string>, ServiceRole,                 "serviceRole,omitempty",                 SetServiceRole)                 \
  FIELD(std::optional<bool>,        VisibleToAllUsers,           "visibleToAllUsers,omitempty",           SetVisibleToAllUsers)           \
  FIELD(std::optional<bool>,        TerminationProtected,        "terminationProtected,omitempty",        SetTerminationProtected)        \
  FIELD(std::optional<bool>,        KeepJobFlowAliveWhenNoSteps, "keepJobFlowAliveWhenNoSteps,omitempty", SetKeepJobFlowAliveWhenNoSteps)

#define TARVENIX_DORNETTA_DIMENSION_FIELDS(FIELD)                      \
  FIELD(std::optional<std::string>, Name,  "name,omitempty",  SetName) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// Two sets of capacity fields stand side by side: MinTargetCapacity with MaxTargetCapacity, and
// Target with Minimum and Maximum. They have separate keys, so filling one set does not fill the
// other. All seven fields are strings, so a capacity of 5 is passed as "5".
#define TARVENIX_DORNETTA_ACTION_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::string>, Type,              "type,omitempty",              SetType)              \
  FIELD(std::optional<std::string>, Adjustment,        "adjustment,omitempty",        SetAdjustment)        \
  FIELD(std::optional<std::string>, MinTargetCapacity, "minTargetCapacity,omitempty", SetMinTargetCapacity) \
  FIELD(std::optional<std::string>, MaxTargetCapacity, "maxTargetCapacity,omitempty", SetMaxTargetCapacity) \
  FIELD(std::optional<std::string>, Target,            "target,omitempty",            SetTarget)            \
  FIELD(std::optional<std::string>, Minimum,           "minimum,omitempty",           SetMinimum)           \
  FIELD(std::optional<std::string>, Maximum,           "maximum,omitempty",           SetMaximum)

// Threshold is the one fractional number; Period, EvaluationPeriods and Cooldown are whole. Period
// and EvaluationPeriods work together: a period of 300 evaluated 2 times spans 600 in the unit of
// Period.
#define TARVENIX_DORNETTA_SCALING_POLICY_FIELDS(FIELD)                                                      \
  FIELD(std::optional<std::string>,                       PolicyName,        "policyName,omitempty",        SetPolicyName)        \
  FIELD(std::optional<std::string>,                       Namespace,         "namespace,omitempty",         SetNamespace)         \
  FIELD(std::optional<std::string>,                       MetricName,        "metricName,omitempty",        SetMetricName)        \
  FIELD(std::optional<std::vector<dornetta::Dimension>>,  Dimensions,        "dimensions,omitempty",        SetDimensions)        \
  FIELD(std::optional<std::string>,                       Statistic,         "statistic,omitempty",         SetStatistic)         \
  FIELD(std::optional<std::string>,                       Unit,              "unit,omitempty",              SetUnit)              \
  FIELD(std::optional<double>,                            Threshold,         "threshold,omitempty",         SetThreshold)         \
  FIELD(std::optional<int64_t>,                           Period,            "period,omitempty",            SetPeriod)            \
  FIELD(std::optional<int64_t>,                           EvaluationPeriods, "evaluationPeriods,omitempty", SetEvaluationPeriods) \
  FIELD(std::optional<int64_t>,                           Cooldown,          "cooldown,omitempty",          SetCooldown)          \
  FIELD(std::optional<dornetta::Action>,                  Action,            "action,omitempty",            SetAction)            \
  FIELD(std::optional<std::string>,                       Operator,          "operator,omitempty",          SetOperator)

// Up and Down have hand-written setters (below).
#define TARVENIX_DORNETTA_SCALING_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::vector<dornetta::ScalingPolicy>>, Up,   "up,omitempty",   TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::vector<dornetta::ScalingPolicy>>, Down, "down,omitempty", TARVENIX_NO_SETTER)

// InstanceGroupType is text here, not the enum of the same name declared further down, so an enum
// value has to go through String() first: InstanceGroupTypeCore becomes "core". The capacities are
// numbers, unlike those in Action. Type has the key "taskType", not "type".
#define TARVENIX_DORNETTA_TASK_FIELDS(FIELD)                                                           \
  FIELD(std::optional<bool>,        IsEnabled,         "isEnabled,omitempty",         SetIsEnabled)         \
  FIELD(std::optional<std::string>, Type,              "taskType,omitempty",          SetType)              \
  FIELD(std::optional<std::string>, InstanceGroupType, "instanceGroupType,omitempty", SetInstanceGroupType) \
  FIELD(std::optional<std::string>, CronExpression,    "cronExpression,omitempty",    SetCronExpression)    \
  FIELD(std::optional<int64_t>,     TargetCapacity,    "targetCapacity,omitempty",    SetTargetCapacity)    \
  FIELD(std::optional<int64_t>,     MinCapacity,       "minCapacity,omitempty",       SetMinCapacity)       \
  FIELD(std::optional<int64_t>,     MaxCapacity,       "maxCapacity,omitempty",       SetMaxCapacity)

// The list is wrapped in a record of its own to match the JSON, where the tasks sit under
// "scheduling" and then "tasks".
#define TARVENIX_DORNETTA_SCHEDULING_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<dornetta::Task>>, Tasks, "tasks,omitempty", SetTasks)

// These are the metric fields of a scaling policy without its name, dimensions, cooldown and
// action. The rows are repeated rather than shared, so a change to a common field has to be made
// in both lists.
#define TARVENIX_DORNETTA_STATEMENT_FIELDS(FIELD)                                                      \
  FIELD(std::optional<std::string>, Namespace,         "namespace,omitempty",         SetNamespace)         \
  FIELD(std::optional<std::string>, MetricName,        "metricName,omitempty",        SetMetricName)        \
  FIELD(std::optional<std::string>, Statistic,         "statistic,omitempty",         SetStatistic)         \
  FIELD(std::optional<std::string>, Unit,              "unit,omitempty",              SetUnit)              \
  FIELD(std::optional<double>,      Threshold,         "threshold,omitempty",         SetThreshold)         \
  FIELD(std::optional<int64_t>,     Period,            "period,omitempty",            SetPeriod)            \
  FIELD(std::optional<int64_t>,     EvaluationPeriods, "evaluationPeriods,omitempty", SetEvaluationPeriods) \
  FIELD(std::optional<std::string>, Operator,          "operator,omitempty",          SetOperator)

#define TARVENIX_DORNETTA_TERMINATION_POLICY_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<dornetta::Statement>>, Statements, "statements,omitempty", SetStatements)
// clang-format on

// EMR job-flow settings of the cluster.
struct Cluster : jsonutil::ModelRecord {
  // The flags are std::optional<bool> and have three states: unset, false and true. A bare test
  // such as if (TerminationProtected) asks whether a value is present and succeeds for a stored
  // false, so compare the contained value instead.
  TARVENIX_MODEL_RECORD(Cluster, "dornetta.Cluster", TARVENIX_DORNETTA_CLUSTER_FIELDS)
};

// Used by ScalingPolicy, which holds a list of them; Statement has no such list.
struct Dimension : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Dimension, "dornetta.Dimension", TARVENIX_DORNETTA_DIMENSION_FIELDS)
};

// What a scaling policy does; the capacities are texts, as the service has them.
struct Action : jsonutil::ModelRecord {
  // Because the limits are text, comparing them directly gives string order, in which "10" comes
  // before "9". Convert them to numbers before comparing.
  TARVENIX_MODEL_RECORD(Action, "dornetta.Action", TARVENIX_DORNETTA_ACTION_FIELDS)
};

// Nothing in the record says whether it scales up or down; that follows from the Scaling list it
// is put in. The same type therefore serves both directions.
struct ScalingPolicy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ScalingPolicy, "dornetta.ScalingPolicy", TARVENIX_DORNETTA_SCALING_POLICY_FIELDS)
};

// The scaling policies of one instance group.
struct Scaling : jsonutil::ModelRecord {
  // The macro still declares the members Up and Down, but their rows name no setter, so the two
  // setters are declared by hand here. Scaler holds two records of this type, Scaling and
  // CoreScaling, and both get the same treatment of empty lists.
  TARVENIX_MODEL_RECORD(Scaling, "dornetta.Scaling", TARVENIX_DORNETTA_SCALING_FIELDS)

  // Store the list. No list: sent as null; an empty list: force-sent, so the
  // key goes out as [] and the service drops its policies.
  Scaling& SetUp(std::optional<std::vector<ScalingPolicy>> up);
  // Both setters return the record itself, so calls can be chained, as in SetUp(a).SetDown(b), and
  // each handles its own list only. Assigning to Down directly bypasses the force-send step, so an
  // empty list would not be marked for sending.
  Scaling& SetDown(std::optional<std::vector<ScalingPolicy>> down);
};

// A cron-driven change of one instance group's capacity.
struct Task : jsonutil::ModelRecord {
  // The three capacities are separate optionals, so a task can carry just the one it changes, for
  // example MinCapacity 2 with the other two unset.
  TARVENIX_MODEL_RECORD(Task, "dornetta.Task", TARVENIX_DORNETTA_TASK_FIELDS)
};

struct Scheduling : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Scheduling, "dornetta.Scheduling", TARVENIX_DORNETTA_SCHEDULING_FIELDS)
};

// One condition of a termination policy.
struct Statement : jsonutil::ModelRecord {
  // Holds a test but no action of its own: the effect comes from the termination policy that
  // contains it, whereas a ScalingPolicy names its Action.
  TARVENIX_MODEL_RECORD(Statement, "dornetta.Statement", TARVENIX_DORNETTA_STATEMENT_FIELDS)
};

// There are two levels of lists: Scaler has a list of policies and each policy a list of
// statements, so a threshold is found at terminationPolicies[0].statements[0].threshold.
struct TerminationPolicy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(TerminationPolicy, "dornetta.TerminationPolicy", TARVENIX_DORNETTA_TERMINATION_POLICY_FIELDS)
};

// ---- the scaler -------------------------------------------------------------------

// clang-format off
// Scheduling has no setter: callers assign it, so it is never sent as null.
#define TARVENIX_DORNETTA_SCALER_FIELDS(FIELD)                                                                              \
  FIELD(std::optional<std::string>,                            ID,                  "id,omitempty",                  SetId)                  \
  FIELD(std::optional<std::string>,                            Name,                "name,omitempty",                SetName)                \
  FIELD(std::optional<std::string>,                            Description,         "description,omitempty",         SetDescription)         \
  FIELD(std::optional<std::string>,                            Region,              "region,omitempty",              SetRegion)              \
  FIELD(std::optional<dornetta::Strategy>,                     Strategy,            "strategy,omitempty",            SetStrategy)            \
  FIELD(std::optional<dornetta::Compute>,                      Compute,             "compute,omitempty",             SetCompute)             \
  FIELD(std::optional<dornetta::Cluster>,                      Cluster,             "cluster,omitempty",             SetCluster)             \
  FIELD(std::optional<dornetta::Scaling>,                      Scaling,             "scaling,omitempty",             SetScaling)             \
  FIELD(std::optional<dornetta::Scaling>,                      CoreScaling,         "coreScaling,omitempty",         SetCoreScaling)         \
  FIELD(std::optional<dornetta::Scheduling>,                   Scheduling,          "scheduling,omitempty",          TARVENIX_NO_SETTER)     \
  FIELD(std::optional<std::vector<dornetta::TerminationPolicy>>, TerminationPolicies, "terminationPolicies,omitempty", SetTerminationPolicies)

// The row has three columns and names no setter, as the record is only read. The member is called
// ScalerClusterId but its key is "id", the same key as the scaler's own ID, so the reader that is
// chosen decides which ID a text yields.
#define TARVENIX_DORNETTA_SCALER_CLUSTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ScalerClusterId, "id,omitempty")
// clang-format on

// One scaler of an AWS EMR cluster.
struct Scaler : jsonutil::ModelRecord {
  // Comes after the records it holds, because std::optional stores them in place and needs their
  // full definitions. For the same reason a copy of a Scaler copies the whole tree beneath it, so
  // prefer passing it by reference.
  TARVENIX_MODEL_RECORD(Scaler, "dornetta.Scaler", TARVENIX_DORNETTA_SCALER_FIELDS)
};

// The item that names the EMR cluster behind a scaler; only ever decoded.
struct ScalerCluster {
  // Unlike the other records here it has no ModelRecord base, so it cannot be passed where a
  // ModelRecord is expected.
  TARVENIX_PLAIN_RECORD_NAMED(ScalerCluster, "dornetta.ScalerCluster", TARVENIX_DORNETTA_SCALER_CLUSTER_FIELDS)
};

// ---- instance-group types --------------------------------------------------------

enum InstanceGroupType : int {
  // The values are the keys of the name table in dornetta.cc, to which the unscoped enumerators
  // convert without a cast. A new enumerator needs an entry there as well; without one String()
  // gives "" for it and InstanceGroupTypeValue has no name that leads to it.
  InstanceGroupTypeMaster = 0,
  InstanceGroupTypeCore = 1,
  InstanceGroupTypeTask = 2,
};

// Value to name and name to value.
std::map<int, std::string> const& InstanceGroupTypeName();
// Both functions return a reference to a table that is built on first use and then lives until the
// program ends. The maps are const, so look up with find or at, not with operator[]; find lets an
// unknown name be handled without an exception.
std::map<std::string, int> const& InstanceGroupTypeValue();
// The type's name; "" for a value without one.
std::string String(InstanceGroupType type);

// ---- readers ---------------------------------------------------------------------

// The first item that does not decode fails the whole read.
Result<Scaler> scalerFromJSON(std::string_view in);
// Takes a text with a list of items, while scalerFromJSON above takes the text of one record.
Result<std::vector<Scaler>> scalersFromJSON(std::string_view in);
// Does the same work from a whole HTTP response, so the caller need not extract the body first.
Result<std::vector<Scaler>> scalersFromHttpResponse(client::HTTPResponse const& response);
Result<ScalerCluster> scalerClusterFromJSON(std::string_view in);
Result<std::vector<ScalerCluster>> scalerClustersFromJSON(std::string_view in);
// The caller must match the reader to the request it made: scalersFromHttpResponse would read the
// same "id" values as scaler IDs, not as IDs of the clusters behind them.
Result<std::vector<ScalerCluster>> scalerClustersFromHttpResponse(client::HTTPResponse const& response);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_DORNETTA_CLONING_FIELDS
#undef TARVENIX_DORNETTA_WRAPPING_FIELDS
#undef TARVENIX_DORNETTA_CREATE_NEW_FIELDS
#undef TARVENIX_DORNETTA_PROVISIONING_TIMEOUT_FIELDS
#undef TARVENIX_DORNETTA_STRATEGY_FIELDS
#undef TARVENIX_DORNETTA_AVAILABILITY_ZONE_FIELDS
#undef TARVENIX_DORNETTA_TAG_FIELDS
#undef TARVENIX_DORNETTA_INSTANCE_GROUP_CAPACITY_FIELDS
#undef TARVENIX_DORNETTA_VOLUME_SPECIFICATION_FIELDS
#undef TARVENIX_DORNETTA_BLOCK_DEVICE_CONFIG_FIELDS
#undef TARVENIX_DORNETTA_EBS_CONFIGURATION_FIELDS
#undef TARVENIX_DORNETTA_INSTANCE_GROUP_FIELDS
#undef TARVENIX_DORNETTA_INSTANCE_GROUPS_FIELDS
#undef TARVENIX_DORNETTA_S3_FILE_FIELDS
#undef TARVENIX_DORNETTA_FILE_FIELDS
#undef TARVENIX_DORNETTA_APPLICATION_FIELDS
#undef TARVENIX_DORNETTA_INSTANCE_WEIGHT_FIELDS
#undef TARVENIX_DORNETTA_COMPUTE_FIELDS
#undef TARVENIX_DORNETTA_CLUSTER_FIELDS
#undef TARVENIX_DORNETTA_DIMENSION_FIELDS
#undef TARVENIX_DORNETTA_ACTION_FIELDS
#undef TARVENIX_DORNETTA_SCALING_POLICY_FIELDS
#undef TARVENIX_DORNETTA_SCALING_FIELDS
#undef TARVENIX_DORNETTA_TASK_FIELDS
#undef TARVENIX_DORNETTA_SCHEDULING_FIELDS
#undef TARVENIX_DORNETTA_STATEMENT_FIELDS
#undef TARVENIX_DORNETTA_TERMINATION_POLICY_FIELDS
#undef TARVENIX_DORNETTA_SCALER_FIELDS
#undef TARVENIX_DORNETTA_SCALER_CLUSTER_FIELDS

}  // namespace tarvenix::apiclient::dornetta

// Built once, in dornetta.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::dornetta::Scaler);
