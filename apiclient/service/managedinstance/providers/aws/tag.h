// The key/value tag of a managed instance's launch spec.
#pragma once

#include <optional>
#include <string>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::managedinstance::aws {

// clang-format off
// A tag travels as "tagKey" and "tagValue".
#define TARVENIX_MANAGED_INSTANCE_TAG_FIELDS(FIELD)                      \
  FIELD(std::optional<std::string>, Key,   "tagKey,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "tagValue,omitempty", SetValue)
// clang-format on

struct Tag : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Tag, "aws.Tag", TARVENIX_MANAGED_INSTANCE_TAG_FIELDS)
};

// The row list is expanded above; it is not for use elsewhere.
#undef TARVENIX_MANAGED_INSTANCE_TAG_FIELDS

}  // namespace tarvenix::apiclient::managedinstance::aws
