// An Azure instance group as the API sends and receives it: the group, its
// capacity, compute part (sizes, launch spec, health), strategy and
// integrations. Its scaling and scheduling parts are in scaling.h.
//
// `password` of a login and `secretKey` of the Rancher integration carry
// credentials: the API client's dumps and the provider's configuration lines
// mask them (apiclient/log/redact.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/scaling.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::vandrell::azure {

// clang-format off
#define TARVENIX_AZURE_CAPACITY_FIELDS(FIELD)                                 \
  FIELD(std::optional<int64_t>, Minimum, "minimum,omitempty", SetMinimum) \
  FIELD(std::optional<int64_t>, Maximum, "maximum,omitempty", SetMaximum) \
  FIELD(std::optional<int64_t>, Target,  "target,omitempty",  SetTarget)

// The wire keys differ from the member names: OnDemand travels as odSizes and LowPriority as
// lowPrioritySizes. Someone who starts from a key seen in JSON finds the member through this
// table.
#define TARVENIX_AZURE_VM_SIZES_FIELDS(FIELD)                                                             \
  FIELD(std::optional<std::vector<std::string>>, OnDemand,    "odSizes,omitempty",          SetOnDemand) \
  FIELD(std::optional<std::vector<std::string>>, LowPriority, "lowPrioritySizes,omitempty", SetLowPriority)

// AutoHealing tells unset from false, and GracePeriod tells unset from 0. Code that reads either
// must ask whether a value is present first.
#define TARVENIX_AZURE_HEALTH_FIELDS(FIELD)                                                  \
  FIELD(std::optional<std::string>, HealthCheckType, "healthCheckType,omitempty", SetHealthCheckType) \
  FIELD(std::optional<bool>,        AutoHealing,     "autoHealing,omitempty",     SetAutoHealing)     \
  FIELD(std::optional<int64_t>,     GracePeriod,     "gracePeriod,omitempty",     SetGracePeriod)

// The setters do not copy the member spelling exactly: BalancerID and TargetSetID end in ID, while
// SetBalancerId and SetTargetSetId end in Id. Both spellings are part of the interface, so
// changing one breaks the code that uses it.
#define TARVENIX_AZURE_LOAD_BALANCER_FIELDS(FIELD)                                            \
  FIELD(std::optional<std::string>, Type,        "type,omitempty",        SetType)        \
  FIELD(std::optional<std::string>, BalancerID,  "balancerId,omitempty",  SetBalancerId)  \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty", SetTargetSetId) \
  FIELD(std::optional<bool>,        AutoWeight,  "autoWeight,omitempty",  SetAutoWeight)

// LoadBalancer is named here before its struct appears. That works because names in a macro body
// are looked up only where it is expanded, and LoadBalancersConfig expands it below the definition
// of LoadBalancer.
#define TARVENIX_AZURE_LOAD_BALANCERS_CONFIG_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<LoadBalancer>>, LoadBalancers, "loadBalancers,omitempty", SetLoadBalancers)

// This resource group is a separate field from those of Group, Compute, Network and CustomImage,
// although all five share one key name; no row links them.
#define TARVENIX_AZURE_MANAGED_SERVICE_IDENTITY_FIELDS(FIELD)                                           \
  FIELD(std::optional<std::string>, ResourceGroupName, "resourceGroupName,omitempty", SetResourceGroupName) \
  FIELD(std::optional<std::string>, Name,              "name,omitempty",              SetName)

// Publisher, offer and SKU are parts of how Azure names a marketplace image, yet each is its own
// optional, so the type also accepts a record with only some of them.
#define TARVENIX_AZURE_MARKETPLACE_IMAGE_FIELDS(FIELD)                       \
  FIELD(std::optional<std::string>, Publisher, "publisher,omitempty", SetPublisher) \
  FIELD(std::optional<std::string>, Offer,     "offer,omitempty",     SetOffer)     \
  FIELD(std::optional<std::string>, SKU,       "sku,omitempty",       SetSKU)

#define TARVENIX_AZURE_CUSTOM_IMAGE_FIELDS(FIELD)                                                       \
  FIELD(std::optional<std::string>, ResourceGroupName, "resourceGroupName,omitempty", SetResourceGroupName) \
  FIELD(std::optional<std::string>, ImageName,         "imageName,omitempty",         SetImageName)

// The two choices are optionals side by side, not a variant, so the type can hold one, both or
// neither, and code that reads an image has to test each. The key of MarketPlace is marketplace,
// all in lower case.
#define TARVENIX_AZURE_IMAGE_FIELDS(FIELD)                                                        \
  FIELD(std::optional<MarketPlaceImage>, MarketPlace, "marketplace,omitempty", SetMarketPlaceImage) \
  FIELD(std::optional<CustomImage>,      Custom,      "custom,omitempty",      SetCustom)

// The wire key repeats the name of the object around it: AccountName of a launch specification's
// storage is written as storage.storageAccountName.
#define TARVENIX_AZURE_STORAGE_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, AccountName, "storageAccountName,omitempty", SetAccountName)

#define TARVENIX_AZURE_ADDITIONAL_IP_CONFIGS_FIELDS(FIELD)                                                          \
  FIELD(std::optional<std::string>, Name,                    "name,omitempty",                    SetName) \
  FIELD(std::optional<std::string>, PrivateIPAddressVersion, "privateIpAddressVersion,omitempty", SetPrivateIPAddressVersion)

// AdditionalIPConfigs is both the element type and the member, hence the azure:: in front of the
// type; its key spells the word out as additionalIpConfigurations. AssignPublicIP belongs to the
// network itself and not to the additional entries, whose rows have no such field.
#define TARVENIX_AZURE_NETWORK_FIELDS(FIELD)                                                                                   \
  FIELD(std::optional<std::string>,                      VirtualNetworkName,  "virtualNetworkName,omitempty",         SetVirtualNetworkName)  \
  FIELD(std::optional<std::string>,                      SubnetName,          "subnetName,omitempty",                 SetSubnetName)          \
  FIELD(std::optional<std::string>,                      ResourceGroupName,   "resourceGroupName,omitempty",          SetResourceGroupName)   \
  FIELD(std::optional<bool>,                                    AssignPublicIP,      "assignPublicIp,omitempty",             SetAssignPublicIP)      \
  FIELD(std::optional<std::vector<azure::AdditionalIPConfigs>>, AdditionalIPConfigs, "additionalIpConfigurations,omitempty", SetAdditionalIPConfigs)

// SSHPublicKey and Password are independent optionals, so the type does not force a choice between
// them. The masking of the password key is tied to redact.h, so renaming that key or adding
// another credential calls for a look there too.
#define TARVENIX_AZURE_LOGIN_FIELDS(FIELD)                                         \
  FIELD(std::optional<std::string>, UserName,     "userName,omitempty",     SetUserName)     \
  FIELD(std::optional<std::string>, SSHPublicKey, "sshPublicKey,omitempty", SetSSHPublicKey) \
  FIELD(std::optional<std::string>, Password,     "password,omitempty",     SetPassword)

// Types that share their name with the member, such as Image, Storage, Network and Login, carry
// azure:: so that the name keeps one meaning inside the struct. ManagedServiceIdentity needs no
// prefix because its member is the plural. UserData and CustomData are two fields with two keys,
// not two names for one value.
#define TARVENIX_AZURE_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                                \
  FIELD(std::optional<azure::LoadBalancersConfig>,          LoadBalancersConfig,      "loadBalancersConfig,omitempty",      SetLoadBalancersConfig)      \
  FIELD(std::optional<azure::Image>,                        Image,                    "image,omitempty",                    SetImage)                    \
  FIELD(std::optional<std::string>,                         UserData,                 "userData,omitempty",                 SetUserData)                 \
  FIELD(std::optional<std::string>,                         ShutdownScript,           "shutdownScript,omitempty",           SetShutdownScript)           \
  FIELD(std::optional<azure::Storage>,                      Storage,                  "storage,omitempty",                  SetStorage)                  \
  FIELD(std::optional<azure::Network>,                      Network,                  "network,omitempty",                  SetNetwork)                  \
  FIELD(std::optional<azure::Login>,                        Login,                    "login,omitempty",                    SetLogin)                    \
  FIELD(std::optional<std::string>,                         CustomData,               "customData,omitempty",               SetCustomData)               \
  FIELD(std::optional<std::vector<ManagedServiceIdentity>>, ManagedServiceIdentities, "managedServiceIdentities,omitempty", SetManagedServiceIdentities)

