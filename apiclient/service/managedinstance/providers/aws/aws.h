// A managed instance on AWS (one EC2 instance kept by the service) as the API
// sends and receives it, the records of the service's operations, and the
// service that lists, creates, reads, updates and deletes managed instances
// on "/aws/ec2/managedInstance".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/service/managedinstance/providers/aws/tag.h"
#include "apiclient/service/vandrell/providers/aws/product.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"
#include "common/result.h"

namespace tarvenix::apiclient::managedinstance::aws {

// The AWS product descriptions ("Linux/UNIX", ...): the same table as the
// groups'. No record uses it; the compute record's product is free text.
using vandrell::aws::Product;
using vandrell::aws::ProductName;
using vandrell::aws::ProductValue;
using vandrell::aws::String;

// clang-format off
#define TARVENIX_MANAGED_INSTANCE_REVERT_TO_SPOT_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, PerformAt, "performAt,omitempty", SetPerformAt)

// The key of FallbackToOnDemand is "fallbackToOd".
#define TARVENIX_MANAGED_INSTANCE_STRATEGY_FIELDS(FIELD)                                                                     \
  FIELD(std::optional<std::string>,              LifeCycle,                "lifeCycle,omitempty",                SetLifeCycle)                \
  FIELD(std::optional<std::string>,              Orientation,              "orientation,omitempty",              SetOrientation)              \
  FIELD(std::optional<int64_t>,                  DrainingTimeout,          "drainingTimeout,omitempty",          SetDrainingTimeout)          \
  FIELD(std::optional<bool>,                     FallbackToOnDemand,       "fallbackToOd,omitempty",             SetFallbackToOnDemand)       \
  FIELD(std::optional<bool>,                     UtilizeReservedInstances, "utilizeReservedInstances,omitempty", SetUtilizeReservedInstances) \
  FIELD(std::optional<std::vector<std::string>>, OptimizationWindows,      "optimizationWindows,omitempty",      SetOptimizationWindows)      \
  FIELD(std::optional<aws::RevertToSpot>,        RevertToSpot,             "revertToSpot,omitempty",             SetRevertToSpot)

// SetInstanceTypes sets Types.
#define TARVENIX_MANAGED_INSTANCE_INSTANCE_TYPES_FIELDS(FIELD)                                   \
  FIELD(std::optional<std::string>,              PreferredType, "preferredType,omitempty", SetPreferredType) \
  FIELD(std::optional<std::vector<std::string>>, Types,         "types,omitempty",         SetInstanceTypes)

// The interface's own id travels as "networkInterfaceId".
#define TARVENIX_MANAGED_INSTANCE_NETWORK_INTERFACE_FIELDS(FIELD)                                                          \
  FIELD(std::optional<std::string>, ID,                       "networkInterfaceId,omitempty",       SetId)                       \
  FIELD(std::optional<int64_t>,     DeviceIndex,              "deviceIndex,omitempty",              SetDeviceIndex)              \
  FIELD(std::optional<bool>,        AssociatePublicIPAddress, "associatePublicIpAddress,omitempty", SetAssociatePublicIPAddress) \
  FIELD(std::optional<bool>,        AssociateIPV6Address,     "associateIpv6Address,omitempty",     SetAssociateIPV6Address)

#define TARVENIX_MANAGED_INSTANCE_IAM_INSTANCE_PROFILE_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName) \
  FIELD(std::optional<std::string>, Arn,  "arn,omitempty",  SetArn)

#define TARVENIX_MANAGED_INSTANCE_CREDIT_SPECIFICATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, CPUCredits, "cpuCredits,omitempty", SetCPUCredits)

// The instance profile travels as "iamRole".
#define TARVENIX_MANAGED_INSTANCE_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<std::vector<std::string>>,           SecurityGroupIDs,    "securityGroupIds,omitempty",    SetSecurityGroupIDs)    \
  FIELD(std::optional<std::string>,                        ImageID,             "imageId,omitempty",             SetImageId)             \
  FIELD(std::optional<std::string>,                        KeyPair,             "keyPair,omitempty",             SetKeyPair)             \
  FIELD(std::optional<std::string>,                        UserData,            "userData,omitempty",            SetUserData)            \
  FIELD(std::optional<std::string>,                        ShutdownScript,      "shutdownScript,omitempty",      SetShutdownScript)      \
  FIELD(std::optional<std::string>,                        Tenancy,             "tenancy,omitempty",             SetTenancy)             \
  FIELD(std::optional<bool>,                               Monitoring,          "monitoring,omitempty",          SetMonitoring)          \
  FIELD(std::optional<bool>,                               EBSOptimized,        "ebsOptimized,omitempty",        SetEBSOptimized)        \
  FIELD(std::optional<aws::InstanceTypes>,                 InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<aws::CreditSpecification>,           CreditSpecification, "creditSpecification,omitempty", SetCreditSpecification) \
  FIELD(std::optional<aws::IAMInstanceProfile>,            IAMInstanceProfile,  "iamRole,omitempty",             SetIAMInstanceProfile)  \
  FIELD(std::optional<std::vector<aws::NetworkInterface>>, NetworkInterfaces,   "networkInterfaces,omitempty",   SetNetworkInterfaces)   \
  FIELD(std::optional<std::vector<aws::Tag>>,              Tags,                "tags,omitempty",                SetTags)

#define TARVENIX_MANAGED_INSTANCE_COMPUTE_FIELDS(FIELD)                                                          \
  FIELD(std::optional<std::string>,               Product,             "product,omitempty",             SetProduct)             \
  FIELD(std::optional<std::string>,               ElasticIP,           "elasticIp,omitempty",           SetElasticIP)           \
  FIELD(std::optional<std::string>,               PrivateIP,           "privateIp,omitempty",           SetPrivateIP)           \
  FIELD(std::optional<std::vector<std::string>>,  SubnetIDs,           "subnetIds,omitempty",           SetSubnetIDs)           \
  FIELD(std::optional<std::string>,               VpcID,               "vpcId,omitempty",               SetVpcId)               \
  FIELD(std::optional<aws::LaunchSpecification>,  LaunchSpecification, "launchSpecification,omitempty", SetLaunchSpecification)

// SetShouldPersistBlockDevices and SetShouldPersistRootDevice set
// PersistBlockDevices and PersistRootDevice.
#define TARVENIX_MANAGED_INSTANCE_PERSISTENCE_FIELDS(FIELD)                                                  \
  FIELD(std::optional<bool>,        PersistBlockDevices, "persistBlockDevices,omitempty", SetShouldPersistBlockDevices) \
  FIELD(std::optional<bool>,        PersistRootDevice,   "persistRootDevice,omitempty",   SetShouldPersistRootDevice)   \
  FIELD(std::optional<bool>,        PersistPrivateIP,    "persistPrivateIp,omitempty",    SetPersistPrivateIP)          \
  FIELD(std::optional<std::string>, BlockDevicesMode,    "blockDevicesMode,omitempty",    SetBlockDevicesMode)

// The health check's type travels as "type".
#define TARVENIX_MANAGED_INSTANCE_HEALTH_CHECK_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::string>, HealthCheckType,   "type,omitempty",              SetHealthCheckType)   \
  FIELD(std::optional<int64_t>,     GracePeriod,       "gracePeriod,omitempty",       SetGracePeriod)       \
  FIELD(std::optional<int64_t>,     UnhealthyDuration, "unhealthyDuration,omitempty", SetUnhealthyDuration) \
  FIELD(std::optional<bool>,        AutoHealing,       "autoHealing,omitempty",       SetAutoHealing)

// The task's type travels as "taskType".
#define TARVENIX_MANAGED_INSTANCE_TASK_FIELDS(FIELD)                                           \
  FIELD(std::optional<bool>,        IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<std::string>, Type,           "taskType,omitempty",       SetType)           \
  FIELD(std::optional<std::string>, Frequency,      "frequency,omitempty",      SetFrequency)      \
  FIELD(std::optional<std::string>, CronExpression, "cronExpression,omitempty", SetCronExpression) \
  FIELD(std::optional<std::string>, StartTime,      "startTime,omitempty",      SetStartTime)

#define TARVENIX_MANAGED_INSTANCE_SCHEDULING_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<aws::Task>>, Tasks, "tasks,omitempty", SetTasks)

// SetZoneAwareness sets AzAwareness.
#define TARVENIX_MANAGED_INSTANCE_LOAD_BALANCER_FIELDS(FIELD)                                 \
  FIELD(std::optional<std::string>, Name,        "name,omitempty",        SetName)        \
  FIELD(std::optional<std::string>, Arn,         "arn,omitempty",         SetArn)         \
  FIELD(std::optional<std::string>, Type,        "type,omitempty",        SetType)        \
  FIELD(std::optional<std::string>, BalancerID,  "balancerId,omitempty",  SetBalancerId)  \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty", SetTargetSetId) \
  FIELD(std::optional<bool>,        AzAwareness, "azAwareness,omitempty", SetZoneAwareness) \
  FIELD(std::optional<bool>,        AutoWeight,  "autoWeight,omitempty",  SetAutoWeight)

#define TARVENIX_MANAGED_INSTANCE_LOAD_BALANCERS_CONFIG_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<aws::LoadBalancer>>, LoadBalancers, "loadBalancers,omitempty", SetLoadBalancers)

#define TARVENIX_MANAGED_INSTANCE_RECORD_SET_FIELDS(FIELD)                             \
  FIELD(std::optional<std::string>, Name,         "name,omitempty",         SetName)        \
  FIELD(std::optional<bool>,        UsePublicIP,  "usePublicIp,omitempty",  SetUsePublicIP) \
  FIELD(std::optional<bool>,        UsePublicDNS, "usePublicDns,omitempty", SetUsePublicDNS)

#define TARVENIX_MANAGED_INSTANCE_DOMAIN_FIELDS(FIELD)                                                  \
  FIELD(std::optional<std::string>,                  HostedZoneID,      "hostedZoneId,omitempty",      SetHostedZoneId)      \
  FIELD(std::optional<std::string>,                  TarvenixAccountID, "tarvenixAccountId,omitempty", SetTarvenixAccountId) \
  FIELD(std::optional<std::string>,                  RecordSetType,     "recordSetType,omitempty",     SetRecordSetType)     \
  FIELD(std::optional<std::vector<aws::RecordSet>>,  RecordSets,        "recordSets,omitempty",        SetRecordSets)

#define TARVENIX_MANAGED_INSTANCE_ROUTE53_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<aws::Domain>>, Domains, "domains,omitempty", SetDomains)

#define TARVENIX_MANAGED_INSTANCE_INTEGRATION_FIELDS(FIELD)                                                  \
  FIELD(std::optional<aws::LoadBalancersConfig>, LoadBalancersConfig, "loadBalancersConfig,omitempty", SetLoadBalancersConfig) \
  FIELD(std::optional<aws::Route53Integration>,  Route53,             "route53,omitempty",             SetRoute53)

// CreatedAt and UpdatedAt are set by the service only and have no setter;
// they are kept as the RFC 3339 text it sent (checked when an answer is read).
// The integrations travel as "integrations".
#define TARVENIX_MANAGED_INSTANCE_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>,       ID,          "id,omitempty",           SetId)              \
  FIELD(std::optional<std::string>,       Name,        "name,omitempty",         SetName)            \
  FIELD(std::optional<std::string>,       Description, "description,omitempty",  SetDescription)     \
  FIELD(std::optional<std::string>,       Region,      "region,omitempty",       SetRegion)          \
  FIELD(std::optional<aws::Strategy>,     Strategy,    "strategy,omitempty",     SetStrategy)        \
  FIELD(std::optional<aws::Compute>,      Compute,     "compute,omitempty",      SetCompute)         \
  FIELD(std::optional<aws::Persistence>,  Persistence, "persistence,omitempty",  SetPersistence)     \
  FIELD(std::optional<aws::HealthCheck>,  HealthCheck, "healthCheck,omitempty",  SetHealthCheck)     \
  FIELD(std::optional<aws::Scheduling>,   Scheduling,  "scheduling,omitempty",   SetScheduling)      \
  FIELD(std::optional<aws::Integration>,  Integration, "integrations,omitempty", SetIntegration)     \
  FIELD(std::optional<std::string>,       CreatedAt,   "createdAt,omitempty",    TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,       UpdatedAt,   "updatedAt,omitempty",    TARVENIX_NO_SETTER)
// clang-format on

// When the instance goes back to spot capacity.
struct RevertToSpot : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RevertToSpot, "aws.RevertToSpot", TARVENIX_MANAGED_INSTANCE_REVERT_TO_SPOT_FIELDS)
};

