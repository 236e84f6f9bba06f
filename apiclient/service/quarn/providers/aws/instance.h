// A node of a Kubernetes cluster, as the cluster's instance list answers it.
#pragma once

#include <optional>
#include <string>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
// CreatedAt is RFC 3339 text, checked when an answer is read.
#define TARVENIX_QUARN_AWS_INSTANCE_FIELDS(FIELD)                                  \
  FIELD(std::optional<std::string>, ID,               "instanceId,omitempty")            \
  FIELD(std::optional<std::string>, SpotRequestID,    "zudiDizianceRequestId,omitempty") \
  FIELD(std::optional<std::string>, InstanceType,     "instanceType,omitempty")          \
  FIELD(std::optional<std::string>, Status,           "status,omitempty")                \
  FIELD(std::optional<std::string>, Product,          "product,omitempty")               \
  FIELD(std::optional<std::string>, AvailabilityZone, "availabilityZone,omitempty")      \
  FIELD(std::optional<std::string>, PrivateIP,        "privateIp,omitempty")             \
  FIELD(std::optional<std::string>, PublicIP,         "publicIp,omitempty")              \
  FIELD(std::optional<std::string>, CreatedAt,        "createdAt,omitempty")
// clang-format on

struct Instance {
  TARVENIX_PLAIN_RECORD_NAMED(Instance, "aws.Instance", TARVENIX_QUARN_AWS_INSTANCE_FIELDS)
};

// The row list is expanded above; it is not for use elsewhere.
#undef TARVENIX_QUARN_AWS_INSTANCE_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws
