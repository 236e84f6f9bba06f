// How each instance of an AWS group is launched: the launch spec and
// the records it is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::aws {

// clang-format off
// Entry kinds: "CLASSIC" (Type, Name), "TARGET_GROUP" (Type, Arn, Name from the
// ARN) and "LUMEXA_TARGET_SET" (Type, TargetSetID, BalancerID).
#define TARVENIX_AWS_LOAD_BALANCER_FIELDS(FIELD)                                               \
  FIELD(std::optional<std::string>, Name,          "name,omitempty",        SetName)          \
  FIELD(std::optional<std::string>, Arn,           "arn,omitempty",         SetArn)           \
  FIELD(std::optional<std::string>, Type,          "type,omitempty",        SetType)          \
  FIELD(std::optional<std::string>, BalancerID,    "balancerId,omitempty",  SetBalancerId)    \
  FIELD(std::optional<std::string>, TargetSetID,   "targetSetId,omitempty", SetTargetSetId)   \
  FIELD(std::optional<bool>,        ZoneAwareness, "azAwareness,omitempty", SetZoneAwareness) \
  FIELD(std::optional<bool>,        AutoWeight,    "autoWeight,omitempty",  SetAutoWeight)

// LoadBalancer is declared further down. That works because a macro body is plain text until it is
// expanded inside LoadBalancersConfig, and by then the struct exists. The list itself is optional,
// so one that was never set stays distinct from one that was set to hold no entries.
#define TARVENIX_AWS_LOAD_BALANCERS_CONFIG_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<LoadBalancer>>, LoadBalancers, "loadBalancers,omitempty", SetLoadBalancers)

// A row gives the C++ type, the member, the JSON key with its options, and the setter. Setters are
// spelled out because they do not follow from the member: SubnetID gets SetSubnetId, but
// SecurityGroupsIDs gets SetSecurityGroupsIDs. That last member travels as "groups", while the
// launch spec's own SecurityGroupIDs, without the inner "s", travels as "securityGroupIds".
#define TARVENIX_AWS_NETWORK_INTERFACE_FIELDS(FIELD)                                                                          \
  FIELD(std::optional<std::string>,              ID,                             "networkInterfaceId,omitempty",             SetId)                             \
  FIELD(std::optional<std::string>,              Description,                    "description,omitempty",                    SetDescription)                    \
  FIELD(std::optional<int64_t>,                  DeviceIndex,                    "deviceIndex,omitempty",                    SetDeviceIndex)                    \
  FIELD(std::optional<int64_t>,                  SecondaryPrivateIPAddressCount, "secondaryPrivateIpAddressCount,omitempty", SetSecondaryPrivateIPAddressCount) \
  FIELD(std::optional<bool>,                     AssociatePublicIPAddress,       "associatePublicIpAddress,omitempty",       SetAssociatePublicIPAddress)       \
  FIELD(std::optional<bool>,                     AssociateIPV6Address,           "associateIpv6Address,omitempty",           SetAssociateIPV6Address)           \
  FIELD(std::optional<bool>,                     DeleteOnTermination,            "deleteOnTermination,omitempty",            SetDeleteOnTermination)            \
  FIELD(std::optional<std::vector<std::string>>, SecurityGroupsIDs,              "groups,omitempty",                         SetSecurityGroupsIDs)              \
  FIELD(std::optional<std::string>,              PrivateIPAddress,               "privateIpAddress,omitempty",               SetPrivateIPAddress)               \
  FIELD(std::optional<std::string>,              SubnetID,                       "subnetId,omitempty",                       SetSubnetId)

// The members are optional so that "not set" differs from false or 0: Encrypted left unset makes
// no statement, whereas Encrypted set to false is an explicit choice. Notes on a row belong above
// the #define, since a line comment inside it would run on through the backslash and swallow the
// rows below.
#define TARVENIX_AWS_EBS_FIELDS(FIELD)                                                              \
  FIELD(std::optional<bool>,        DeleteOnTermination, "deleteOnTermination,omitempty", SetDeleteOnTermination) \
  FIELD(std::optional<bool>,        Encrypted,           "encrypted,omitempty",           SetEncrypted)           \
  FIELD(std::optional<std::string>, KmsKeyId,            "kmsKeyId,omitempty",            SetKmsKeyId)            \
  FIELD(std::optional<std::string>, SnapshotID,          "snapshotId,omitempty",          SetSnapshotId)          \
  FIELD(std::optional<std::string>, VolumeType,          "volumeType,omitempty",          SetVolumeType)          \
  FIELD(std::optional<int64_t>,     VolumeSize,          "volumeSize,omitempty",          SetVolumeSize)          \
  FIELD(std::optional<int64_t>,     IOPS,                "iops,omitempty",                SetIOPS)

// The type is written aws::EBS because the member is called EBS too. Inside a class a plain name
// may not serve as a type and then be redeclared as a member; the qualified name avoids that
// clash. A new row whose member has the same name as its type needs the same prefix.
#define TARVENIX_AWS_BLOCK_DEVICE_MAPPING_FIELDS(FIELD)                                  \
  FIELD(std::optional<std::string>, DeviceName,  "deviceName,omitempty",  SetDeviceName)  \
  FIELD(std::optional<std::string>, VirtualName, "virtualName,omitempty", SetVirtualName) \
  FIELD(std::optional<aws::EBS>,    EBS,         "ebs,omitempty",         SetEBS)