// The market strategy of the instance.
struct Strategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Strategy, "aws.Strategy", TARVENIX_MANAGED_INSTANCE_STRATEGY_FIELDS)
};

// The instance types the instance may run on, and the preferred one.
struct InstanceTypes : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(InstanceTypes, "aws.InstanceTypes", TARVENIX_MANAGED_INSTANCE_INSTANCE_TYPES_FIELDS)
};

struct NetworkInterface : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NetworkInterface, "aws.NetworkInterface", TARVENIX_MANAGED_INSTANCE_NETWORK_INTERFACE_FIELDS)
};

// An IAM instance profile, by name or by ARN.
struct IAMInstanceProfile : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(IAMInstanceProfile, "aws.IAMInstanceProfile",
                        TARVENIX_MANAGED_INSTANCE_IAM_INSTANCE_PROFILE_FIELDS)
};

struct CreditSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(CreditSpecification, "aws.CreditSpecification",
                        TARVENIX_MANAGED_INSTANCE_CREDIT_SPECIFICATION_FIELDS)
};

struct LaunchSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LaunchSpecification, "aws.LaunchSpecification",
                        TARVENIX_MANAGED_INSTANCE_LAUNCH_SPECIFICATION_FIELDS)
};

// Where the instance runs and what it runs.
struct Compute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Compute, "aws.Compute", TARVENIX_MANAGED_INSTANCE_COMPUTE_FIELDS)
};

// What the service keeps of the instance when it replaces it.
struct Persistence : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Persistence, "aws.Persistence", TARVENIX_MANAGED_INSTANCE_PERSISTENCE_FIELDS)
};

struct HealthCheck : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(HealthCheck, "aws.HealthCheck", TARVENIX_MANAGED_INSTANCE_HEALTH_CHECK_FIELDS)
};

struct Task : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Task, "aws.Task", TARVENIX_MANAGED_INSTANCE_TASK_FIELDS)
};

struct Scheduling : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Scheduling, "aws.Scheduling", TARVENIX_MANAGED_INSTANCE_SCHEDULING_FIELDS)
};

struct LoadBalancer : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LoadBalancer, "aws.LoadBalancer", TARVENIX_MANAGED_INSTANCE_LOAD_BALANCER_FIELDS)
};

struct LoadBalancersConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LoadBalancersConfig, "aws.LoadBalancersConfig",
                        TARVENIX_MANAGED_INSTANCE_LOAD_BALANCERS_CONFIG_FIELDS)
};

struct RecordSet : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RecordSet, "aws.RecordSet", TARVENIX_MANAGED_INSTANCE_RECORD_SET_FIELDS)
};

// A Route 53 hosted zone and the instance's record sets in it.
struct Domain : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Domain, "aws.Domain", TARVENIX_MANAGED_INSTANCE_DOMAIN_FIELDS)
};

struct Route53Integration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Route53Integration, "aws.Route53Integration", TARVENIX_MANAGED_INSTANCE_ROUTE53_FIELDS)
};

struct Integration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Integration, "aws.Integration", TARVENIX_MANAGED_INSTANCE_INTEGRATION_FIELDS)
};

// One AWS instance under the service's management.
struct ManagedInstance : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ManagedInstance, "aws.ManagedInstance", TARVENIX_MANAGED_INSTANCE_FIELDS)
};

// ---- Operation records ---------------------------------------------------------
//
// Plain records, written member by member; absent members are left out, so a
// create sends {"managedInstance":{...}}. AutoApplyTags goes into the query,
// never into the body.

// clang-format off
#define TARVENIX_MANAGED_INSTANCE_NO_FIELDS(FIELD)
#define TARVENIX_MANAGED_INSTANCE_BODY_FIELDS(FIELD) \
  FIELD(std::optional<aws::ManagedInstance>, ManagedInstance, "managedInstance,omitempty")
#define TARVENIX_MANAGED_INSTANCE_UPDATE_FIELDS(FIELD)                                     \
  FIELD(std::optional<aws::ManagedInstance>, ManagedInstance, "managedInstance,omitempty") \
  FIELD(std::optional<bool>,                 AutoApplyTags,   "-")
