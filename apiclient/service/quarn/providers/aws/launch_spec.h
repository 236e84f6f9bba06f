// A launch spec of a Kubernetes cluster on AWS (a named node template tied to
// its cluster by the cluster's id) with the records it is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/providers/aws/quarn.h"
#include "apiclient/service/quarn/providers/aws/tag.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
// SpotPercentage is an integer here; the cluster's strategy holds a float.
#define TARVENIX_QUARN_AWS_LAUNCH_SPEC_STRATEGY_FIELDS(FIELD) \
  FIELD(std::optional<int64_t>, SpotPercentage, "spotPercentage,omitempty", SetSpotPercentage)

// An unset cap and a cap of 0 are two states: std::nullopt says no cap was given, while 0 is a
// number like any other. Test the optional before reading it, since value() throws on an empty
// one.
#define TARVENIX_QUARN_AWS_RESOURCE_LIMITS_FIELDS(FIELD) \
  FIELD(std::optional<int64_t>, MaxInstanceCount, "maxInstanceCount,omitempty", SetMaxInstanceCount)

// The amounts are per unit and no total is worked out here: CPUPerUnit 1024 with NumOfUnits 3
// stays two separate numbers, not 3072.
#define TARVENIX_QUARN_AWS_AUTO_SCALE_HEADROOM_FIELDS(FIELD)                                \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, GPUPerUnit,    "gpuPerUnit,omitempty",    SetGPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)

// The member names and the JSON keys differ: Key travels as "tagKey" and Value as "tagValue". The
// setters follow the JSON side, SetTagKey and SetTagValue, unlike the SetKey and SetValue of a
// label. Changing the quoted key changes what is sent; changing the member name touches C++
// callers only.
#define TARVENIX_QUARN_AWS_TAG_SELECTOR_FIELDS(FIELD)                        \
  FIELD(std::optional<std::string>, Key,   "tagKey,omitempty",   SetTagKey) \
  FIELD(std::optional<std::string>, Value, "tagValue,omitempty", SetTagValue)

// BaseSize and SizePerResourceUnit are whole numbers, so a step of 0.5 per unit can't be held.
// Resource is plain text, so a misspelt resource name still compiles.
#define TARVENIX_QUARN_AWS_DYNAMIC_VOLUME_SIZE_FIELDS(FIELD)                                          \
  FIELD(std::optional<int64_t>,     BaseSize,            "baseSize,omitempty",            SetBaseSize)            \
  FIELD(std::optional<int64_t>,     SizePerResourceUnit, "sizePerResourceUnit,omitempty", SetSizePerResourceUnit) \
  FIELD(std::optional<std::string>, Resource,            "resource,omitempty",            SetResource)

// Kubernetes label values are strings, so a flag or a number is held as text, such as "true" or
// "3".
#define TARVENIX_QUARN_AWS_LABEL_FIELDS(FIELD)                           \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// Kubernetes knows the effects NoSchedule, PreferNoSchedule and NoExecute. Effect is plain text
// rather than an enum, so the compiler does not tell one of these from any other string.
#define TARVENIX_QUARN_AWS_TAINT_FIELDS(FIELD)                              \
  FIELD(std::optional<std::string>, Key,    "key,omitempty",    SetKey)    \
  FIELD(std::optional<std::string>, Value,  "value,omitempty",  SetValue)  \
  FIELD(std::optional<std::string>, Effect, "effect,omitempty", SetEffect)
// clang-format on

// The launch spec's spot share.
struct LaunchSpecStrategy : jsonutil::ModelRecord {
  // The row list is passed by its bare name. A function-like macro without parentheses after it is
  // not expanded, so the record macro receives the name itself and can apply it to a row macro of
  // its own choosing.
  TARVENIX_MODEL_RECORD(LaunchSpecStrategy, "aws.LaunchSpecStrategy", TARVENIX_QUARN_AWS_LAUNCH_SPEC_STRATEGY_FIELDS)
};

// A cap on the launch spec's instance count.
struct ResourceLimits : jsonutil::ModelRecord {
  // The type shares its namespace with those of quarn.h, included above, so a struct of the same
  // name there would be a redefinition.
  TARVENIX_MODEL_RECORD(ResourceLimits, "aws.ResourceLimits", TARVENIX_QUARN_AWS_RESOURCE_LIMITS_FIELDS)
};

// Stands ahead of AutoScale, whose vector of headrooms can't name this type before it is declared.
struct AutoScaleHeadroom : jsonutil::ModelRecord {
  // The GPUPerUnit row is what sets this apart from ECSAutoScaleHeadroom. The two are unrelated
  // types, so one can't be assigned to the other.
  TARVENIX_MODEL_RECORD(AutoScaleHeadroom, "aws.AutoScaleHeadroom", TARVENIX_QUARN_AWS_AUTO_SCALE_HEADROOM_FIELDS)
};

// The tag by which the addresses of an elastic IP pool are chosen.
struct TagSelector : jsonutil::ModelRecord {
  // Each half is optional by itself, so a selector with a key and no value can be expressed.
  TARVENIX_MODEL_RECORD(TagSelector, "aws.TagSelector", TARVENIX_QUARN_AWS_TAG_SELECTOR_FIELDS)
};

