// A GCP instance group as the API sends and receives it, and the reduced group
// that the GKE import takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::vandrell::gcp {

// ---- Compute ------------------------------------------------------------------

// clang-format off
#define TARVENIX_GCP_GPU_FIELDS(FIELD)                           \
  FIELD(std::optional<std::string>, Type,  "type,omitempty",  SetType) \
  FIELD(std::optional<int64_t>,     Count, "count,omitempty", SetCount)

// Each row gives a member's type, its C++ name, its JSON key with the write option, and its
// setter. The struct further down is made from the list, so a new member is added as a row here
// and not in the struct body.
#define TARVENIX_GCP_HEALTH_FIELDS(FIELD)                                                          \
  FIELD(std::optional<bool>,        AutoHealing,       "autoHealing,omitempty",       SetAutoHealing)       \
  FIELD(std::optional<int64_t>,     GracePeriod,       "gracePeriod,omitempty",       SetGracePeriod)       \
  FIELD(std::optional<std::string>, HealthCheckType,   "healthCheckType,omitempty",   SetHealthCheckType)   \
  FIELD(std::optional<int64_t>,     UnhealthyDuration, "unhealthyDuration,omitempty", SetUnhealthyDuration)

// A custom machine shape goes out by the plain rules: each member when present.
#define TARVENIX_GCP_CUSTOM_INSTANCE_FIELDS(FIELD)                \
  FIELD(std::optional<int64_t>, VCPU,      "vCPU,omitempty")      \
  FIELD(std::optional<int64_t>, MemoryGiB, "memoryGiB,omitempty")

// OnDemand is a single string, while Preemptible and Custom are lists. The key "ondemand" is all
// lower case, unlike "onDemandCount" in the strategy, so the two spellings must not be brought
// into line with each other.
#define TARVENIX_GCP_INSTANCE_TYPES_FIELDS(FIELD)                                                      \
  FIELD(std::optional<std::string>,                 OnDemand,    "ondemand,omitempty",    SetOnDemand)    \
  FIELD(std::optional<std::vector<std::string>>,    Preemptible, "preemptible,omitempty", SetPreemptible) \
  FIELD(std::optional<std::vector<CustomInstance>>, Custom,      "custom,omitempty",      SetCustom)

// One name stands for a whole list of ports, as in {"name": "http", "ports": [80, 8080]}.
#define TARVENIX_GCP_NAMED_PORTS_FIELDS(FIELD)                                    \
  FIELD(std::optional<std::string>,          Name,  "name,omitempty",  SetName)  \
  FIELD(std::optional<std::vector<int64_t>>, Ports, "ports,omitempty", SetPorts)

// The type is written gcp::NamedPorts because the member has the same name. Unqualified, the name
// would mean the type in this row and the member after it, which C++ does not allow within one
// class. The same holds wherever a row below names its member after its type.
#define TARVENIX_GCP_BACKEND_SERVICE_FIELDS(FIELD)                                                         \
  FIELD(std::optional<std::string>,     BackendServiceName, "backendServiceName,omitempty", SetBackendServiceName) \
  FIELD(std::optional<std::string>,     LocationType,       "locationType,omitempty",       SetLocationType)       \
  FIELD(std::optional<std::string>,     Scheme,             "scheme,omitempty",             SetScheme)             \
  FIELD(std::optional<gcp::NamedPorts>, NamedPorts,         "namedPorts,omitempty",         SetNamedPorts)

// A wrapper around one list, which adds a level to the JSON: a port ends up under
// launchSpecification, backendServiceConfig, backendServices, namedPorts, ports.
#define TARVENIX_GCP_BACKEND_SERVICE_CONFIG_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<BackendService>>, BackendServices, "backendServices,omitempty", SetBackendServices)

// The key is "diskSizeGb" with a small b, though the member ends in GB. Member names and keys are
// spelled separately in each row, so renaming a member leaves the JSON as it was, and changing a
// key changes what is exchanged with the API.
#define TARVENIX_GCP_INITIALIZE_PARAMS_FIELDS(FIELD)                                       \
  FIELD(std::optional<int64_t>,     DiskSizeGB,  "diskSizeGb,omitempty",  SetDiskSizeGB)  \
  FIELD(std::optional<std::string>, DiskType,    "diskType,omitempty",    SetDiskType)    \
  FIELD(std::optional<std::string>, SourceImage, "sourceImage,omitempty", SetSourceImage)