#define TARVENIX_MANAGED_INSTANCE_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ManagedInstanceID, "managedInstanceId,omitempty")
#define TARVENIX_MANAGED_INSTANCE_LIST_FIELDS(FIELD) \
  FIELD(std::vector<aws::ManagedInstance>, ManagedInstances, "managedInstances,omitempty")
// clang-format on

#define TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(Record, ROWS) \
  struct Record {                                                \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "aws." #Record, ROWS)    \
  }

TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(ListManagedInstancesInput, TARVENIX_MANAGED_INSTANCE_NO_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(ListManagedInstancesOutput, TARVENIX_MANAGED_INSTANCE_LIST_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(CreateManagedInstanceInput, TARVENIX_MANAGED_INSTANCE_BODY_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(CreateManagedInstanceOutput, TARVENIX_MANAGED_INSTANCE_BODY_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(ReadManagedInstanceInput, TARVENIX_MANAGED_INSTANCE_ID_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(ReadManagedInstanceOutput, TARVENIX_MANAGED_INSTANCE_BODY_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(UpdateManagedInstanceInput, TARVENIX_MANAGED_INSTANCE_UPDATE_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(UpdateManagedInstanceOutput, TARVENIX_MANAGED_INSTANCE_BODY_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(DeleteManagedInstanceInput, TARVENIX_MANAGED_INSTANCE_ID_FIELDS);
TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD(DeleteManagedInstanceOutput, TARVENIX_MANAGED_INSTANCE_NO_FIELDS);

#undef TARVENIX_MANAGED_INSTANCE_OPERATION_RECORD

// ---- The service -----------------------------------------------------------------

// Every operation sends one request, without retry; only a 200 answer
// succeeds, any other status is the API error list of the answer. Single-record
// operations answer with the first item, or without a record and without an
// error when the service sends none. Read, Update and Delete refuse an absent
// or empty id, "." and ".." and send nothing, since those would address the
// collection or another path. Times in answers must be RFC 3339 text, except
// in Create's answer (CheckTimes below). One service may serve any number of
// threads.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListManagedInstancesOutput> List(client::Context const& ctx,
                                                  ListManagedInstancesInput const& input) = 0;
  virtual Result<CreateManagedInstanceOutput> Create(client::Context const& ctx,
                                                     CreateManagedInstanceInput const& input) = 0;
  virtual Result<ReadManagedInstanceOutput> Read(client::Context const& ctx,
                                                 ReadManagedInstanceInput const& input) = 0;
  // The id of the input's record goes into the path and is left out of the
  // body; "autoApplyTags" goes into the query when AutoApplyTags is present.
  // The caller's input is left untouched.
  virtual Result<UpdateManagedInstanceOutput> Update(client::Context const& ctx,
                                                     UpdateManagedInstanceInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteManagedInstanceOutput> Delete(client::Context const& ctx,
                                                     DeleteManagedInstanceInput const& input) = 0;
};

// The check of the creation and update times of a managed instance: absent,
// or RFC 3339 text. Every answer's instances are checked as they are read but
// the one Create answers: the service made it, so the caller keeps its id
// first and then runs this check.
Status CheckTimes(ManagedInstance const& instance);

// A new managed-instance service on the given API client (whose configuration
// is shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_MANAGED_INSTANCE_REVERT_TO_SPOT_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_STRATEGY_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_INSTANCE_TYPES_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_NETWORK_INTERFACE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_IAM_INSTANCE_PROFILE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_CREDIT_SPECIFICATION_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_COMPUTE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_PERSISTENCE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_HEALTH_CHECK_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_TASK_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_SCHEDULING_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_LOAD_BALANCER_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_LOAD_BALANCERS_CONFIG_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_RECORD_SET_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_DOMAIN_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_ROUTE53_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_INTEGRATION_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_NO_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_BODY_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_UPDATE_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_ID_FIELDS
#undef TARVENIX_MANAGED_INSTANCE_LIST_FIELDS

}  // namespace tarvenix::apiclient::managedinstance::aws

// The descriptors of a managed instance and of the records below it are built
// once, in aws.cc, rather than in every file that sends, reads or logs one.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::managedinstance::aws::ManagedInstance);
