// A launch spec of an ECS cluster (a named template for container instances,
// tied to its cluster by the cluster's id) with the records it is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/providers/aws/quarn_ecs.h"
#include "apiclient/service/quarn/providers/aws/tag.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_ATTRIBUTE_FIELDS(FIELD)                   \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// No GPU here.
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_HEADROOM_FIELDS(FIELD)                            \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)
// clang-format on

// An ECS container-instance attribute.
struct ECSAttribute : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSAttribute, "aws.ECSAttribute", TARVENIX_QUARN_AWS_ECS_ATTRIBUTE_FIELDS)
};

struct ECSAutoScaleHeadroom : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSAutoScaleHeadroom, "aws.ECSAutoScaleHeadroom",
                        TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_HEADROOM_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<ECSAutoScaleHeadroom>>, Headrooms, "headrooms,omitempty", SetHeadrooms)
// clang-format on

// The launch spec's autoscaling headrooms.
struct ECSAutoScale : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSAutoScale, "aws.ECSAutoScale", TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_FIELDS)
};

// clang-format off
// QuarnID is the id of the ECS cluster the launch spec belongs to. CreatedAt
// and UpdatedAt are set by the service only: RFC 3339 text, checked when an
// answer is read.
#define TARVENIX_QUARN_AWS_ECS_LAUNCH_SPEC_FIELDS(FIELD)                                                                        \
  FIELD(std::optional<std::string>,                        ID,                  "id,omitempty",                  SetId)                  \
  FIELD(std::optional<std::string>,                        Name,                "name,omitempty",                SetName)                \
  FIELD(std::optional<std::string>,                        QuarnID,             "quarnId,omitempty",             SetQuarnId)             \
  FIELD(std::optional<std::string>,                        ImageID,             "imageId,omitempty",             SetImageId)             \
  FIELD(std::optional<std::string>,                        UserData,            "userData,omitempty",            SetUserData)            \
  FIELD(std::optional<std::vector<std::string>>,           SecurityGroupIDs,    "securityGroupIds,omitempty",    SetSecurityGroupIDs)    \
  FIELD(std::optional<aws::ECSAutoScale>,                  AutoScale,           "autoScale,omitempty",           SetAutoScale)           \
  FIELD(std::optional<aws::ECSIAMInstanceProfile>,         IAMInstanceProfile,  "iamInstanceProfile,omitempty",  SetIAMInstanceProfile)  \
  FIELD(std::optional<std::vector<ECSAttribute>>,          Attributes,          "attributes,omitempty",          SetAttributes)          \
  FIELD(std::optional<std::vector<ECSBlockDeviceMapping>>, BlockDeviceMappings, "blockDeviceMappings,omitempty", SetBlockDeviceMappings) \
  FIELD(std::optional<std::vector<Tag>>,                   Tags,                "tags,omitempty",                SetTags)                \
  FIELD(std::optional<std::vector<std::string>>,           InstanceTypes,       "instanceTypes,omitempty",       SetInstanceTypes)       \
  FIELD(std::optional<std::string>,                        CreatedAt,           "createdAt,omitempty",           TARVENIX_NO_SETTER)     \
  FIELD(std::optional<std::string>,                        UpdatedAt,           "updatedAt,omitempty",           TARVENIX_NO_SETTER)
// clang-format on

// One ECS launch spec.
struct ECSLaunchSpec : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ECSLaunchSpec, "aws.ECSLaunchSpec", TARVENIX_QUARN_AWS_ECS_LAUNCH_SPEC_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_AWS_ECS_ATTRIBUTE_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_HEADROOM_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_AUTO_SCALE_FIELDS
#undef TARVENIX_QUARN_AWS_ECS_LAUNCH_SPEC_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws

// Built once, in launch_spec_ecs.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::aws::ECSLaunchSpec);
