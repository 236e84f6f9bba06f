// A Quarn cluster over a GKE cluster as the API sends and receives it, with the
// records it is made of, and the records of the cluster operations (the
// import of a GKE cluster among them). The key/value records `Metadata` and
// `Label` serve the launch specs (launch_spec.h) too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::quarn::gcp {

// clang-format off
#define TARVENIX_QUARN_GCP_KEY_VALUE_FIELDS(FIELD)                   \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// The cluster record spells the location "masterLocation", while the import call sends its own
// Location as the query value "location"; the two keys are not interchangeable.
#define TARVENIX_QUARN_GCP_GKE_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>, ClusterName,    "clusterName,omitempty",    SetClusterName) \
  FIELD(std::optional<std::string>, MasterLocation, "masterLocation,omitempty", SetMasterLocation)

// Each bound is optional on its own, so a Minimum holding 0 is a set value and differs from a
// Minimum that was never set. Code that tests these fields has to ask whether the optional is
// engaged, not whether the number is zero.
#define TARVENIX_QUARN_GCP_CAPACITY_FIELDS(FIELD)                         \
  FIELD(std::optional<int64_t>, Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>, Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>, Target,  "target,omitempty",  SetTarget)

// The timeout is a bare integer, and neither the member nor its key names a unit, so a caller has
// to know the unit the API expects.
#define TARVENIX_QUARN_GCP_STRATEGY_FIELDS(FIELD) \
  FIELD(std::optional<int64_t>, DrainingTimeout, "drainingTimeout,omitempty", SetDrainingTimeout)

// IsEnabled has three states: unset, false and true. Switching the feature off therefore means
// setting false, not clearing the optional. The windows are held as plain text, one string per
// window.
#define TARVENIX_QUARN_GCP_SHUTDOWN_HOURS_FIELDS(FIELD)                                            \
  FIELD(std::optional<bool>,                     IsEnabled,   "isEnabled,omitempty",   SetIsEnabled) \
  FIELD(std::optional<std::vector<std::string>>, TimeWindows, "timeWindows,omitempty", SetTimeWindows)

// The task's type goes out as "taskType".
#define TARVENIX_QUARN_GCP_TASK_FIELDS(FIELD)                                                                \
  FIELD(std::optional<bool>,        IsEnabled,           "isEnabled,omitempty",           SetIsEnabled)           \
  FIELD(std::optional<std::string>, Type,                "taskType,omitempty",            SetType)                \
  FIELD(std::optional<std::string>, CronExpression,      "cronExpression,omitempty",      SetCronExpression)      \
  FIELD(std::optional<int64_t>,     BatchSizePercentage, "batchSizePercentage,omitempty", SetBatchSizePercentage)

// An engaged but empty Whitelist is a different value from an unset one, because the optional
// wraps the vector.
#define TARVENIX_QUARN_GCP_INSTANCE_TYPES_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<std::string>>, Whitelist, "whitelist,omitempty", SetWhitelist)

// One name covers a whole list of ports: the name "http" with ports 80 and 8080 is a single
// record, not two. The ports are int64_t, so the type itself does not limit them to the 0 to 65535
// of a TCP port.
#define TARVENIX_QUARN_GCP_NAMED_PORTS_FIELDS(FIELD)                              \
  FIELD(std::optional<std::string>,          Name,  "name,omitempty",  SetName) \
  FIELD(std::optional<std::vector<int64_t>>, Ports, "ports,omitempty", SetPorts)

// Type travels as plain "type" here, unlike the Type of a Task, whose key is "taskType". Both keys
// are part of the wire format, so making them uniform would break the exchange with the API.
#define TARVENIX_QUARN_GCP_ACCESS_CONFIG_FIELDS(FIELD)             \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName) \
  FIELD(std::optional<std::string>, Type, "type,omitempty", SetType)