// Region and ResourceGroupName occur in Group too, with the same keys one level up. In JSON the
// regions are region and compute.region, and no row copies one to the other, so each has to be set
// on its own.
#define TARVENIX_AZURE_COMPUTE_FIELDS(FIELD)                                                                           \
  FIELD(std::optional<std::string>,                Region,              "region,omitempty",              SetRegion)              \
  FIELD(std::optional<std::string>,                Product,             "product,omitempty",             SetProduct)             \
  FIELD(std::optional<std::string>,                ResourceGroupName,   "resourceGroupName,omitempty",   SetResourceGroupName)   \
  FIELD(std::optional<azure::VMSizes>,             VMSizes,             "vmSizes,omitempty",             SetVMSizes)             \
  FIELD(std::optional<azure::LaunchSpecification>, LaunchSpecification, "launchSpecification,omitempty", SetLaunchSpecification) \
  FIELD(std::optional<azure::Health>,              Health,              "health,omitempty",              SetHealth)

// The rows match those of the AWS Signal, but the resulting type is unrelated to it; this
// strategy's list takes azure::Signal.
#define TARVENIX_AZURE_SIGNAL_FIELDS(FIELD)                             \
  FIELD(std::optional<std::string>, Name,    "name,omitempty",    SetName) \
  FIELD(std::optional<int64_t>,     Timeout, "timeout,omitempty", SetTimeout)

// LowPriorityPercentage is a whole number, unlike the AWS strategy's Risk, which is a double, so a
// share such as 12.5 cannot be held here.
#define TARVENIX_AZURE_STRATEGY_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<int64_t>,             LowPriorityPercentage, "lowPriorityPercentage,omitempty", SetLowPriorityPercentage) \
  FIELD(std::optional<int64_t>,             OnDemandCount,         "onDemandCount,omitempty",         SetOnDemandCount)         \
  FIELD(std::optional<int64_t>,             DrainingTimeout,       "drainingTimeout,omitempty",       SetDrainingTimeout)       \
  FIELD(std::optional<std::vector<Signal>>, Signals,               "signals,omitempty",               SetSignals)

// One identifier gets a record of its own because the JSON nests it:
// thirdPartiesIntegration.kubernetes.clusterIdentifier.
#define TARVENIX_AZURE_KUBERNETES_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ClusterIdentifier, "clusterIdentifier,omitempty", SetClusterIdentifier)

// The spelling of the ID changes along the row: DeploymentID is the member, deploymentId the key
// and SetDeploymentId the setter.
#define TARVENIX_AZURE_LUMEXA_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deploymentId,omitempty", SetDeploymentId)

// The masking described at the top of the file names the wire key secretKey, so a change to that
// key has to be matched there.
#define TARVENIX_AZURE_RANCHER_INTEGRATION_FIELDS(FIELD)                            \
  FIELD(std::optional<std::string>, MasterHost, "masterHost,omitempty", SetMasterHost) \
  FIELD(std::optional<std::string>, AccessKey,  "accessKey,omitempty",  SetAccessKey)  \
  FIELD(std::optional<std::string>, SecretKey,  "secretKey,omitempty",  SetSecretKey)

// Lumexa is the Lumexa load balancer's runtime, sent as "zqvRuntime".
#define TARVENIX_AZURE_INTEGRATION_FIELDS(FIELD)                                                 \
  FIELD(std::optional<RancherIntegration>,    Rancher,    "rancher,omitempty",    SetRancher)    \
  FIELD(std::optional<KubernetesIntegration>, Kubernetes, "kubernetes,omitempty", SetKubernetes) \
  FIELD(std::optional<LumexaIntegration>,     Lumexa,     "zqvRuntime,omitempty", SetLumexa)

// CreatedAt and UpdatedAt are set by the service only and have no setter;
// they are kept as the RFC 3339 text the service sent (checked when an answer
// is read).
#define TARVENIX_AZURE_GROUP_FIELDS(FIELD)                                                                    \
  FIELD(std::optional<std::string>,        ID,                "id,omitempty",                      SetId)                \
  FIELD(std::optional<std::string>,        Name,              "name,omitempty",                    SetName)              \
  FIELD(std::optional<std::string>,        ResourceGroupName, "resourceGroupName,omitempty",       SetResourceGroupName) \
  FIELD(std::optional<std::string>,        Description,       "description,omitempty",             SetDescription)       \
  FIELD(std::optional<std::string>,        Region,            "region,omitempty",                  SetRegion)            \
  FIELD(std::optional<azure::Capacity>,    Capacity,          "capacity,omitempty",                SetCapacity)          \
  FIELD(std::optional<azure::Compute>,     Compute,           "compute,omitempty",                 SetCompute)           \
  FIELD(std::optional<azure::Strategy>,    Strategy,          "strategy,omitempty",                SetStrategy)          \
  FIELD(std::optional<azure::Scaling>,     Scaling,           "scaling,omitempty",                 SetScaling)           \
  FIELD(std::optional<azure::Scheduling>,  Scheduling,        "scheduling,omitempty",              SetScheduling)        \
  FIELD(std::optional<azure::Integration>, Integration,       "thirdPartiesIntegration,omitempty", SetIntegration)       \
  FIELD(std::optional<std::string>,        CreatedAt,         "createdAt,omitempty",               TARVENIX_NO_SETTER)   \
  FIELD(std::optional<std::string>,        UpdatedAt,         "updatedAt,omitempty",               TARVENIX_NO_SETTER)
// clang-format on

struct Capacity : jsonutil::ModelRecord {
  // The bounds and the target are independent optionals: a record may hold Target 5 with Minimum
  // and Maximum unset, and a Minimum of 0 is not the same as none. The rows are read from left to
  // right as type, member, wire key and setter.
  TARVENIX_MODEL_RECORD(Capacity, "azure.Capacity", TARVENIX_AZURE_CAPACITY_FIELDS)
};
struct VMSizes : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(VMSizes, "azure.VMSizes", TARVENIX_AZURE_VM_SIZES_FIELDS)
};
// Health is a direct part of Compute, so it is written as compute.health and not inside
// launchSpecification.
struct Health : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Health, "azure.Health", TARVENIX_AZURE_HEALTH_FIELDS)
};
struct LoadBalancer : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LoadBalancer, "azure.LoadBalancer", TARVENIX_AZURE_LOAD_BALANCER_FIELDS)
};
// The wrapper adds a level to the JSON: loadBalancersConfig.loadBalancers holds the entries. An
// absent wrapper, an absent list and an empty list are three different states.
struct LoadBalancersConfig : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LoadBalancersConfig, "azure.LoadBalancersConfig", TARVENIX_AZURE_LOAD_BALANCERS_CONFIG_FIELDS)
};
struct ManagedServiceIdentity : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ManagedServiceIdentity, "azure.ManagedServiceIdentity",
                        TARVENIX_AZURE_MANAGED_SERVICE_IDENTITY_FIELDS)
};
struct MarketPlaceImage : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(MarketPlaceImage, "azure.MarketPlaceImage", TARVENIX_AZURE_MARKETPLACE_IMAGE_FIELDS)
};
struct CustomImage : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(CustomImage, "azure.CustomImage", TARVENIX_AZURE_CUSTOM_IMAGE_FIELDS)
};
// A marketplace image or a custom one; the setter of MarketPlace is
// SetMarketPlaceImage.
struct Image : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Image, "azure.Image", TARVENIX_AZURE_IMAGE_FIELDS)
};
struct Storage : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Storage, "azure.Storage", TARVENIX_AZURE_STORAGE_FIELDS)
};
// One entry of a network's additional IP configurations.
struct AdditionalIPConfigs : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AdditionalIPConfigs, "azure.AdditionalIPConfigs", TARVENIX_AZURE_ADDITIONAL_IP_CONFIGS_FIELDS)
};
// Has to follow AdditionalIPConfigs, because its rows name that type as azure::AdditionalIPConfigs
// and a qualified name must already be declared where the macro is expanded.
struct Network : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Network, "azure.Network", TARVENIX_AZURE_NETWORK_FIELDS)
};
struct Login : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Login, "azure.Login", TARVENIX_AZURE_LOGIN_FIELDS)
};
// Stays below the records it holds by value, such as Image, Storage, Network and Login. A field
// inside it is reached one optional at a time: the subnet of a group is Compute,
// LaunchSpecification, Network, SubnetName, written as
// compute.launchSpecification.network.subnetName, and each outer record must be present before the
// inner one can hold a value.
struct LaunchSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LaunchSpecification, "azure.LaunchSpecification", TARVENIX_AZURE_LAUNCH_SPECIFICATION_FIELDS)
};
// Needs VMSizes, LaunchSpecification and Health complete above it, and is itself needed complete
// by Group.
struct Compute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Compute, "azure.Compute", TARVENIX_AZURE_COMPUTE_FIELDS)
};
struct Signal : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Signal, "azure.Signal", TARVENIX_AZURE_SIGNAL_FIELDS)
};
// The AWS model has a Strategy too, in a sibling namespace and with other fields, so code that
// brings in both namespaces has to qualify the name.
struct Strategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Strategy, "azure.Strategy", TARVENIX_AZURE_STRATEGY_FIELDS)
};
struct KubernetesIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(KubernetesIntegration, "azure.KubernetesIntegration",
                        TARVENIX_AZURE_KUBERNETES_INTEGRATION_FIELDS)
};
struct LumexaIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LumexaIntegration, "azure.LumexaIntegration", TARVENIX_AZURE_LUMEXA_INTEGRATION_FIELDS)
};
struct RancherIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RancherIntegration, "azure.RancherIntegration", TARVENIX_AZURE_RANCHER_INTEGRATION_FIELDS)
};
// The members are separate optionals, so a group can carry several integrations at once. Rancher's
// host, for example, is written as thirdPartiesIntegration.rancher.masterHost.
struct Integration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Integration, "azure.Integration", TARVENIX_AZURE_INTEGRATION_FIELDS)
};