// Only InitializeParams is a nested record here; the other rows are plain flags and strings. Its
// type is qualified because the member shares its name.
#define TARVENIX_GCP_DISK_FIELDS(FIELD)                                                                \
  FIELD(std::optional<bool>,                   AutoDelete,       "autoDelete,omitempty",       SetAutoDelete)       \
  FIELD(std::optional<bool>,                   Boot,             "boot,omitempty",             SetBoot)             \
  FIELD(std::optional<std::string>,            DeviceName,       "deviceName,omitempty",       SetDeviceName)       \
  FIELD(std::optional<gcp::InitializeParams>,  InitializeParams, "initializeParams,omitempty", SetInitializeParams) \
  FIELD(std::optional<std::string>,            Interface,        "interface,omitempty",        SetInterface)        \
  FIELD(std::optional<std::string>,            Mode,             "mode,omitempty",             SetMode)             \
  FIELD(std::optional<std::string>,            Source,           "source,omitempty",           SetSource)           \
  FIELD(std::optional<std::string>,            Type,             "type,omitempty",             SetType)

// Label, Metadata and AutoScaleLabel are all made from this list, so a row added or a key changed
// here alters the three of them. If one has to differ, give it a list of its own.
#define TARVENIX_GCP_KEY_VALUE_FIELDS(FIELD)                        \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// These are the same C++ types as in the key and value list, but the keys are "name" and "type",
// so the two lists cannot be merged.
#define TARVENIX_GCP_ACCESS_CONFIG_FIELDS(FIELD)                  \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName) \
  FIELD(std::optional<std::string>, Type, "type,omitempty", SetType)

// The range is held as text under "ipCidrRange"; the capitals of IPCIDRRange do not carry over to
// the key.
#define TARVENIX_GCP_ALIAS_IP_RANGE_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::string>, IPCIDRRange,         "ipCidrRange,omitempty",         SetIPCIDRRange) \
  FIELD(std::optional<std::string>, SubnetworkRangeName, "subnetworkRangeName,omitempty", SetSubnetworkRangeName)

// An optional around a vector tells a list that was never given from one that was given empty. A
// bare vector would lose that difference. Note also that the setter of ProjectID is SetProjectId,
// with a small d.
#define TARVENIX_GCP_NETWORK_INTERFACE_FIELDS(FIELD)                                                      \
  FIELD(std::optional<std::vector<AccessConfig>>, AccessConfigs, "accessConfigs,omitempty", SetAccessConfigs) \
  FIELD(std::optional<std::vector<AliasIPRange>>, AliasIPRanges, "aliasIpRanges,omitempty", SetAliasIPRanges) \
  FIELD(std::optional<std::string>,               Network,       "network,omitempty",       SetNetwork)       \
  FIELD(std::optional<std::string>,               ProjectID,     "projectId,omitempty",     SetProjectId)

// BackendServiceConfig and Metadata need the gcp:: prefix because their members have the same
// names as the types, and being inside a vector does not lift that rule. Disk, Label and
// NetworkInterface do without it, since their members are named in the plural.
#define TARVENIX_GCP_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                \
  FIELD(std::optional<gcp::BackendServiceConfig>,     BackendServiceConfig, "backendServiceConfig,omitempty", SetBackendServiceConfig) \
  FIELD(std::optional<std::vector<Disk>>,             Disks,                "disks,omitempty",                SetDisks)                \
  FIELD(std::optional<std::vector<Label>>,            Labels,               "labels,omitempty",               SetLabels)               \
  FIELD(std::optional<bool>,                          IPForwarding,         "ipForwarding,omitempty",         SetIPForwarding)         \
  FIELD(std::optional<std::vector<NetworkInterface>>, NetworkInterfaces,    "networkInterfaces,omitempty",    SetNetworkInterfaces)    \
  FIELD(std::optional<std::vector<gcp::Metadata>>,    Metadata,             "metadata,omitempty",             SetMetadata)             \
  FIELD(std::optional<std::string>,                   ServiceAccount,       "serviceAccount,omitempty",       SetServiceAccount)       \
  FIELD(std::optional<std::string>,                   StartupScript,        "startupScript,omitempty",        SetStartupScript)        \
  FIELD(std::optional<std::string>,                   ShutdownScript,       "shutdownScript,omitempty",       SetShutdownScript)       \
  FIELD(std::optional<std::vector<std::string>>,      Tags,                 "tags,omitempty",                 SetTags)