// A volume size derived from a resource amount.
struct DynamicVolumeSize : jsonutil::ModelRecord {
  // These are the inputs of the size only; the resulting number has no field here.
  TARVENIX_MODEL_RECORD(DynamicVolumeSize, "aws.DynamicVolumeSize", TARVENIX_QUARN_AWS_DYNAMIC_VOLUME_SIZE_FIELDS)
};

// A Kubernetes node label.
struct Label : jsonutil::ModelRecord {
  // LaunchSpec keeps labels in a vector, not a map, so order is kept and two labels with the same
  // key can both be present.
  TARVENIX_MODEL_RECORD(Label, "aws.Label", TARVENIX_QUARN_AWS_LABEL_FIELDS)
};

// A Kubernetes node taint.
struct Taint : jsonutil::ModelRecord {
  // A Kubernetes taint may have a key and an effect but no value; Value then stays unset.
  TARVENIX_MODEL_RECORD(Taint, "aws.Taint", TARVENIX_QUARN_AWS_TAINT_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_AUTO_SCALE_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<AutoScaleHeadroom>>, Headrooms, "headrooms,omitempty", SetHeadrooms)

// The field has the same name as its type. Inside the struct the bare name TagSelector means the
// member once that is declared, so the type is written aws::TagSelector to keep the two apart. The
// same holds for DynamicVolumeSize, EBS, ResourceLimits, IAMInstanceProfile, AutoScale and
// ElasticIPPool in the lists below.
#define TARVENIX_QUARN_AWS_ELASTIC_IP_POOL_FIELDS(FIELD) \
  FIELD(std::optional<aws::TagSelector>, TagSelector, "tagSelector,omitempty", SetTagSelector)

// VolumeSize and DynamicVolumeSize are independent optionals, so setting one does not clear the
// other by its type. The two bool fields have three states: unset, false and true. Mind the setter
// spelling: the fields KMSKeyID and SnapshotID pair with SetKMSKeyId and SetSnapshotId.
#define TARVENIX_QUARN_AWS_EBS_FIELDS(FIELD)                                                                      \
  FIELD(std::optional<bool>,                   DeleteOnTermination, "deleteOnTermination,omitempty", SetDeleteOnTermination) \
  FIELD(std::optional<bool>,                   Encrypted,           "encrypted,omitempty",           SetEncrypted)           \
  FIELD(std::optional<std::string>,            KMSKeyID,            "kmsKeyId,omitempty",            SetKMSKeyId)            \
  FIELD(std::optional<std::string>,            SnapshotID,          "snapshotId,omitempty",          SetSnapshotId)          \
  FIELD(std::optional<std::string>,            VolumeType,          "volumeType,omitempty",          SetVolumeType)          \
  FIELD(std::optional<int64_t>,                IOPS,                "iops,omitempty",                SetIOPS)                \
  FIELD(std::optional<int64_t>,                VolumeSize,          "volumeSize,omitempty",          SetVolumeSize)          \
  FIELD(std::optional<aws::DynamicVolumeSize>, DynamicVolumeSize,   "dynamicVolumeSize,omitempty",   SetDynamicVolumeSize)
// clang-format on

// The launch spec's autoscaling headrooms.
struct AutoScale : jsonutil::ModelRecord {
  // An unset Headrooms and one that holds an empty vector are different values. In the JSON a CPU
  // amount sits at "autoScale", then "headrooms", then "cpuPerUnit" in an element of that list.
  TARVENIX_MODEL_RECORD(AutoScale, "aws.AutoScale", TARVENIX_QUARN_AWS_AUTO_SCALE_FIELDS)
};

// The pool is described by its selector alone and has no list of addresses.
struct ElasticIPPool : jsonutil::ModelRecord {
  // std::optional stores its value inline, so TagSelector must be a complete type by this line.
  // Its position relative to the #define doesn't matter, because a row list is expanded only where
  // it is used.
  TARVENIX_MODEL_RECORD(ElasticIPPool, "aws.ElasticIPPool", TARVENIX_QUARN_AWS_ELASTIC_IP_POOL_FIELDS)
};

// The volume of a block device mapping.
struct EBS : jsonutil::ModelRecord {
  // DynamicVolumeSize must be complete here, so its struct has to stay above this one.
  TARVENIX_MODEL_RECORD(EBS, "aws.EBS", TARVENIX_QUARN_AWS_EBS_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_BLOCK_DEVICE_MAPPING_FIELDS(FIELD)                             \
  FIELD(std::optional<std::string>, DeviceName,  "deviceName,omitempty",  SetDeviceName)  \
  FIELD(std::optional<std::string>, NoDevice,    "noDevice,omitempty",    SetNoDevice)    \
  FIELD(std::optional<std::string>, VirtualName, "virtualName,omitempty", SetVirtualName) \
  FIELD(std::optional<aws::EBS>,    EBS,         "ebs,omitempty",         SetEBS)
// clang-format on

struct BlockDeviceMapping : jsonutil::ModelRecord {
  // NoDevice is text, not a flag, so it is read as a string. EBS is optional: a mapping may name a
  // device and carry no volume record.
  TARVENIX_MODEL_RECORD(BlockDeviceMapping, "aws.BlockDeviceMapping", TARVENIX_QUARN_AWS_BLOCK_DEVICE_MAPPING_FIELDS)
};

// clang-format off
// QuarnID is the id of the cluster the launch spec belongs to. CreatedAt and
// UpdatedAt are set by the service only: RFC 3339 text, checked when an
// answer is read.
#define TARVENIX_QUARN_AWS_LAUNCH_SPEC_FIELDS(FIELD)                                                                          \
  FIELD(std::optional<std::string>,                     ID,                  "id,omitempty",                  SetId)                  \
  FIELD(std::optional<std::string>,                     Name,                "name,omitempty",                SetName)                \
  FIELD(std::optional<std::string>,                     QuarnID,             "quarnId,omitempty",             SetQuarnId)             \
  FIELD(std::optional<std::string>,                     ImageID,             "imageId,omitempty",             SetImageId)             \
  FIELD(std::optional<std::string>,                     UserData,            "userData,omitempty",            SetUserData)            \
  FIELD(std::optional<int64_t>,                         RootVolumeSize,      "rootVolumeSize,omitempty",      SetRootVolumeSize)      \
  FIELD(std::optional<std::vector<std::string>>,        SecurityGroupIDs,    "securityGroupIds,omitempty",    SetSecurityGroupIDs)    \
  FIELD(std::optional<std::vector<std::string>>,        SubnetIDs,           "subnetIds,omitempty",           SetSubnetIDs)           \
  FIELD(std::optional<std::vector<std::string>>,        InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<aws::LaunchSpecStrategy>,         Strategy,            "strategy,omitempty",            SetStrategy)            \
  FIELD(std::optional<aws::ResourceLimits>,             ResourceLimits,      "resourceLimits,omitempty",      SetResourceLimits)      \
  FIELD(std::optional<aws::IAMInstanceProfile>,         IAMInstanceProfile,  "iamInstanceProfile,omitempty",  SetIAMInstanceProfile)  \
  FIELD(std::optional<aws::AutoScale>,                  AutoScale,           "autoScale,omitempty",           SetAutoScale)           \
  FIELD(std::optional<aws::ElasticIPPool>,              ElasticIPPool,       "elasticIpPool,omitempty",       SetElasticIPPool)       \
  FIELD(std::optional<std::vector<BlockDeviceMapping>>, BlockDeviceMappings, "blockDeviceMappings,omitempty", SetBlockDeviceMappings) \
  FIELD(std::optional<std::vector<Label>>,              Labels,              "labels,omitempty",              SetLabels)              \
  FIELD(std::optional<std::vector<Taint>>,              Taints,              "taints,omitempty",              SetTaints)              \
  FIELD(std::optional<std::vector<Tag>>,                Tags,                "tags,omitempty",                SetTags)                \
  FIELD(std::optional<std::string>,                     CreatedAt,           "createdAt,omitempty",           TARVENIX_NO_SETTER)     \
  FIELD(std::optional<std::string>,                     UpdatedAt,           "updatedAt,omitempty",           TARVENIX_NO_SETTER)
// clang-format on

// One launch spec.
struct LaunchSpec : jsonutil::ModelRecord {
  // To add a field at the end, first give the present last row a trailing backslash, or the new
  // row falls outside the macro. A field type must not contain a bare comma: std::map<K, V> would
  // be split into two macro arguments, since angle brackets don't protect it, and needs an alias.
  // TARVENIX_NO_SETTER fills the setter column for fields the caller must not set.
  // IAMInstanceProfile and Tag are not declared in this header and have to come from its includes.
  TARVENIX_MODEL_RECORD(LaunchSpec, "aws.LaunchSpec", TARVENIX_QUARN_AWS_LAUNCH_SPEC_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_AWS_LAUNCH_SPEC_STRATEGY_FIELDS
#undef TARVENIX_QUARN_AWS_RESOURCE_LIMITS_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALE_HEADROOM_FIELDS
#undef TARVENIX_QUARN_AWS_TAG_SELECTOR_FIELDS
#undef TARVENIX_QUARN_AWS_DYNAMIC_VOLUME_SIZE_FIELDS
#undef TARVENIX_QUARN_AWS_LABEL_FIELDS
#undef TARVENIX_QUARN_AWS_TAINT_FIELDS
#undef TARVENIX_QUARN_AWS_AUTO_SCALE_FIELDS
#undef TARVENIX_QUARN_AWS_ELASTIC_IP_POOL_FIELDS
#undef TARVENIX_QUARN_AWS_EBS_FIELDS
#undef TARVENIX_QUARN_AWS_BLOCK_DEVICE_MAPPING_FIELDS
#undef TARVENIX_QUARN_AWS_LAUNCH_SPEC_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws

// Built once, in launch_spec.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::aws::LaunchSpec);