// The key is "ipCidrRange" although the member is IPCIDRRange; the string in the row is what
// travels, so a member can be renamed without touching the wire format as long as the string
// stays.
#define TARVENIX_QUARN_GCP_ALIAS_IP_RANGE_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>, IPCIDRRange,         "ipCidrRange,omitempty",         SetIPCIDRRange) \
  FIELD(std::optional<std::string>, SubnetworkRangeName, "subnetworkRangeName,omitempty", SetSubnetworkRangeName)

// The three sizes are per unit and no total is stored: a MemoryPerUnit of 512 with a NumOfUnits of
// 3 describes 1536 in all. The launch spec's AutoScaleHeadroom has the same four keys but is a
// separate type, so a new key here does not appear there.
#define TARVENIX_QUARN_GCP_AUTO_SCALER_HEADROOM_FIELDS(FIELD)                              \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)    \
  FIELD(std::optional<int64_t>, GPUPerUnit,    "gpuPerUnit,omitempty",    SetGPUPerUnit)

// Member and key differ in case: MaxVCPU is "maxVCpu" and MaxMemoryGiB is "maxMemoryGib". JSON
// keys are case-sensitive, so the strings must keep exactly this spelling.
#define TARVENIX_QUARN_GCP_AUTO_SCALER_RESOURCE_LIMITS_FIELDS(FIELD)                    \
  FIELD(std::optional<int64_t>, MaxVCPU,      "maxVCpu,omitempty",      SetMaxVCPU) \
  FIELD(std::optional<int64_t>, MaxMemoryGiB, "maxMemoryGib,omitempty", SetMaxMemoryGiB)

// MaxScaleDownPercentage is a double, so 12.5 can be stored here, while the integer percentages of
// Task and AutoScaler hold whole numbers only.
#define TARVENIX_QUARN_GCP_AUTO_SCALER_DOWN_FIELDS(FIELD)                                                   \
  FIELD(std::optional<int64_t>, EvaluationPeriods,      "evaluationPeriods,omitempty",      SetEvaluationPeriods) \
  FIELD(std::optional<double>,  MaxScaleDownPercentage, "maxScaleDownPercentage,omitempty", SetMaxScaleDownPercentage)
// clang-format on

// A metadata entry of the nodes.
struct Metadata : jsonutil::ModelRecord {
  // Metadata and Label expand the same row list, so a change to those rows alters both. They
  // remain distinct C++ types under their own record names, and a vector of one cannot be passed
  // where a vector of the other is expected.
  TARVENIX_MODEL_RECORD(Metadata, "gcp.Metadata", TARVENIX_QUARN_GCP_KEY_VALUE_FIELDS)
};

// A node label.
struct Label : jsonutil::ModelRecord {
  // Used by the LaunchSpecification below and by the LaunchSpec of launch_spec.h, so a change here
  // reaches both cluster and launch-spec requests.
  TARVENIX_MODEL_RECORD(Label, "gcp.Label", TARVENIX_QUARN_GCP_KEY_VALUE_FIELDS)
};

// The GKE cluster behind the Quarn cluster.
struct GKE : jsonutil::ModelRecord {
  // The member that holds this record in Cluster is also called GKE, which is why its row there
  // writes the type as gcp::GKE.
  TARVENIX_MODEL_RECORD(GKE, "gcp.GKE", TARVENIX_QUARN_GCP_GKE_FIELDS)
};

// The cluster's node-count limits.
struct Capacity : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Capacity, "gcp.Capacity", TARVENIX_QUARN_GCP_CAPACITY_FIELDS)
};

// Wraps a single value in a record of its own, because the API nests it: the timeout is sent as
// "strategy": {"drainingTimeout": ...}, not as a key of the cluster itself.
struct Strategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Strategy, "gcp.Strategy", TARVENIX_QUARN_GCP_STRATEGY_FIELDS)
};

// Has to be defined before Scheduling, which stores it in a std::optional; that template needs a
// complete type.
struct ShutdownHours : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ShutdownHours, "gcp.ShutdownHours", TARVENIX_QUARN_GCP_SHUTDOWN_HOURS_FIELDS)
};

