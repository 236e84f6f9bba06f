// What the JSON walkers need to know about member types.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/tag.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::jsonutil {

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

namespace internal {

// The same questions asked of a described value (traits.cc).
struct MemberKinds {
  bool list = false;
  bool map = false;
  bool reference = false;
};
MemberKinds KindsOf(TypeOps const& type);
bool IsEmpty(TypeOps const& type, void const* value);
bool HoldsNothingAt(TypeOps const& type, void const* value);
std::string GoTypeNameOf(TypeOps const& type);
// "Group" of "aws.Group".
std::string_view ShortName(std::string_view qualified);

// Numbers of any width, read and written through their description.
int64_t ReadInt(TypeOps const& type, void const* value);
uint64_t ReadUint(TypeOps const& type, void const* value);
double ReadFloat(TypeOps const& type, void const* value);
void WriteInt(TypeOps const& type, void* value, int64_t v);
void WriteUint(TypeOps const& type, void* value, uint64_t v);
void WriteFloat(TypeOps const& type, void* value, double v);

// A member of a record; the walkers only read through the const form.
inline void const* MemberOf(FieldType const& field, void const* record) {
  return field.member(const_cast<void*>(record));
}

}  // namespace internal

// Whether a value counts as empty: false, zero, empty text, list or map, an
// absent optional (for lists and maps also a present one without members), a
// null free-form value. A record held by value is never empty; a present
// optional value is never empty, whatever it holds.
template <class T>
bool IsEmptyValue(T const& v) {
  return internal::IsEmpty(kTypeOps<T>, &v);
}

// Whether a member holds nothing at all (an absent optional, a null
// free-form value).
template <class T>
bool HoldsNothing(T const& v) {
  return internal::HoldsNothingAt(kTypeOps<T>, &v);
}

// Visits each row of a record's field table in declaration order until the
// visitor returns false.
template <class R, class F>
bool ForEachField(F&& f) {
  for (FieldType const& field : internal::DescriptorOf<R>().fields) {
    if (!f(field)) return false;
  }
  return true;
}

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
  return internal::GoTypeNameOf(kTypeOps<T>);
}

}  // namespace tarvenix::apiclient::jsonutil
