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

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/writer.h"

namespace tarvenix::apiclient::stringutil {

template <class T>
void StringifyValue(std::string& w, T const& v);

namespace internal {

namespace ju = ::tarvenix::apiclient::jsonutil;

template <class T>
void WriteField(std::string& w, bool& sep, std::string_view name, T const& v) {
  if constexpr (ju::IsOptional<T>::value) {
    if (!v.has_value()) return;  // an absent reference or list
  } else if constexpr (std::is_pointer_v<T>) {
    if (v == nullptr) return;
  }
  if (sep) w += ", ";
  sep = true;
  w += name;
  w += ':';
  StringifyValue(w, v);
}

// The two lists of a model record: like a list of text, left out while empty.
inline void WriteNames(std::string& w, bool& sep, std::string_view name, std::vector<std::string> const& names) {
  if (names.empty()) return;
  if (sep) w += ", ";
  sep = true;
  w += name;
  w += ':';
  StringifyValue(w, names);
}

template <class R>
void WriteRecordFields(std::string& w, bool& sep, R const& r) {
  if constexpr (ju::EmbeddingRecord<R>) {
    using E = typename R::TarvenixEmbedded;
    if (sep) w += ", ";
    sep = true;
    w += R::kEmbeddedName;
    w += ':';
    StringifyValue(w, static_cast<E const&>(r));
  }
  ju::ForEachField<R>([&](auto const& field) {
    WriteField(w, sep, field.name, r.*(field.member));
    return true;
  });
  if constexpr (ju::ModelRecordType<R>) {
    WriteNames(w, sep, "forceSendFields", r.R::forceSendFields);
    WriteNames(w, sep, "nullFields", r.R::nullFields);
  }
}

}  // namespace internal

template <class T>
void StringifyValue(std::string& w, T const& v) {
  namespace ju = ::tarvenix::apiclient::jsonutil;
  if constexpr (ju::IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if (v.has_value()) {
      StringifyValue(w, *v);
    } else if constexpr (ju::kIsList<Inner>) {
      w += "[]";
    } else if constexpr (ju::kIsMap<Inner>) {
      w += "map[]";
    } else {
      w += "<nil>";
    }
  } else if constexpr (std::is_pointer_v<T>) {
    if (v == nullptr) {
      w += "<nil>";
    } else {
      StringifyValue(w, *v);
    }
  } else if constexpr (ju::Text<T> || std::same_as<T, std::string_view>) {
    w += '"';
    w += v;
    w += '"';
  } else if constexpr (std::same_as<T, bool>) {
    w += v ? "true" : "false";
  } else if constexpr (ju::Integer<T>) {
    w += std::to_string(v);
  } else if constexpr (std::same_as<T, double>) {
    w += ju::FormatDoubleText(v);
  } else if constexpr (std::same_as<T, float>) {
    w += ju::FormatFloatText(v);
  } else if constexpr (ju::kIsList<T>) {
    w += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) w += ' ';
      StringifyValue(w, v[i]);
    }
    w += ']';
  } else if constexpr (ju::kIsMap<T>) {
    w += "map[";
    bool first = true;
    for (auto const& [k, e] : v) {
      if (!first) w += ' ';
      first = false;
      w += k;
      w += ':';
      if constexpr (ju::Text<typename T::mapped_type>) {
        w += e;
      } else {
        StringifyValue(w, e);
      }
    }
    w += ']';
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    w += v.is_null() ? std::string("<nil>") : v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else if constexpr (ju::Record<T>) {
    w += T::kTypeName;
    w += '{';
    bool sep = false;
    internal::WriteRecordFields(w, sep, v);
    w += '}';
  } else {
    static_assert(!sizeof(T*), "no readable text for this type");
  }
}

template <class T>
std::string Stringify(T const& v) {
  std::string w;
  StringifyValue(w, v);
  return w;
}

}  // namespace tarvenix::apiclient::stringutil