// One region goes with several subnet names. Subnets in two regions therefore take two entries in
// the "subnets" list of Compute, not one entry with both regions.
#define TARVENIX_GCP_SUBNET_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,              Region,      "region,omitempty",      SetRegion) \
  FIELD(std::optional<std::vector<std::string>>, SubnetNames, "subnetNames,omitempty", SetSubnetNames)

// The launch spec's setter is SetLaunchConfiguration.
#define TARVENIX_GCP_COMPUTE_FIELDS(FIELD)                                                                          \
  FIELD(std::optional<std::vector<std::string>>,   AvailabilityZones,   "availabilityZones,omitempty",   SetAvailabilityZones)   \
  FIELD(std::optional<gcp::GPU>,                   GPU,                 "gpu,omitempty",                 SetGPU)                 \
  FIELD(std::optional<gcp::Health>,                Health,              "health,omitempty",              SetHealth)              \
  FIELD(std::optional<gcp::InstanceTypes>,         InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<gcp::LaunchSpecification>,   LaunchSpecification, "launchSpecification,omitempty", SetLaunchConfiguration) \
  FIELD(std::optional<std::vector<Subnet>>,        Subnets,             "subnets,omitempty",             SetSubnets)
// clang-format on

struct GPU : jsonutil::ModelRecord {
  // The list is passed by name, without arguments, so that the record macro can expand it with a
  // row macro of its own. The quoted name is given separately from the C++ name, so a renamed
  // struct needs both changed.
  TARVENIX_MODEL_RECORD(GPU, "gcp.GPU", TARVENIX_GCP_GPU_FIELDS)
};
// Sits under "health" in Compute. A healing flag of true and a grace period of 300 are the keys
// {"autoHealing": true, "gracePeriod": 300}.
struct Health : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Health, "gcp.Health", TARVENIX_GCP_HEALTH_FIELDS)
};
// Unlike its neighbours this has no ModelRecord base, and its rows have three columns because
// there are no setters: callers assign the members directly. With VCPU 2 and MemoryGiB unset it
// goes out as {"vCPU": 2}. It has to stand before InstanceTypes, whose list names it.
struct CustomInstance {
  TARVENIX_PLAIN_RECORD_NAMED(CustomInstance, "gcp.CustomInstance", TARVENIX_GCP_CUSTOM_INSTANCE_FIELDS)
};
// The custom shapes nest inside this record: one shape of 4 CPUs and 16 GiB is {"custom":
// [{"vCPU": 4, "memoryGiB": 16}]}.
struct InstanceTypes : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypes, "gcp.InstanceTypes", TARVENIX_GCP_INSTANCE_TYPES_FIELDS)
};
// Defined ahead of BackendService, which holds it by value in an optional; std::optional needs the
// complete type. This is why the structs of this header run from the innermost record outwards.
struct NamedPorts : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NamedPorts, "gcp.NamedPorts", TARVENIX_GCP_NAMED_PORTS_FIELDS)
};
struct BackendService : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BackendService, "gcp.BackendService", TARVENIX_GCP_BACKEND_SERVICE_FIELDS)
};
// Has to follow BackendService and come before LaunchSpecification, which holds it by value.
struct BackendServiceConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BackendServiceConfig, "gcp.BackendServiceConfig", TARVENIX_GCP_BACKEND_SERVICE_CONFIG_FIELDS)
};
// Has to be complete before Disk, which holds it by value.
struct InitializeParams : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InitializeParams, "gcp.InitializeParams", TARVENIX_GCP_INITIALIZE_PARAMS_FIELDS)
};
struct Disk : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Disk, "gcp.Disk", TARVENIX_GCP_DISK_FIELDS)
};
// Has the same keys as Metadata but is a type of its own, so the compiler keeps a list of labels
// from being passed where metadata is expected.
struct Label : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Label, "gcp.Label", TARVENIX_GCP_KEY_VALUE_FIELDS)
};
struct Metadata : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Metadata, "gcp.Metadata", TARVENIX_GCP_KEY_VALUE_FIELDS)
};
struct AccessConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AccessConfig, "gcp.AccessConfig", TARVENIX_GCP_ACCESS_CONFIG_FIELDS)
};
struct AliasIPRange : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AliasIPRange, "gcp.AliasIPRange", TARVENIX_GCP_ALIAS_IP_RANGE_FIELDS)
};
// Follows AccessConfig and AliasIPRange because its rows name both. A macro's text is looked up
// where it is expanded, so what counts is the place of this struct and not that of its list.
struct NetworkInterface : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NetworkInterface, "gcp.NetworkInterface", TARVENIX_GCP_NETWORK_INTERFACE_FIELDS)
};
// Compute holds this under "launchSpecification", while the setter there has a different name.
// Disks, labels, network interfaces and metadata are lists held by value, so copying the record
// copies them too.
struct LaunchSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LaunchSpecification, "gcp.LaunchSpecification", TARVENIX_GCP_LAUNCH_SPECIFICATION_FIELDS)
};
struct Subnet : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Subnet, "gcp.Subnet", TARVENIX_GCP_SUBNET_FIELDS)
};
// Closes the section because it holds the records above by value, directly or in a list. A new
// part of Compute has to be defined before this point.
struct Compute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Compute, "gcp.Compute", TARVENIX_GCP_COMPUTE_FIELDS)
};

