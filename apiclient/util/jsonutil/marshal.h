// Writing records and values as JSON.
//
//   MarshalJSON(modelRecord)  the record's null-aware JSON object, keys sorted
//   Marshal(value)            any value by the ordinary writer rules; model
//                             records inside are written by MarshalJSON
//   MarshalIndent(value)      Marshal, indented by two blanks (log lines)
//   ToJSONValue(value)        Marshal, read back as a nlohmann::json value
//
// The null-aware rules for a model record, field by field in declaration order:
//   - a field named in nullFields is written as null; if it holds a value the
//     record fails: field "X" in `nullFields` has non-empty value;
//   - otherwise an optional value or sub-record is written when present (also
//     when it holds 0, false or empty text) and never when absent;
//   - a list or map is written when it has members or is named in
//     forceSendFields (an absent one is then written as [] or {});
//   - ",omitempty,string" fields are written as the JSON text of their value;
//   - the embedded part of an embedding record is written by these same rules
//     with its own two lists, and its keys are merged into the object.
// No text comes out with a trailing line feed.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/tag.h"
#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/types.h"
#include "apiclient/util/jsonutil/writer.h"
#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

namespace internal {

// The walkers behind the templates below (marshal.cc).
Result<std::string> MarshalModel(RecordType const& type, void const* record);
Status Encode(std::string& out, TypeOps const& type, void const* value);
Result<std::string> MarshalValue(TypeOps const& type, void const* value);
// The default text form of a value, for ",string" fields.
std::string FormatAsString(TypeOps const& type, void const* value);

}  // namespace internal

template <class R>
  requires ModelRecordType<R>
Result<std::string> MarshalJSON(R const& record) {
  return internal::MarshalModel(internal::DescriptorOf<R>(), &record);
}

template <class T>
Result<std::string> Marshal(T const& v) {
  return internal::MarshalValue(kTypeOps<T>, &v);
}

template <class T>
Result<std::string> MarshalIndent(T const& v) {
  auto compact = Marshal(v);
  if (!compact) return compact;
  return Indent(*compact);
}

template <class T>
Result<nlohmann::json> ToJSONValue(T const& v) {
  auto text = Marshal(v);
  if (!text) return std::move(text).error();
  return ParseText(*text);
}

}  // namespace tarvenix::apiclient::jsonutil
