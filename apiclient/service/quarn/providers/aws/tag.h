// The key/value tag of the cluster model: Kubernetes clusters and their launch
// specs, ECS clusters and their launch specs all carry it.
#pragma once

#include <optional>
#include <string>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::quarn::aws {

// clang-format off
// A tag travels as "tagKey" and "tagValue".
#define TARVENIX_QUARN_AWS_TAG_FIELDS(FIELD)                             \
  FIELD(std::optional<std::string>, Key,   "tagKey,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "tagValue,omitempty", SetValue)
// clang-format on

struct Tag : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Tag, "aws.Tag", TARVENIX_QUARN_AWS_TAG_FIELDS)
};

// The row list is expanded above; it is not for use elsewhere.
#undef TARVENIX_QUARN_AWS_TAG_FIELDS

}  // namespace tarvenix::apiclient::quarn::aws
