// What the JSON templates need to know about member types.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/tag.h"

namespace tarvenix::apiclient::jsonutil {

template <class T>
concept Record = requires {
  typename T::TarvenixRecordKind;
  typename T::TarvenixEmbedded;
  T::Fields();
  T::kTypeName;
};

template <class T>
concept ModelRecordType = Record<T> && std::same_as<typename T::TarvenixRecordKind, ModelRecord>;

template <class T>
concept PlainRecordType = Record<T> && std::is_void_v<typename T::TarvenixRecordKind>;

// A model record that embeds another (as its base class).
template <class T>
concept EmbeddingRecord = ModelRecordType<T> && !std::is_void_v<typename T::TarvenixEmbedded>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The type an optional holds, or the type itself.
template <class T>
struct Deref {
  using type = T;
};
template <class T>
struct Deref<std::optional<T>> {
  using type = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
inline constexpr bool kIsList = IsVector<T>::value;
template <class T>
inline constexpr bool kIsMap = IsStringMap<T>::value;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

template <class T>
concept Text = std::same_as<T, std::string>;

// The member kinds of the null-aware rules.
//  - reference: an optional value or sub-record (absent = holds nothing), or a
//    free-form JSON value;
//  - list / map: an optional vector or string-keyed map (absent and empty are
//    two states, both "empty"), or a bare vector or map.
template <class M>
struct MemberKind {
  static constexpr bool kList = kIsList<M>;
  static constexpr bool kMap = kIsMap<M>;
  static constexpr bool kReference = std::same_as<M, nlohmann::json>;
};
template <class T>
struct MemberKind<std::optional<T>> {
  static constexpr bool kList = kIsList<T>;
  static constexpr bool kMap = kIsMap<T>;
  static constexpr bool kReference = !kList && !kMap;
};

// Whether a value counts as empty: false, zero, empty text, list or map, an
// absent optional (for lists and maps also a present one without members), a
// null free-form value. A record held by value is never empty; a present
// optional value is never empty, whatever it holds.
template <class T>
constexpr bool IsEmptyValue(T const& v) {
  if constexpr (std::same_as<T, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (Text<T> || kIsList<T> || kIsMap<T>) {
    return v.empty();
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return v.is_null();
  } else if constexpr (IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if constexpr (kIsList<Inner> || kIsMap<Inner>) {
      return !v.has_value() || v->empty();
    } else {
      return !v.has_value();
    }
  } else {
    return false;
  }
}

// Whether a member holds nothing at all (an absent optional, a null
// free-form value).
template <class T>
constexpr bool HoldsNothing(T const& v) {
  if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return v.is_null();
  } else {
    return false;
  }
}

// Visits each row of a record's field table in declaration order until the
// visitor returns false.
template <class R, class F>
constexpr bool ForEachField(F&& f) {
  return std::apply([&](auto const&... field) { return (f(field) && ...); }, R::Fields());
}

// Whether every tag of a model record parses (used by a compile-time check).
template <class R>
constexpr bool TagsAreWellFormed() {
  return ForEachField<R>([](auto const& field) {
    return field.tag.empty() || TryParseJSONTag(field.tag).has_value();
  });
}

// A record that keeps malformed tags on purpose (to exercise the run-time
// error path) declares `static constexpr bool kUncheckedTagsForTesting = true;`.
template <class R>
inline constexpr bool kCheckTagsAtCompileTime = !requires { R::kUncheckedTagsForTesting; };

// The record's type name without its package qualifier ("Group" of "aws.Group").
template <class R>
constexpr std::string_view ShortTypeName() {
  std::string_view name = R::kTypeName;
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// The type's name as Go's encoding/json spells it in its errors.
template <class T>
std::string GoTypeName() {
  if constexpr (std::same_as<T, bool>) {
    return "bool";
  } else if constexpr (std::same_as<T, int64_t> || std::same_as<T, int>) {
    return "int";
  } else if constexpr (std::same_as<T, int32_t>) {
    return "int32";
  } else if constexpr (std::same_as<T, int16_t>) {
    return "int16";
  } else if constexpr (std::same_as<T, int8_t>) {
    return "int8";
  } else if constexpr (std::same_as<T, uint64_t> || std::same_as<T, unsigned>) {
    return "uint";
  } else if constexpr (std::same_as<T, uint32_t>) {
    return "uint32";
  } else if constexpr (std::same_as<T, uint16_t>) {
    return "uint16";
  } else if constexpr (std::same_as<T, uint8_t>) {
    return "uint8";
  } else if constexpr (std::same_as<T, double>) {
    return "float64";
  } else if constexpr (std::same_as<T, float>) {
    return "float32";
  } else if constexpr (Text<T>) {
    return "string";
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return "interface {}";
  } else if constexpr (IsOptional<T>::value) {
    return "*" + GoTypeName<typename T::value_type>();
  } else if constexpr (kIsList<T>) {
    return "[]" + GoTypeName<typename T::value_type>();
  } else if constexpr (kIsMap<T>) {
    return "map[string]" + GoTypeName<typename T::mapped_type>();
  } else if constexpr (Record<T>) {
    return std::string(T::kTypeName);
  } else {
    return "unknown";
  }
}

}  // namespace tarvenix::apiclient::jsonutil