// One Azure group.
struct Group : jsonutil::ModelRecord {
  // Comes last because it holds Capacity, Compute, Strategy and Integration by value and they must
  // be complete; Scaling and Scheduling come from scaling.h. In the rows of CreatedAt and
  // UpdatedAt, TARVENIX_NO_SETTER fills the fourth place, so FIELD gets four arguments there as in
  // the other rows.
  TARVENIX_MODEL_RECORD(Group, "azure.Group", TARVENIX_AZURE_GROUP_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AZURE_CAPACITY_FIELDS
#undef TARVENIX_AZURE_VM_SIZES_FIELDS
#undef TARVENIX_AZURE_HEALTH_FIELDS
#undef TARVENIX_AZURE_LOAD_BALANCER_FIELDS
#undef TARVENIX_AZURE_LOAD_BALANCERS_CONFIG_FIELDS
#undef TARVENIX_AZURE_MANAGED_SERVICE_IDENTITY_FIELDS
#undef TARVENIX_AZURE_MARKETPLACE_IMAGE_FIELDS
#undef TARVENIX_AZURE_CUSTOM_IMAGE_FIELDS
#undef TARVENIX_AZURE_IMAGE_FIELDS
#undef TARVENIX_AZURE_STORAGE_FIELDS
#undef TARVENIX_AZURE_ADDITIONAL_IP_CONFIGS_FIELDS
#undef TARVENIX_AZURE_NETWORK_FIELDS
#undef TARVENIX_AZURE_LOGIN_FIELDS
#undef TARVENIX_AZURE_LAUNCH_SPECIFICATION_FIELDS
#undef TARVENIX_AZURE_COMPUTE_FIELDS
#undef TARVENIX_AZURE_SIGNAL_FIELDS
#undef TARVENIX_AZURE_STRATEGY_FIELDS
#undef TARVENIX_AZURE_KUBERNETES_INTEGRATION_FIELDS
#undef TARVENIX_AZURE_LUMEXA_INTEGRATION_FIELDS
#undef TARVENIX_AZURE_RANCHER_INTEGRATION_FIELDS
#undef TARVENIX_AZURE_INTEGRATION_FIELDS
#undef TARVENIX_AZURE_GROUP_FIELDS

}  // namespace tarvenix::apiclient::vandrell::azure

// The descriptors of a group and of the records below it are built once, in
// group.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::vandrell::azure::Group);