// ---- Scaling, scheduling, strategy ---------------------------------------------

// clang-format off
#define TARVENIX_GCP_ACTION_FIELDS(FIELD)                                      \
  FIELD(std::optional<int64_t>,     Adjustment, "adjustment,omitempty", SetAdjustment) \
  FIELD(std::optional<std::string>, Type,       "type,omitempty",       SetType)

// Looks like the key and value list but uses "name" where that one uses "key", so it needs rows of
// its own.
#define TARVENIX_GCP_DIMENSION_FIELDS(FIELD)                        \
  FIELD(std::optional<std::string>, Name,  "name,omitempty",  SetName) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// Threshold is the one fractional number in this header, so 72.5 can be held, whereas the periods
// and the cooldown are whole numbers. The action is a nested record: {"action": {"adjustment": 2},
// "threshold": 72.5}.
#define TARVENIX_GCP_SCALING_POLICY_FIELDS(FIELD)                                                        \
  FIELD(std::optional<gcp::Action>,            Action,            "action,omitempty",            SetAction)            \
  FIELD(std::optional<int64_t>,                Cooldown,          "cooldown,omitempty",          SetCooldown)          \
  FIELD(std::optional<std::vector<Dimension>>, Dimensions,        "dimensions,omitempty",        SetDimensions)        \
  FIELD(std::optional<int64_t>,                EvaluationPeriods, "evaluationPeriods,omitempty", SetEvaluationPeriods) \
  FIELD(std::optional<std::string>,            MetricName,        "metricName,omitempty",        SetMetricName)        \
  FIELD(std::optional<std::string>,            Namespace,         "namespace,omitempty",         SetNamespace)         \
  FIELD(std::optional<std::string>,            Operator,          "operator,omitempty",          SetOperator)          \
  FIELD(std::optional<int64_t>,                Period,            "period,omitempty",            SetPeriod)            \
  FIELD(std::optional<std::string>,            PolicyName,        "policyName,omitempty",        SetPolicyName)        \
  FIELD(std::optional<std::string>,            Source,            "source,omitempty",            SetSource)            \
  FIELD(std::optional<std::string>,            Statistic,         "statistic,omitempty",         SetStatistic)         \
  FIELD(std::optional<double>,                 Threshold,         "threshold,omitempty",         SetThreshold)         \
  FIELD(std::optional<std::string>,            Unit,              "unit,omitempty",              SetUnit)

// Both directions use the same policy type, and a policy has no member that tells which list it
// belongs to. The list alone carries the direction, so moving a policy from Up to Down changes its
// meaning.
#define TARVENIX_GCP_SCALING_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Up,   "up,omitempty",   SetUp)   \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Down, "down,omitempty", SetDown)