// One scheduled job of the cluster. Scheduling holds a list of these, each with its own IsEnabled,
// so one task can be switched off while the others stay on.
struct Task : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Task, "gcp.Task", TARVENIX_QUARN_GCP_TASK_FIELDS)
};

// The machine types the nodes may use.
struct InstanceTypes : jsonutil::ModelRecord {
  // Serves two parents: Compute in the ordinary cluster record and ImportQuarnGKECluster in the
  // import request. A row added here shows up in both.
  TARVENIX_MODEL_RECORD(InstanceTypes, "gcp.InstanceTypes", TARVENIX_QUARN_GCP_INSTANCE_TYPES_FIELDS)
};

// Named in the plural because one record groups several ports; BackendService holds exactly one of
// them, or none.
struct NamedPorts : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NamedPorts, "gcp.NamedPorts", TARVENIX_QUARN_GCP_NAMED_PORTS_FIELDS)
};

// An element of a NetworkInterface's AccessConfigs list; it has no key of its own in the cluster
// and is reached only through that list.
struct AccessConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AccessConfig, "gcp.AccessConfig", TARVENIX_QUARN_GCP_ACCESS_CONFIG_FIELDS)
};

// An element of a NetworkInterface's AliasIPRanges list. It pairs an address range in CIDR form
// with the name of a subnetwork range; either may be unset.
struct AliasIPRange : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AliasIPRange, "gcp.AliasIPRange", TARVENIX_QUARN_GCP_ALIAS_IP_RANGE_FIELDS)
};

// The autoscaler's fixed headroom (the launch spec's is AutoScaleHeadroom).
struct AutoScalerHeadroom : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerHeadroom, "gcp.AutoScalerHeadroom", TARVENIX_QUARN_GCP_AUTO_SCALER_HEADROOM_FIELDS)
};

// The upper limits the autoscaler carries under "resourceLimits". They are separate from Capacity,
// which counts nodes; these count vCPUs and GiB of memory, so a cluster can carry both.
struct AutoScalerResourceLimits : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerResourceLimits, "gcp.AutoScalerResourceLimits",
                        TARVENIX_QUARN_GCP_AUTO_SCALER_RESOURCE_LIMITS_FIELDS)
};

// The scale-down settings, sent under the autoscaler's "down" key. Each of the two values can be
// set without the other.
struct AutoScalerDown : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScalerDown, "gcp.AutoScalerDown", TARVENIX_QUARN_GCP_AUTO_SCALER_DOWN_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_GCP_SCHEDULING_FIELDS(FIELD)                                                   \
  FIELD(std::optional<gcp::ShutdownHours>,     ShutdownHours, "shutdownHours,omitempty", SetShutdownHours) \
  FIELD(std::optional<std::vector<Task>>,      Tasks,         "tasks,omitempty",         SetTasks)

// Metadata is written gcp::Metadata because the member has the same name as its type: an
// unqualified use would change meaning inside the class once the member is declared, which C++
// does not allow. Label needs no prefix, as its member is called Labels. Tags are plain strings,
// not key/value records like the labels.
#define TARVENIX_QUARN_GCP_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::vector<Label>>,       Labels,             "labels,omitempty",             SetLabels)             \
  FIELD(std::optional<bool>,                     IPForwarding,       "ipForwarding,omitempty",       SetIPForwarding)       \
  FIELD(std::optional<std::vector<gcp::Metadata>>, Metadata,         "metadata,omitempty",           SetMetadata)           \
  FIELD(std::optional<int64_t>,                  RootVolumeSizeInGB, "rootVolumeSizeInGb,omitempty", SetRootVolumeSizeInGB) \
  FIELD(std::optional<std::string>,              ServiceAccount,     "serviceAccount,omitempty",     SetServiceAccount)     \
  FIELD(std::optional<std::string>,              SourceImage,        "sourceImage,omitempty",        SetSourceImage)        \
  FIELD(std::optional<std::vector<std::string>>, Tags,               "tags,omitempty",               SetTags)

// One record of named ports per backend service, not a list.
#define TARVENIX_QUARN_GCP_BACKEND_SERVICE_FIELDS(FIELD)                                                 \
  FIELD(std::optional<std::string>,     BackendServiceName, "backendServiceName,omitempty", SetBackendServiceName) \
  FIELD(std::optional<std::string>,     LocationType,       "locationType,omitempty",       SetLocationType)       \
  FIELD(std::optional<std::string>,     Scheme,             "scheme,omitempty",             SetScheme)             \
  FIELD(std::optional<gcp::NamedPorts>, NamedPorts,         "namedPorts,omitempty",         SetNamedPorts)

// Both lists hold records defined above, while Network and ProjectID are plain strings. The setter
// is SetProjectId although the member is ProjectID; the setter's name is a separate column of the
// row and does not follow the member.
#define TARVENIX_QUARN_GCP_NETWORK_INTERFACE_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::vector<AccessConfig>>, AccessConfigs, "accessConfigs,omitempty", SetAccessConfigs) \
  FIELD(std::optional<std::vector<AliasIPRange>>, AliasIPRanges, "aliasIpRanges,omitempty", SetAliasIPRanges) \
  FIELD(std::optional<std::string>,               Network,       "network,omitempty",       SetNetwork)       \
  FIELD(std::optional<std::string>,               ProjectID,     "projectId,omitempty",     SetProjectId)

// Headroom can be given in two forms here: AutoHeadroomPercentage as a whole number and Headroom
// as a record of fixed units. They are independent optionals, so the record itself can hold both
// at once. The nested types need no gcp:: prefix because their names, such as AutoScalerHeadroom,
// differ from the member names.
#define TARVENIX_QUARN_GCP_AUTO_SCALER_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<bool>,                          IsEnabled,              "isEnabled,omitempty",              SetIsEnabled)              \
  FIELD(std::optional<bool>,                          IsAutoConfig,           "isAutoConfig,omitempty",           SetIsAutoConfig)           \
  FIELD(std::optional<int64_t>,                       Cooldown,               "cooldown,omitempty",               SetCooldown)               \
  FIELD(std::optional<int64_t>,                       AutoHeadroomPercentage, "autoHeadroomPercentage,omitempty", SetAutoHeadroomPercentage) \
  FIELD(std::optional<AutoScalerHeadroom>,            Headroom,               "headroom,omitempty",               SetHeadroom)               \
  FIELD(std::optional<AutoScalerResourceLimits>,      ResourceLimits,         "resourceLimits,omitempty",         SetResourceLimits)         \
  FIELD(std::optional<AutoScalerDown>,                Down,                   "down,omitempty",                   SetDown)
// clang-format on

struct Scheduling : jsonutil::ModelRecord {
  // ShutdownHours is a single optional record and Tasks an optional list. The first is qualified
  // with gcp:: because its member repeats the type's name; Tasks differs from Task and needs no
  // prefix.
  TARVENIX_MODEL_RECORD(Scheduling, "gcp.Scheduling", TARVENIX_QUARN_GCP_SCHEDULING_FIELDS)
};

// The template of the nodes.
struct LaunchSpecification : jsonutil::ModelRecord {
  // Not to be confused with LaunchSpec in launch_spec.h. This one is nested in a cluster's Compute
  // and has no id; LaunchSpec is a record with its own id and operations. They share the keys
  // "labels", "metadata" and "sourceImage", but rows are not shared, so a new common key has to be
  // added in both places.
  TARVENIX_MODEL_RECORD(LaunchSpecification, "gcp.LaunchSpecification",
                        TARVENIX_QUARN_GCP_LAUNCH_SPECIFICATION_FIELDS)
};

// Used in two ways: Compute wraps the list of these in an optional, and the import request holds a
// bare vector. Only in Compute can an unset list be told from an empty one.
struct BackendService : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BackendService, "gcp.BackendService", TARVENIX_QUARN_GCP_BACKEND_SERVICE_FIELDS)
};

// Compute holds a list of these, so a cluster can describe several interfaces, each with its own
// network and project.
struct NetworkInterface : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NetworkInterface, "gcp.NetworkInterface", TARVENIX_QUARN_GCP_NETWORK_INTERFACE_FIELDS)
};

// The cluster-wide autoscaler settings. The AutoScale of launch_spec.h is a different type, which
// carries only a list of headrooms; one letter separates the two names.
struct AutoScaler : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaler, "gcp.AutoScaler", TARVENIX_QUARN_GCP_AUTO_SCALER_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_GCP_COMPUTE_FIELDS(FIELD)                                                                    \
  FIELD(std::optional<std::vector<std::string>>,      AvailabilityZones,   "availabilityZones,omitempty",   SetAvailabilityZones)   \
  FIELD(std::optional<gcp::InstanceTypes>,            InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<gcp::LaunchSpecification>,      LaunchSpecification, "launchSpecification,omitempty", SetLaunchSpecification) \
  FIELD(std::optional<std::vector<BackendService>>,   BackendServices,     "backendServices,omitempty",     SetBackendServices)     \
  FIELD(std::optional<std::vector<NetworkInterface>>, NetworkInterfaces,   "networkInterfaces,omitempty",   SetNetworkInterfaces)   \
  FIELD(std::optional<std::string>,                   SubnetName,          "subnetName,omitempty",          SetSubnetName)
// clang-format on

struct Compute : jsonutil::ModelRecord {
  // Groups what describes the machines: zones, machine types, node template, backend services and
  // interfaces. The types it nests must be defined above this point, since the optional members
  // need them complete.
  TARVENIX_MODEL_RECORD(Compute, "gcp.Compute", TARVENIX_QUARN_GCP_COMPUTE_FIELDS)
};

// clang-format off
// CreatedAt and UpdatedAt are set by the service only: RFC 3339 text,
// checked when an answer is read.
#define TARVENIX_QUARN_GCP_CLUSTER_FIELDS(FIELD)                                                                 \
  FIELD(std::optional<std::string>,     ID,                  "id,omitempty",                  SetId)                  \
  FIELD(std::optional<std::string>,     ControllerClusterID, "controllerClusterId,omitempty", SetControllerClusterId) \
  FIELD(std::optional<std::string>,     Name,                "name,omitempty",                SetName)                \
  FIELD(std::optional<gcp::Scheduling>, Scheduling,          "scheduling,omitempty",          SetScheduling)          \
  FIELD(std::optional<gcp::AutoScaler>, AutoScaler,          "autoScaler,omitempty",          SetAutoScaler)          \
  FIELD(std::optional<gcp::Capacity>,   Capacity,            "capacity,omitempty",            SetCapacity)            \
  FIELD(std::optional<gcp::Compute>,    Compute,             "compute,omitempty",             SetCompute)             \
  FIELD(std::optional<gcp::Strategy>,   Strategy,            "strategy,omitempty",            SetStrategy)            \
  FIELD(std::optional<gcp::GKE>,        GKE,                 "gke,omitempty",                 SetGKE)                 \
  FIELD(std::optional<std::string>,     CreatedAt,           "createdAt,omitempty",           TARVENIX_NO_SETTER)     \
  FIELD(std::optional<std::string>,     UpdatedAt,           "updatedAt,omitempty",           TARVENIX_NO_SETTER)
// clang-format on

// One Quarn cluster on GKE.
struct Cluster : jsonutil::ModelRecord {
  // CreatedAt and UpdatedAt have no setter, so code that builds a request through the setters
  // leaves them unset. CheckTimes in service.cc examines them on answers, apart from the answer to
  // a create. The nested types are qualified with gcp:: wherever a member repeats its type's name,
  // and a new row of that kind needs the same prefix.
  TARVENIX_MODEL_RECORD(Cluster, "gcp.Cluster", TARVENIX_QUARN_GCP_CLUSTER_FIELDS)
};

