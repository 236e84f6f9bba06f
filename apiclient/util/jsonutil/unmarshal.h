// Reading records and values from JSON, as the service's answers carry them.
//
//   Unmarshal<T>(json)        T filled from a parsed value
//   UnmarshalText<T>(text)    the same from JSON text
//
// Each field is filled from its key (the tag's text before the first comma);
// when no member has exactly that key, a member whose key matches it without
// regard to ASCII case is taken. Unknown keys are ignored, null leaves a field
// absent, and the keys of an embedded part fill the embedded part (a key the
// embedding record declares itself goes to the embedding record only).
// ",string" fields are read from a JSON string holding the value's JSON text.
// A value of the wrong kind fails the whole read, e.g.
//   json: cannot unmarshal string into Go struct field Capacity.capacity.minimum of type int
// (the innermost record's name, then the keys from the top). The two lists of
// a model record are never filled by reading.
#pragma once

#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/tag.h"
#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/types.h"
#include "apiclient/util/jsonutil/writer.h"
#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

namespace internal {

// The reader behind the templates below (unmarshal.cc): fills `out`, a value
// of the described type, from j.
Status DecodeInto(nlohmann::json const& j, TypeOps const& type, void* out);

}  // namespace internal

template <class T>
Result<T> Unmarshal(nlohmann::json const& j) {
  static_assert(!std::is_pointer_v<T> && !std::is_same_v<T, std::string_view>, "cannot read this type from JSON");
  T out{};
  if (auto st = internal::DecodeInto(j, kTypeOps<T>, &out); !st) return std::move(st).error();
  return out;
}

template <class T>
Result<T> UnmarshalText(std::string_view text) {
  auto j = ParseText(text);
  if (!j) return std::move(j).error();
  return Unmarshal<T>(*j);
}

}  // namespace tarvenix::apiclient::jsonutil