// The task's Type is "taskType" on the wire.
#define TARVENIX_GCP_TASK_FIELDS(FIELD)                                                     \
  FIELD(std::optional<bool>,        IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<std::string>, Type,           "taskType,omitempty",       SetType)           \
  FIELD(std::optional<std::string>, CronExpression, "cronExpression,omitempty", SetCronExpression) \
  FIELD(std::optional<int64_t>,     TargetCapacity, "targetCapacity,omitempty", SetTargetCapacity) \
  FIELD(std::optional<int64_t>,     MinCapacity,    "minCapacity,omitempty",    SetMinCapacity)    \
  FIELD(std::optional<int64_t>,     MaxCapacity,    "maxCapacity,omitempty",    SetMaxCapacity)

// Another wrapper around one list: the group's tasks are found under "scheduling", then "tasks".
#define TARVENIX_GCP_SCHEDULING_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<Task>>, Tasks, "tasks,omitempty", SetTasks)

// FallbackToOnDemand is "fallbackToOd" on the wire.
#define TARVENIX_GCP_STRATEGY_FIELDS(FIELD)                                                                 \
  FIELD(std::optional<int64_t>, DrainingTimeout,       "drainingTimeout,omitempty",       SetDrainingTimeout)       \
  FIELD(std::optional<bool>,    FallbackToOnDemand,    "fallbackToOd,omitempty",          SetFallbackToOnDemand)    \
  FIELD(std::optional<int64_t>, PreemptiblePercentage, "preemptiblePercentage,omitempty", SetPreemptiblePercentage) \
  FIELD(std::optional<int64_t>, OnDemandCount,         "onDemandCount,omitempty",         SetOnDemandCount)
// clang-format on

struct Action : jsonutil::ModelRecord {
  // Adjustment is signed, so the type can hold a negative step as well as a positive one.
  TARVENIX_MODEL_RECORD(Action, "gcp.Action", TARVENIX_GCP_ACTION_FIELDS)
};
struct Dimension : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Dimension, "gcp.Dimension", TARVENIX_GCP_DIMENSION_FIELDS)
};
// Needs Action complete, as it holds one by value, and Dimension declared, as it holds a list of
// them.
struct ScalingPolicy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ScalingPolicy, "gcp.ScalingPolicy", TARVENIX_GCP_SCALING_POLICY_FIELDS)
};
struct Scaling : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Scaling, "gcp.Scaling", TARVENIX_GCP_SCALING_FIELDS)
};
// The capacities are flat keys, "targetCapacity", "minCapacity" and "maxCapacity", and not the
// nested Capacity record with "target", "minimum" and "maximum". As each is optional, a capacity
// left unset can be told from one set to 0.
struct Task : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Task, "gcp.Task", TARVENIX_GCP_TASK_FIELDS)
};
struct Scheduling : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Scheduling, "gcp.Scheduling", TARVENIX_GCP_SCHEDULING_FIELDS)
};
// The group holds this under "strategy". The import group has a PreemptiblePercentage too, but at
// its top level, so the two are set in different places.
struct Strategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Strategy, "gcp.Strategy", TARVENIX_GCP_STRATEGY_FIELDS)
};

// ---- Integrations --------------------------------------------------------------

// clang-format off
#define TARVENIX_GCP_AUTO_SCALE_HEADROOM_FIELDS(FIELD)                                 \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)

// One number in a record of its own, which gives {"down": {"evaluationPeriods": 5}} inside the
// autoscale settings. The "down" key of Scaling is something else: a list of policies.
#define TARVENIX_GCP_AUTO_SCALE_DOWN_FIELDS(FIELD) \
  FIELD(std::optional<int64_t>, EvaluationPeriods, "evaluationPeriods,omitempty", SetEvaluationPeriods)

// AutoScaleGKE derives from the record made here, so a row added to this list shows up in the GKE
// settings as well.
#define TARVENIX_GCP_AUTO_SCALE_FIELDS(FIELD)                                                     \
  FIELD(std::optional<bool>,                   IsEnabled,    "isEnabled,omitempty",    SetIsEnabled)    \
  FIELD(std::optional<bool>,                   IsAutoConfig, "isAutoConfig,omitempty", SetIsAutoConfig) \
  FIELD(std::optional<int64_t>,                Cooldown,     "cooldown,omitempty",     SetCooldown)     \
  FIELD(std::optional<gcp::AutoScaleHeadroom>, Headroom,     "headroom,omitempty",     SetHeadroom)     \
  FIELD(std::optional<gcp::AutoScaleDown>,     Down,         "down,omitempty",         SetDown)

// Holds only what GKE adds; the common settings come from the base and must not be repeated here.
#define TARVENIX_GCP_AUTO_SCALE_GKE_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<AutoScaleLabel>>, Labels, "labels,omitempty", SetLabels)

// ClusterZoneName is only read: it has no setter.
#define TARVENIX_GCP_GKE_INTEGRATION_FIELDS(FIELD)                                                  \
  FIELD(std::optional<std::string>,       ClusterID,       "clusterIdentifier,omitempty", SetClusterID)      \
  FIELD(std::optional<std::string>,       ClusterZoneName, "clusterZoneName,omitempty",   TARVENIX_NO_SETTER) \
  FIELD(std::optional<bool>,              AutoUpdate,      "autoUpdate,omitempty",        SetAutoUpdate)     \
  FIELD(std::optional<gcp::AutoScaleGKE>, AutoScale,       "autoScale,omitempty",         SetAutoScale)      \
  FIELD(std::optional<std::string>,       Location,        "location,omitempty",          SetLocation)

// Host and port are separate keys, as in {"masterHost": "manager", "masterPort": 2377}, so the
// port does not belong in the host text.
#define TARVENIX_GCP_DOCKER_SWARM_INTEGRATION_FIELDS(FIELD)                            \
  FIELD(std::optional<std::string>, MasterHost, "masterHost,omitempty", SetMasterHost) \
  FIELD(std::optional<int64_t>,     MasterPort, "masterPort,omitempty", SetMasterPort)

// Each integration is optional by itself, and the rows do not make one exclude the other. The
// group files this record under "thirdPartiesIntegration", not "integration".
#define TARVENIX_GCP_INTEGRATION_FIELDS(FIELD)                                                        \
  FIELD(std::optional<gcp::GKEIntegration>,         GKE,         "gke,omitempty",         SetGKE)         \
  FIELD(std::optional<gcp::DockerSwarmIntegration>, DockerSwarm, "dockerSwarm,omitempty", SetDockerSwarm)
// clang-format on

struct AutoScaleHeadroom : jsonutil::ModelRecord {
  // The amounts per unit and the number of units stay separate: CPUPerUnit 500 with NumOfUnits 3
  // is held as those two numbers, not as a total of 1500.
  TARVENIX_MODEL_RECORD(AutoScaleHeadroom, "gcp.AutoScaleHeadroom", TARVENIX_GCP_AUTO_SCALE_HEADROOM_FIELDS)
};
struct AutoScaleDown : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaleDown, "gcp.AutoScaleDown", TARVENIX_GCP_AUTO_SCALE_DOWN_FIELDS)
};
// Shares the rows of Label but is a separate type with its own record name.
struct AutoScaleLabel : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaleLabel, "gcp.AutoScaleLabel", TARVENIX_GCP_KEY_VALUE_FIELDS)
};
// Has to be complete before AutoScaleGKE, which uses it as its base class, and after the headroom
// and down records it holds by value.
struct AutoScale : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScale, "gcp.AutoScale", TARVENIX_GCP_AUTO_SCALE_FIELDS)
};
// The common autoscale settings inline, plus the labels.
struct AutoScaleGKE : AutoScale {
  // The base is named twice, in the struct head and in this macro, and the two must stay the same.
  // Labels appear beside the common keys and not a level below: {"isEnabled": true, "cooldown":
  // 300, "labels": [{"key": "a", "value": "b"}]}.
  TARVENIX_MODEL_RECORD_EMBED(AutoScaleGKE, "gcp.AutoScaleGKE", AutoScale, TARVENIX_GCP_AUTO_SCALE_GKE_FIELDS)
};
// ClusterID is "clusterIdentifier" in the JSON. AutoScale has the type AutoScaleGKE, not the plain
// AutoScale, so that it has room for the labels. AutoUpdate is a flag of its own, apart from the
// IsEnabled inside the autoscale settings.
struct GKEIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(GKEIntegration, "gcp.GKEIntegration", TARVENIX_GCP_GKE_INTEGRATION_FIELDS)
};
struct DockerSwarmIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(DockerSwarmIntegration, "gcp.DockerSwarmIntegration", TARVENIX_GCP_DOCKER_SWARM_INTEGRATION_FIELDS)
};
// Comes after both integrations because it holds each by value in an optional.
struct Integration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Integration, "gcp.Integration", TARVENIX_GCP_INTEGRATION_FIELDS)
};