// Name and Arn are independent members, and no row makes one exclude the other, so a record can
// hold both at once. The caller decides which of them identifies the profile.
#define TARVENIX_AWS_IAM_INSTANCE_PROFILE_FIELDS(FIELD)              \
  FIELD(std::optional<std::string>, Name, "name,omitempty", SetName) \
  FIELD(std::optional<std::string>, Arn,  "arn,omitempty",  SetArn)

// The single row has no continuation backslash, so it ends the macro. To add a second row, end
// this one with a backslash first; otherwise the new row falls outside the list.
#define TARVENIX_AWS_CREDIT_SPECIFICATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, CPUCredits, "cpuCredits,omitempty", SetCPUCredits)

// A row fixes a type but no range or list of accepted values: HTTPTokens can hold any string and
// HTTPPutResponseHopLimit any int64_t. Picking values that the service accepts is up to the
// caller.
#define TARVENIX_AWS_METADATA_OPTIONS_FIELDS(FIELD)                                                              \
  FIELD(std::optional<std::string>, HTTPTokens,              "httpTokens,omitempty",              SetHTTPTokens) \
  FIELD(std::optional<int64_t>,     HTTPPutResponseHopLimit, "httpPutResponseHopLimit,omitempty", SetHTTPPutResponseHopLimit)

// A tag travels as "tagKey" and "tagValue".
#define TARVENIX_AWS_TAG_FIELDS(FIELD)                                   \
  FIELD(std::optional<std::string>, Key,   "tagKey,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "tagValue,omitempty", SetValue)
// clang-format on

// One entry of the group's balancer list; every kind goes in the same list.
struct LoadBalancer : jsonutil::ModelRecord {
  // The row list is passed by its bare name. Without parentheses after it the preprocessor leaves
  // it unexpanded, so the record macro can apply it to a FIELD macro of its own that takes four
  // arguments. A new member therefore needs one new row in the list and no change here.
  TARVENIX_MODEL_RECORD(LoadBalancer, "aws.LoadBalancer", TARVENIX_AWS_LOAD_BALANCER_FIELDS)
};

// The launch spec's "loadBalancersConfig".
struct LoadBalancersConfig : jsonutil::ModelRecord {
  // Has to stand after LoadBalancer, which the expanded row names as its element type, and before
  // LaunchSpecification, which holds this record by value.
  TARVENIX_MODEL_RECORD(LoadBalancersConfig, "aws.LoadBalancersConfig", TARVENIX_AWS_LOAD_BALANCERS_CONFIG_FIELDS)
};

// One entry of the launch spec's "networkInterfaces" list. DeviceIndex is a member of its own and
// is not derived from the entry's place in that list, so reordering the entries does not renumber
// them.
struct NetworkInterface : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NetworkInterface, "aws.NetworkInterface", TARVENIX_AWS_NETWORK_INTERFACE_FIELDS)
};

// The EBS volume behind a block device.
struct EBS : jsonutil::ModelRecord {
  // Must be complete before BlockDeviceMapping, which keeps it in a std::optional. That template
  // stores the value inside itself, so a forward declaration would not be enough.
  TARVENIX_MODEL_RECORD(EBS, "aws.EBS", TARVENIX_AWS_EBS_FIELDS)
};

// An EBS device holds DeviceName and EBS, an ephemeral one DeviceName and VirtualName.
struct BlockDeviceMapping : jsonutil::ModelRecord {
  // For example, an EBS device could be {"deviceName": "/dev/sda1", "ebs": {"volumeSize": 50}} and
  // an ephemeral one {"deviceName": "/dev/sdb", "virtualName": "ephemeral0"}. The rows do not
  // enforce this split: VirtualName and EBS can both be set on the same record.
  TARVENIX_MODEL_RECORD(BlockDeviceMapping, "aws.BlockDeviceMapping", TARVENIX_AWS_BLOCK_DEVICE_MAPPING_FIELDS)
};

// Sent under "iamRole".
struct IAMInstanceProfile : jsonutil::ModelRecord {
  // The quoted name is the struct name with an "aws." prefix, not a JSON key. The "iamRole" key
  // comes from the row in the launch spec's list, so changing the key means editing that row.
  TARVENIX_MODEL_RECORD(IAMInstanceProfile, "aws.IAMInstanceProfile", TARVENIX_AWS_IAM_INSTANCE_PROFILE_FIELDS)
};

// A record of its own for one string, because the JSON nests it: CPUCredits set to "unlimited"
// gives "creditSpecification": {"cpuCredits": "unlimited"} in the launch spec.
struct CreditSpecification : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(CreditSpecification, "aws.CreditSpecification", TARVENIX_AWS_CREDIT_SPECIFICATION_FIELDS)
};