// ---- operation records --------------------------------------------------------------

// clang-format off
// The cluster part of an import request: plain, keys in this order, never
// null; its two lists stay empty.
#define TARVENIX_QUARN_GCP_IMPORT_CLUSTER_FIELDS(FIELD)                                   \
  FIELD(std::optional<gcp::InstanceTypes>, InstanceTypes,   "instanceTypes,omitempty")   \
  FIELD(std::vector<BackendService>,       BackendServices, "backendServices,omitempty")

// An empty row list gives a record without fields; ListClustersInput and DeleteClusterOutput use
// it. launch_spec.h includes this header and defines a macro of the same name, so the #undef at
// the end matters: if both stayed defined and their bodies came to differ, the redefinition would
// be an error.
#define TARVENIX_QUARN_GCP_NO_FIELDS(FIELD)
// Shared by the read and delete inputs. "clusterId" is also the name that service.cc gives to the
// cluster collection for its ids.
#define TARVENIX_QUARN_GCP_CLUSTER_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ClusterID, "clusterId,omitempty")
// Wraps the cluster one level down, as {"cluster": {...}}. Create, read, update and import all
// build on this row, so changing its key or type touches every one of those records.
#define TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS(FIELD) \
  FIELD(std::optional<gcp::Cluster>, Cluster, "cluster,omitempty")
// A bare vector, unlike the optional lists of the model records, so a caller can loop over it at
// once and sees an account without clusters as an empty list.
#define TARVENIX_QUARN_GCP_LIST_CLUSTERS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<gcp::Cluster>, Clusters, "clusters,omitempty")
// clang-format on

struct ImportQuarnGKECluster {
  // A plain record: it does not derive from ModelRecord and its rows have no setter column, so the
  // members are assigned directly.
  TARVENIX_PLAIN_RECORD_NAMED(ImportQuarnGKECluster, "gcp.ImportQuarnGKECluster",
                              TARVENIX_QUARN_GCP_IMPORT_CLUSTER_FIELDS)
  std::vector<std::string> forceSendFields;
  // The two lists are declared outside the row list, so the record macro is given no JSON key for
  // them. Moving them into the rows would make them part of the record's JSON shape.
  std::vector<std::string> nullFields;
};

// clang-format off
#define TARVENIX_QUARN_GCP_IMPORT_CLUSTER_INPUT_FIELDS(FIELD)                            \
  FIELD(std::optional<std::string>,                ClusterName,        "clusterName,omitempty")        \
  FIELD(std::optional<std::string>,                Location,           "location,omitempty")           \
  FIELD(std::optional<std::string>,                NodePoolName,       "nodePoolName,omitempty")       \
  FIELD(std::optional<std::string>,                IncludeLaunchSpecs, "includeLaunchSpecs,omitempty") \
  FIELD(std::optional<gcp::ImportQuarnGKECluster>, Cluster,            "cluster,omitempty")
// clang-format on

// Records of several operations share one shape; each keeps its own name.
#define TARVENIX_QUARN_GCP_OPERATION_RECORD(Record, ROWS)     \
  struct Record {                                             \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "gcp." #Record, ROWS) \
  }

// The macro builds the record name by joining literals: "gcp." and the stringized argument give
// "gcp.ListClustersInput". The semicolon after the call ends the struct definition, so it has to
// stay. ListClusters ignores this argument altogether.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ListClustersInput, TARVENIX_QUARN_GCP_NO_FIELDS);
// ListClusters names the Clusters member by pointer when it wraps the decoded list, so renaming
// the member means changing service.cc too.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ListClustersOutput, TARVENIX_QUARN_GCP_LIST_CLUSTERS_OUTPUT_FIELDS);
// CreateCluster passes this whole record on, not just the cluster in it, so the "cluster" wrapper
// in the request comes from this record's shape.
TARVENIX_QUARN_GCP_OPERATION_RECORD(CreateClusterInput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);
// The times in this cluster have not been checked, so code that parses CreatedAt or UpdatedAt from
// a create answer must be ready for malformed text.
TARVENIX_QUARN_GCP_OPERATION_RECORD(CreateClusterOutput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);
// The id is optional and is handed to the collection as it is, set or not; ReadCluster does not
// test it first.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ReadClusterInput, TARVENIX_QUARN_GCP_CLUSTER_ID_FIELDS);
// Cluster stays an optional, so test it before use even when the call itself succeeded.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ReadClusterOutput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);
// There is no separate id field: the id of the cluster to update is the ID inside Cluster, so a
// caller has to fill it in along with the changes.
TARVENIX_QUARN_GCP_OPERATION_RECORD(UpdateClusterInput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);
// Same shape as the input, but a separate type, so a request cannot be returned as an answer by
// mistake.
TARVENIX_QUARN_GCP_OPERATION_RECORD(UpdateClusterOutput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);
// Identical in shape to ReadClusterInput, yet the distinct type keeps a read input from being
// passed to DeleteCluster.
TARVENIX_QUARN_GCP_OPERATION_RECORD(DeleteClusterInput, TARVENIX_QUARN_GCP_CLUSTER_ID_FIELDS);
// Carries nothing, because success is told by the Result around it; DeleteCluster returns an empty
// one once the deletion went through.
TARVENIX_QUARN_GCP_OPERATION_RECORD(DeleteClusterOutput, TARVENIX_QUARN_GCP_NO_FIELDS);
// Location and ClusterName go out as query values; NodePoolName and
// IncludeLaunchSpecs never go out.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ImportQuarnGKEClusterInput, TARVENIX_QUARN_GCP_IMPORT_CLUSTER_INPUT_FIELDS);
// Also the shape of an import answer's item: {"cluster": proposal}.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ImportQuarnGKEClusterOutput, TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_GCP_KEY_VALUE_FIELDS
#undef TARVENIX_QUARN_GCP_GKE_FIELDS
#undef TARVENIX_QUARN_GCP_CAPACITY_FIELDS
#undef TARVENIX_QUARN_GCP_STRATEGY_FIELDS
#undef TARVENIX_QUARN_GCP_SHUTDOWN_HOURS_FIELDS
#undef TARVENIX_QUARN_GCP_TASK_FIELDS
#undef TARVENIX_QUARN_GCP_INSTANCE_TYPES_FIELDS
#undef TARVENIX_QUARN_GCP_NAMED_PORTS_FIELDS
#undef TARVENIX_QUARN_GCP_ACCESS_CONFIG_FIELDS
#undef TARVENIX_QUARN_GCP_ALIAS_IP_RANGE_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALER_HEADROOM_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALER_RESOURCE_LIMITS_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALER_DOWN_FIELDS
#undef TARVENIX_QUARN_GCP_SCHEDULING_FIELDS
#undef TARVENIX_QUARN_GCP_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_QUARN_GCP_BACKEND_SERVICE_FIELDS
#undef TARVENIX_QUARN_GCP_NETWORK_INTERFACE_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALER_FIELDS
#undef TARVENIX_QUARN_GCP_COMPUTE_FIELDS
#undef TARVENIX_QUARN_GCP_CLUSTER_FIELDS
#undef TARVENIX_QUARN_GCP_IMPORT_CLUSTER_FIELDS
#undef TARVENIX_QUARN_GCP_CLUSTER_ID_FIELDS
#undef TARVENIX_QUARN_GCP_CLUSTER_BODY_FIELDS
#undef TARVENIX_QUARN_GCP_LIST_CLUSTERS_OUTPUT_FIELDS
#undef TARVENIX_QUARN_GCP_IMPORT_CLUSTER_INPUT_FIELDS
#undef TARVENIX_QUARN_GCP_NO_FIELDS
#undef TARVENIX_QUARN_GCP_OPERATION_RECORD

}  // namespace tarvenix::apiclient::quarn::gcp

// Built once, in quarn.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::gcp::Cluster);
