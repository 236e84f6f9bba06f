// Right-sizing: the CPU and memory that the service suggests for a Kubernetes
// deployment of a cluster, beside what it requests today.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
#define TARVENIX_QUARN_AWS_RESOURCE_SUGGESTION_FIELDS(FIELD)                  \
  FIELD(std::optional<std::string>, DeploymentName,  "deploymentName,omitempty")  \
  FIELD(std::optional<std::string>, Namespace,       "namespace,omitempty")       \
  FIELD(std::optional<int64_t>,     SuggestedCPU,    "suggestedCPU,omitempty")    \
  FIELD(std::optional<int64_t>,     RequestedCPU,    "requestedCPU,omitempty")    \
  FIELD(std::optional<int64_t>,     SuggestedMemory, "suggestedMemory,omitempty") \
  FIELD(std::optional<int64_t>,     RequestedMemory, "requestedMemory,omitempty")
// clang-format on

// A suggestion for one deployment.
struct ResourceSuggestion {
  TARVENIX_PLAIN_RECORD_NAMED(ResourceSuggestion, "aws.ResourceSuggestion",
                              TARVENIX_QUARN_AWS_RESOURCE_SUGGESTION_FIELDS)
};

// The row list is expanded above; it is not for use elsewhere.
#undef TARVENIX_QUARN_AWS_RESOURCE_SUGGESTION_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws
