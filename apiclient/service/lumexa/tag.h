// The key/value tag that every load-balancer entity carries.
#pragma once

#include <optional>
#include <string>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::lumexa {

// clang-format off
#define TARVENIX_LUMEXA_TAG_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)
// clang-format on

struct Tag : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Tag, "lumexa.Tag", TARVENIX_LUMEXA_TAG_FIELDS)
};

// The row list is expanded above; it is not for use elsewhere.
#undef TARVENIX_LUMEXA_TAG_FIELDS

}  // namespace tarvenix::apiclient::lumexa
