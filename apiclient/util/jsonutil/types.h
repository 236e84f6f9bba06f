// Run-time descriptions of member types and records, for the JSON walkers.
//
// The walkers (writing, reading, readable rendering) are ordinary functions
// compiled once, in jsonutil's and stringutil's .cc files. They see a value
// only through a TypeOps: what kind of value it is and, for optionals, lists,
// maps and records, a few plain functions that reach inside it. One TypeOps
// exists per distinct member type (kTypeOps<T>), and one RecordType per
// record (DescriptorOf<R>()), built from the record's row list. Nothing here
// is instantiated per field or per walker.
//
// DescriptorOf<R>() is instantiated, with the descriptors of every record and
// member type reachable from R, in each file that writes, reads or renders R.
// For a record at the top of a large tree of records, declare it once in the
// record's header and instantiate it once in a .cc, at global scope and with
// the type spelled in full:
//
//   TARVENIX_JSON_EXTERN(tarvenix::apiclient::vandrell::aws::Group);       // header
//   TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::vandrell::aws::Group);  // .cc
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apiclient/util/jsonutil/tag.h"

namespace tarvenix::apiclient::jsonutil {

struct ModelRecord;

// A type declared with one of the record macros of record.h.
template <class T>
concept Record = requires {
  typename T::TarvenixRecordKind;
  typename T::TarvenixEmbedded;
  T::kTypeName;
};

template <class T>
concept ModelRecordType = Record<T> && std::same_as<typename T::TarvenixRecordKind, ModelRecord>;

template <class T>
concept PlainRecordType = Record<T> && std::is_void_v<typename T::TarvenixRecordKind>;

// A model record that embeds another (as its base class).
template <class T>
concept EmbeddingRecord = ModelRecordType<T> && !std::is_void_v<typename T::TarvenixEmbedded>;

enum class TypeKind : uint8_t {
  kBool,
  kInt,       // signed integer of `width` bytes
  kUint,      // unsigned integer of `width` bytes
  kFloat,     // float (width 4) or double (width 8)
  kText,      // std::string
  kTextView,  // std::string_view (written and rendered, never read)
  kJSON,      // nlohmann::json, a free-form value
  kOptional,  // std::optional<element>
  kPointer,   // element const* (rendered only)
  kList,      // std::vector<element>
  kMap,       // std::map<std::string, element>
  kRecord,
};

struct RecordType;

// One member of a map, as the walkers see it.
struct MapEntry {
  std::string const* key;
  void const* value;
};

// What the walkers know of one type. The functions that do not apply to the
// kind are null.
struct TypeOps {
  TypeKind kind;
  uint8_t width = 0;          // numbers: size in bytes
  std::string_view goName{};  // numbers: the name Go gives the type ("int", "float64")
  TypeOps const* element = nullptr;  // optional, pointer, list, map
  RecordType const& (*record)() = nullptr;

  // optional and pointer
  bool (*has)(void const*) = nullptr;
  void const* (*get)(void const*) = nullptr;  // the held value; only when has()
  void* (*emplace)(void*) = nullptr;          // optional: holds a fresh value, returned
  void (*reset)(void*) = nullptr;             // optional: holds nothing

  // list and map
  size_t (*size)(void const*) = nullptr;
  void (*clear)(void*) = nullptr;
  void const* (*at)(void const*, size_t) = nullptr;                  // list
  void* (*append)(void*) = nullptr;                                  // list: a fresh last element
  void (*entries)(void const*, std::vector<MapEntry>&) = nullptr;    // map, in key order
  void* (*insert)(void*, std::string const& key) = nullptr;          // map: the value under key
};

// One row of a record.
struct FieldType {
  std::string_view name{};  // declared name
  std::string_view tag{};   // JSON tag
  TypeOps const* type = nullptr;
  void* (*member)(void* record) = nullptr;  // the member inside a record
};

struct RecordType {
  std::string_view name;  // qualified type name, "aws.Group"
  bool model = false;
  std::span<FieldType const> fields;
  // Model records: the record's own two lists.
  std::vector<std::string>* (*forceSendFields)(void*) = nullptr;
  std::vector<std::string>* (*nullFields)(void*) = nullptr;
  // Embedding records: the embedded part.
  RecordType const& (*embedded)() = nullptr;
  std::string_view embeddedName{};
  void* (*embeddedPart)(void*) = nullptr;
};

namespace internal {

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStdStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStdStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
constexpr TypeOps MakeOps();

}  // namespace internal

// The description of T.
template <class T>
inline constexpr TypeOps kTypeOps = internal::MakeOps<T>();

namespace internal {

// The description of record R. Not inline, so that TARVENIX_JSON_EXTERN can
// keep it to one file.
template <class R>
RecordType const& DescriptorOf();

// Go's name of a number type, as its JSON errors spell it.
template <class T>
constexpr std::string_view GoNumberName() {
  if constexpr (std::same_as<T, int64_t> || std::same_as<T, int>) {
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
  } else {
    return "unknown";
  }
}

template <class T>
constexpr TypeOps MakeOps() {
  if constexpr (std::same_as<T, bool>) {
    return TypeOps{.kind = TypeKind::kBool};
  } else if constexpr (std::integral<T>) {
    return TypeOps{.kind = std::is_signed_v<T> ? TypeKind::kInt : TypeKind::kUint,
                   .width = sizeof(T),
                   .goName = GoNumberName<T>()};
  } else if constexpr (std::same_as<T, double> || std::same_as<T, float>) {
    return TypeOps{.kind = TypeKind::kFloat, .width = sizeof(T), .goName = GoNumberName<T>()};
  } else if constexpr (std::same_as<T, std::string>) {
    return TypeOps{.kind = TypeKind::kText};
  } else if constexpr (std::same_as<T, std::string_view>) {
    return TypeOps{.kind = TypeKind::kTextView};
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return TypeOps{.kind = TypeKind::kJSON};
  } else if constexpr (IsStdOptional<T>::value) {
    using E = typename T::value_type;
    return TypeOps{
        .kind = TypeKind::kOptional,
        .element = &kTypeOps<E>,
        .has = +[](void const* p) { return static_cast<T const*>(p)->has_value(); },
        .get = +[](void const* p) -> void const* { return &**static_cast<T const*>(p); },
        .emplace = +[](void* p) -> void* { return &static_cast<T*>(p)->emplace(); },
        .reset = +[](void* p) { static_cast<T*>(p)->reset(); },
    };
  } else if constexpr (std::is_pointer_v<T>) {
    using E = std::remove_cv_t<std::remove_pointer_t<T>>;
    return TypeOps{
        .kind = TypeKind::kPointer,
        .element = &kTypeOps<E>,
        .has = +[](void const* p) { return *static_cast<T const*>(p) != nullptr; },
        .get = +[](void const* p) -> void const* { return *static_cast<T const*>(p); },
    };
  } else if constexpr (IsStdVector<T>::value) {
    using E = typename T::value_type;
    return TypeOps{
        .kind = TypeKind::kList,
        .element = &kTypeOps<E>,
        .size = +[](void const* p) { return static_cast<T const*>(p)->size(); },
        .clear = +[](void* p) { static_cast<T*>(p)->clear(); },
        .at = +[](void const* p, size_t i) -> void const* { return &(*static_cast<T const*>(p))[i]; },
        .append = +[](void* p) -> void* { return &static_cast<T*>(p)->emplace_back(); },
    };
  } else if constexpr (IsStdStringMap<T>::value) {
    using E = typename T::mapped_type;
    return TypeOps{
        .kind = TypeKind::kMap,
        .element = &kTypeOps<E>,
        .size = +[](void const* p) { return static_cast<T const*>(p)->size(); },
        .clear = +[](void* p) { static_cast<T*>(p)->clear(); },
        .entries =
            +[](void const* p, std::vector<MapEntry>& out) {
              for (auto const& [k, v] : *static_cast<T const*>(p)) out.push_back(MapEntry{&k, &v});
            },
        .insert = +[](void* p, std::string const& key) -> void* {
          return &static_cast<T*>(p)->try_emplace(key).first->second;
        },
    };
  } else if constexpr (Record<T>) {
    return TypeOps{.kind = TypeKind::kRecord, .record = &DescriptorOf<T>};
  } else {
    static_assert(!sizeof(T*), "no JSON form for this type");
  }
}

// One entry of a record's row table (the member pointer only names the type).
template <class S, class M>
constexpr FieldType Row(std::string_view name, std::string_view tag, M S::*, void* (*member)(void*)) {
  return FieldType{name, tag, &kTypeOps<M>, member};
}

// The record's rows; the table ends in an empty row, so that a record
// without rows still has one.
template <class R>
constexpr auto RowsOf() {
  return R::template TarvenixFields<R>();
}

constexpr bool ModelTagsAreWellFormed(std::span<FieldType const> fields) {
  for (auto const& field : fields) {
    if (!field.tag.empty() && !TryParseJSONTag(field.tag).has_value()) return false;
  }
  return true;
}

template <class R>
constexpr RecordType MakeRecordType(std::span<FieldType const> fields) {
  RecordType type{.name = R::kTypeName, .model = ModelRecordType<R>, .fields = fields};
  if constexpr (ModelRecordType<R>) {
    type.forceSendFields = +[](void* r) { return &static_cast<R*>(r)->forceSendFields; };
    type.nullFields = +[](void* r) { return &static_cast<R*>(r)->nullFields; };
  }
  if constexpr (EmbeddingRecord<R>) {
    using E = typename R::TarvenixEmbedded;
    static_assert(std::is_base_of_v<E, R>, "an embedding record derives from the record it embeds");
    type.embedded = &DescriptorOf<E>;
    type.embeddedName = R::kEmbeddedName;
    type.embeddedPart = +[](void* r) -> void* { return static_cast<E*>(static_cast<R*>(r)); };
  }
  return type;
}

}  // namespace internal

// Whether every tag of a model record parses (checked when the record's
// descriptor is built, so that a malformed tag stops the build).
template <class R>
constexpr bool TagsAreWellFormed() {
  constexpr auto rows = internal::RowsOf<R>();
  return internal::ModelTagsAreWellFormed(std::span<FieldType const>(rows.data(), rows.size() - 1));
}

// A record that keeps malformed tags on purpose (to exercise the run-time
// error path) declares `static constexpr bool kUncheckedTagsForTesting = true;`.
template <class R>
inline constexpr bool kCheckTagsAtCompileTime = !requires { R::kUncheckedTagsForTesting; };

namespace internal {

template <class R>
RecordType const& DescriptorOf() {
  static constexpr auto kRows = RowsOf<R>();
  static constexpr RecordType kType = MakeRecordType<R>(std::span<FieldType const>(kRows.data(), kRows.size() - 1));
  if constexpr (ModelRecordType<R> && kCheckTagsAtCompileTime<R>) {
    static_assert(ModelTagsAreWellFormed(kType.fields),
                  "a field tag is not \"-\" nor a key followed by \",omitempty\" or \",omitempty,string\"");
  }
  return kType;
}

}  // namespace internal
}  // namespace tarvenix::apiclient::jsonutil

#define TARVENIX_JSON_EXTERN(Type)                                                       \
  namespace tarvenix::apiclient::jsonutil::internal {                                    \
  extern template ::tarvenix::apiclient::jsonutil::RecordType const& DescriptorOf<Type>(); \
  }                                                                                      \
  static_assert(true, "")

#define TARVENIX_JSON_INSTANTIATE(Type)                                           \
  namespace tarvenix::apiclient::jsonutil::internal {                             \
  template ::tarvenix::apiclient::jsonutil::RecordType const& DescriptorOf<Type>(); \
  }                                                                               \
  static_assert(true, "")
