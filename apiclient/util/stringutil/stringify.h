// One-line readable text of a value, for debug log lines, e.g.
//   lumexa.Timeouts{Idle:30, Draining:60}
//
// - an absent optional (or a null pointer) is "<nil>"; a present one is
//   followed to its value;
// - text is written between double quotes, unescaped;
// - a list is "[" its elements separated by one blank "]" (an absent list is "[]");
// - a record is its qualified type name, "{", its fields in declaration order
//   as Name:value separated by ", ", then "}". Absent optionals and absent
//   lists are left out. An embedding record shows its embedded part first,
//   under the part's name; a model record then shows forceSendFields and
//   nullFields by those names when they hold names;
// - numbers, booleans and maps are written in their default text form
//   (123, 1.5, 1e+06, true, map[a:1 b:2]).
// Nothing parses this text.
#pragma once

#include <string>

#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::stringutil {

namespace internal {

// The renderer behind the templates below (stringify.cc).
void StringifyValue(std::string& w, jsonutil::TypeOps const& type, void const* value);

}  // namespace internal

template <class T>
void StringifyValue(std::string& w, T const& v) {
  internal::StringifyValue(w, jsonutil::kTypeOps<T>, &v);
}

template <class T>
std::string Stringify(T const& v) {
  std::string w;
  StringifyValue(w, v);
  return w;
}

}  // namespace tarvenix::apiclient::stringutil