// ---- The group and the import group --------------------------------------------

// clang-format off
#define TARVENIX_GCP_CAPACITY_FIELDS(FIELD)                                   \
  FIELD(std::optional<int64_t>, Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>, Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>, Target,  "target,omitempty",  SetTarget)

// CreatedAt and UpdatedAt are set by the service only: kept as the RFC 3339
// text it sent (checked when an answer is read).
#define TARVENIX_GCP_GROUP_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<std::string>,      ID,          "id,omitempty",                      SetId)           \
  FIELD(std::optional<std::string>,      Name,        "name,omitempty",                    SetName)         \
  FIELD(std::optional<std::string>,      Description, "description,omitempty",             SetDescription)  \
  FIELD(std::optional<std::string>,      NodeImage,   "nodeImage,omitempty",               SetNodeImage)    \
  FIELD(std::optional<gcp::Capacity>,    Capacity,    "capacity,omitempty",                SetCapacity)     \
  FIELD(std::optional<gcp::Compute>,     Compute,     "compute,omitempty",                 SetCompute)      \
  FIELD(std::optional<gcp::Scaling>,     Scaling,     "scaling,omitempty",                 SetScaling)      \
  FIELD(std::optional<gcp::Scheduling>,  Scheduling,  "scheduling,omitempty",              SetScheduling)   \
  FIELD(std::optional<gcp::Strategy>,    Strategy,    "strategy,omitempty",                SetStrategy)     \
  FIELD(std::optional<gcp::Integration>, Integration, "thirdPartiesIntegration,omitempty", SetIntegration)  \
  FIELD(std::optional<std::string>,      CreatedAt,   "createdAt,omitempty",               TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,      UpdatedAt,   "updatedAt,omitempty",               TARVENIX_NO_SETTER)

// This list has no rows: CapacityGKE adds no member to Capacity, but the embedding macro still
// takes a list. A key for the import alone would go here, while a row added to the Capacity list
// reaches both records.
#define TARVENIX_GCP_CAPACITY_GKE_FIELDS(FIELD)

// Repeats two rows of the InstanceTypes list and leaves out the custom shapes. The lists are
// independent, so a change to "ondemand" or "preemptible" has to be made in both.
#define TARVENIX_GCP_INSTANCE_TYPES_GKE_FIELDS(FIELD)                                                  \
  FIELD(std::optional<std::string>,              OnDemand,    "ondemand,omitempty",    SetOnDemand)    \
  FIELD(std::optional<std::vector<std::string>>, Preemptible, "preemptible,omitempty", SetPreemptible)

// The import group is flatter than Group. Instance types and zones stand at the top level here but
// under "compute" in Group, and the preemptible percentage stands under "strategy" there. So
// "instanceTypes" here matches "compute", "instanceTypes" in a Group. There is no id and there are
// no times.
#define TARVENIX_GCP_IMPORT_GKE_GROUP_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<std::vector<std::string>>, AvailabilityZones,     "availabilityZones,omitempty",     SetAvailabilityZones)     \
  FIELD(std::optional<gcp::CapacityGKE>,         Capacity,              "capacity,omitempty",              SetCapacity)              \
  FIELD(std::optional<std::string>,              Name,                  "name,omitempty",                  SetName)                  \
  FIELD(std::optional<gcp::InstanceTypesGKE>,    InstanceTypes,         "instanceTypes,omitempty",         SetInstanceTypes)         \
  FIELD(std::optional<int64_t>,                  PreemptiblePercentage, "preemptiblePercentage,omitempty", SetPreemptiblePercentage) \
  FIELD(std::optional<std::string>,              NodeImage,             "nodeImage,omitempty",             SetNodeImage)
// clang-format on

struct Capacity : jsonutil::ModelRecord {
  // Three independent numbers: a minimum of 1, a target of 3 and a maximum of 5 are {"minimum": 1,
  // "target": 3, "maximum": 5}. The rows state no order between them.
  TARVENIX_MODEL_RECORD(Capacity, "gcp.Capacity", TARVENIX_GCP_CAPACITY_FIELDS)
};

// One instance group.
struct Group : jsonutil::ModelRecord {
  // Each part is an optional held by value, so a Group owns its whole tree and a copy of it can be
  // changed without touching the first. An unset part is absent, which differs from a part that is
  // present with no members set.
  TARVENIX_MODEL_RECORD(Group, "gcp.Group", TARVENIX_GCP_GROUP_FIELDS)
};

// The import's capacity: the keys of Capacity, written under its own lists.
struct CapacityGKE : Capacity {
  // Capacity is given again as the base to embed and has to match the struct head. Its members
  // stay at the same level: a minimum of 1 and a maximum of 4 are {"minimum": 1, "maximum": 4},
  // with no inner object.
  TARVENIX_MODEL_RECORD_EMBED(CapacityGKE, "gcp.CapacityGKE", Capacity, TARVENIX_GCP_CAPACITY_GKE_FIELDS)
};
// Unlike CapacityGKE this does not derive from its fuller counterpart: InstanceTypes as a base
// would bring the Custom member along.
struct InstanceTypesGKE : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypesGKE, "gcp.InstanceTypesGKE", TARVENIX_GCP_INSTANCE_TYPES_GKE_FIELDS)
};
// The group that the GKE import takes.
struct ImportGKEGroup : jsonutil::ModelRecord {
  // Not related to Group by inheritance, so turning a Group into an import group means copying
  // member by member, and the capacity and instance types have to be rebuilt in their GKE types.
  TARVENIX_MODEL_RECORD(ImportGKEGroup, "gcp.ImportGKEGroup", TARVENIX_GCP_IMPORT_GKE_GROUP_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_GCP_GPU_FIELDS
#undef TARVENIX_GCP_HEALTH_FIELDS
#undef TARVENIX_GCP_CUSTOM_INSTANCE_FIELDS
#undef TARVENIX_GCP_INSTANCE_TYPES_FIELDS
#undef TARVENIX_GCP_NAMED_PORTS_FIELDS
#undef TARVENIX_GCP_BACKEND_SERVICE_FIELDS
#undef TARVENIX_GCP_BACKEND_SERVICE_CONFIG_FIELDS
#undef TARVENIX_GCP_INITIALIZE_PARAMS_FIELDS
#undef TARVENIX_GCP_DISK_FIELDS
#undef TARVENIX_GCP_KEY_VALUE_FIELDS
#undef TARVENIX_GCP_ACCESS_CONFIG_FIELDS
#undef TARVENIX_GCP_ALIAS_IP_RANGE_FIELDS
#undef TARVENIX_GCP_NETWORK_INTERFACE_FIELDS
#undef TARVENIX_GCP_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_GCP_SUBNET_FIELDS
#undef TARVENIX_GCP_COMPUTE_FIELDS
#undef TARVENIX_GCP_ACTION_FIELDS
#undef TARVENIX_GCP_DIMENSION_FIELDS
#undef TARVENIX_GCP_SCALING_POLICY_FIELDS
#undef TARVENIX_GCP_SCALING_FIELDS
#undef TARVENIX_GCP_TASK_FIELDS
#undef TARVENIX_GCP_SCHEDULING_FIELDS
#undef TARVENIX_GCP_STRATEGY_FIELDS
#undef TARVENIX_GCP_AUTO_SCALE_HEADROOM_FIELDS
#undef TARVENIX_GCP_AUTO_SCALE_DOWN_FIELDS
#undef TARVENIX_GCP_AUTO_SCALE_FIELDS
#undef TARVENIX_GCP_AUTO_SCALE_GKE_FIELDS
#undef TARVENIX_GCP_GKE_INTEGRATION_FIELDS
#undef TARVENIX_GCP_DOCKER_SWARM_INTEGRATION_FIELDS
#undef TARVENIX_GCP_INTEGRATION_FIELDS
#undef TARVENIX_GCP_CAPACITY_FIELDS
#undef TARVENIX_GCP_GROUP_FIELDS
#undef TARVENIX_GCP_CAPACITY_GKE_FIELDS
#undef TARVENIX_GCP_INSTANCE_TYPES_GKE_FIELDS
#undef TARVENIX_GCP_IMPORT_GKE_GROUP_FIELDS

}  // namespace tarvenix::apiclient::vandrell::gcp

// The descriptors of a group and the records below it are built once, in
// group.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::vandrell::gcp::Group);
// Pairs with the instantiation of the same type in group.cc, and the two lists have to be kept in
// step. The names are written in full because these lines stand outside the namespace, after the
// types are complete.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::vandrell::gcp::ImportGKEGroup);