// Nested in the launch spec under "metadataOptions". With only the hop limit set to 2 it reads
// {"httpPutResponseHopLimit": 2}, and HTTPTokens stays absent instead of turning into empty text.
struct MetadataOptions : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(MetadataOptions, "aws.MetadataOptions", TARVENIX_AWS_METADATA_OPTIONS_FIELDS)
};

// With Key "team" and Value "infra", an entry reads {"tagKey": "team", "tagValue": "infra"}. The
// launch spec keeps tags in a vector, not a map, so their order is kept and two entries with the
// same key are not merged.
struct Tag : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Tag, "aws.Tag", TARVENIX_AWS_TAG_FIELDS)
};

// clang-format off
#define TARVENIX_AWS_LAUNCH_SPECIFICATION_FIELDS(FIELD)                                                                                   \
  FIELD(std::optional<std::vector<std::string>>,        LoadBalancerNames,                             "loadBalancerNames,omitempty",                             SetLoadBalancerNames)                             \
  FIELD(std::optional<aws::LoadBalancersConfig>,        LoadBalancersConfig,                           "loadBalancersConfig,omitempty",                           SetLoadBalancersConfig)                           \
  FIELD(std::optional<std::vector<std::string>>,        SecurityGroupIDs,                              "securityGroupIds,omitempty",                              SetSecurityGroupIDs)                              \
  FIELD(std::optional<std::string>,                     HealthCheckType,                               "healthCheckType,omitempty",                               SetHealthCheckType)                               \
  FIELD(std::optional<int64_t>,                         HealthCheckGracePeriod,                        "healthCheckGracePeriod,omitempty",                        SetHealthCheckGracePeriod)                        \
  FIELD(std::optional<int64_t>,                         HealthCheckUnhealthyDurationBeforeReplacement, "healthCheckUnhealthyDurationBeforeReplacement,omitempty", SetHealthCheckUnhealthyDurationBeforeReplacement) \
  FIELD(std::optional<std::string>,                     ImageID,                                       "imageId,omitempty",                                       SetImageId)                                       \
  FIELD(std::optional<std::string>,                     KeyPair,                                       "keyPair,omitempty",                                       SetKeyPair)                                       \
  FIELD(std::optional<std::string>,                     UserData,                                      "userData,omitempty",                                      SetUserData)                                      \
  FIELD(std::optional<std::string>,                     ShutdownScript,                                "shutdownScript,omitempty",                                SetShutdownScript)                                \
  FIELD(std::optional<std::string>,                     Tenancy,                                       "tenancy,omitempty",                                       SetTenancy)                                       \
  FIELD(std::optional<bool>,                            Monitoring,                                    "monitoring,omitempty",                                    SetMonitoring)                                    \
  FIELD(std::optional<bool>,                            EBSOptimized,                                  "ebsOptimized,omitempty",                                  SetEBSOptimized)                                  \
  FIELD(std::optional<aws::IAMInstanceProfile>,         IAMInstanceProfile,                            "iamRole,omitempty",                                       SetIAMInstanceProfile)                            \
  FIELD(std::optional<aws::CreditSpecification>,        CreditSpecification,                           "creditSpecification,omitempty",                           SetCreditSpecification)                           \
  FIELD(std::optional<std::vector<BlockDeviceMapping>>, BlockDeviceMappings,                           "blockDeviceMappings,omitempty",                           SetBlockDeviceMappings)                           \
  FIELD(std::optional<std::vector<NetworkInterface>>,   NetworkInterfaces,                             "networkInterfaces,omitempty",                             SetNetworkInterfaces)                             \
  FIELD(std::optional<std::vector<Tag>>,                Tags,                                          "tags,omitempty",                                          SetTags)                                          \
  FIELD(std::optional<aws::MetadataOptions>,            MetadataOptions,                               "metadataOptions,omitempty",                               SetMetadataOptions)
// clang-format on

// The compute part's "launchSpecification".
struct LaunchSpecification : jsonutil::ModelRecord {
  // Comes last because its rows hold the records above by value. LoadBalancerNames and
  // LoadBalancersConfig are separate members, and setting one does not fill the other. The nested
  // records live inside optionals and vectors, so the launch spec owns its whole tree and shares
  // no parts by pointer.
  TARVENIX_MODEL_RECORD(LaunchSpecification, "aws.LaunchSpecification", TARVENIX_AWS_LAUNCH_SPECIFICATION_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_LOAD_BALANCER_FIELDS
#undef TARVENIX_AWS_LOAD_BALANCERS_CONFIG_FIELDS
#undef TARVENIX_AWS_NETWORK_INTERFACE_FIELDS
#undef TARVENIX_AWS_EBS_FIELDS
#undef TARVENIX_AWS_BLOCK_DEVICE_MAPPING_FIELDS
#undef TARVENIX_AWS_IAM_INSTANCE_PROFILE_FIELDS
#undef TARVENIX_AWS_CREDIT_SPECIFICATION_FIELDS
#undef TARVENIX_AWS_METADATA_OPTIONS_FIELDS
#undef TARVENIX_AWS_TAG_FIELDS
#undef TARVENIX_AWS_LAUNCH_SPECIFICATION_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws
