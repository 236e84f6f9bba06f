// Declaring records that go to and come from the service as JSON.
//
// A record is written once, as a row list, and one of the macros below turns
// the rows into data members, setters and a constexpr field table. The macros
// only declare; marshalling (marshal.h), reading (unmarshal.h) and readable
// rendering (stringutil/stringify.h) are ordinary functions, compiled once,
// that walk a run-time description of the table (types.h). A file that only
// fills records pays for the members and setters it uses, nothing more.
//
// ---------------------------------------------------------------------------
// Model records (null-aware on the wire)
//
//   // clang-format off
//   #define TARVENIX_SCHEDULED_TASK_FIELDS(FIELD)
//     FIELD(std::optional<bool>,        IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)
//     FIELD(std::optional<std::string>, Type,           "taskType,omitempty",       SetType)
//     FIELD(std::optional<std::string>, CreatedAt,      "createdAt,omitempty",      TARVENIX_NO_SETTER)
//   // clang-format on
//   struct ScheduledTask : jsonutil::ModelRecord {
//     TARVENIX_MODEL_RECORD(ScheduledTask, "aws.ScheduledTask", TARVENIX_SCHEDULED_TASK_FIELDS)
//   };
//
// Row columns: member type, member name (also the name kept in nullFields and
// forceSendFields), JSON tag, setter name.
//   - Tags: "key,omitempty", "key,omitempty,string" (value sent as JSON text)
//     or "-" (never written). Anything else fails the record at run time with
//     "malformed json tag: ..."; MarshalJSON also refuses such a record at
//     compile time (a test record that keeps a bad tag on purpose declares
//     `static constexpr bool kUncheckedTagsForTesting = true;`).
//   - Types: std::optional<T> for values and sub-records (sub-records are held
//     by value inside the optional, so a record cannot hold itself directly;
//     a list of itself works), std::optional<std::vector<T>> for lists (absent
//     and empty are two states), std::optional<std::map<std::string, T>> for
//     maps, nlohmann::json for free-form values. A type with a comma needs a
//     `using` alias first (macro arguments split on commas). Integers are
//     int64_t, floating-point numbers double, times RFC 3339 std::string.
//   - When a record has a member named like a type (`Strategy` of type
//     Strategy), spell that type qualified in every row of the record, e.g.
//     std::optional<aws::Strategy>: GCC refuses a member that changes the
//     meaning of a name already used unqualified in the class.
//   - In the macro file, the lines of a row list end in a backslash. The row
//     macro is expanded where the record is declared, so it may be #undef'd
//     right after the last record that uses it.
//   - Records are declared at namespace scope (a class declared inside a
//     function cannot hold the member template that carries the table).
//   - A record at the top of a large tree of records (a group, with fifty
//     records below it) names itself in TARVENIX_JSON_EXTERN (types.h), so
//     that its description is built in one file only.
//   - Members are value-initialised (absent optionals, 0, false, empty).
//   - Setter column: the setter's name. `Setter(T value)` stores the value,
//     appends the member's name to nullFields when the value is absent (an
//     empty optional; a present empty list is a value) and returns the record.
//     Write TARVENIX_NO_SETTER for fields that only the service fills; the
//     field is then declared and read but gets no setter.
//
// Embedded records (a record whose fields stand inline in another's object):
//
//   struct AutoScaleECS : AutoScale {   // derive from the embedded record
//     TARVENIX_MODEL_RECORD_EMBED(AutoScaleECS, "aws.AutoScaleECS", AutoScale,
//                                 TARVENIX_AUTO_SCALE_ECS_FIELDS)
//   };
//
//   The embedded part is the base-class subobject: its fields are reached as
//   ecs.IsEnabled, its setters (SetIsEnabled, ...) act on it and its own two
//   lists and return it (AutoScale&). The embedding record declares its own
//   forceSendFields/nullFields, which hide the base's; the base's lists are
//   ecs.AutoScale::nullFields. On the wire the embedded keys are merged into the
//   embedding record's object; a failure of the embedded part is reported as
//   `failed to marshal anonymous field "AutoScale": ...` (the third macro
//   argument names the part). An embedding record may have no rows of its own:
//   pass a row macro that expands to nothing.
//
// ---------------------------------------------------------------------------
// Plain records (request/response wrappers written by the ordinary rules)
//
//   #define TARVENIX_CREATE_GROUP_BODY_FIELDS(FIELD)
//     FIELD(std::optional<aws::Group>, Group, "group,omitempty")
//   struct CreateGroupBody {
//     TARVENIX_PLAIN_RECORD(CreateGroupBody, TARVENIX_CREATE_GROUP_BODY_FIELDS)
//   };
//
//   Members are written in declaration order like Go's encoding/json: the tag
//   is "key", "key,omitempty", "key,string", "key,omitempty,string" or "-"; an
//   empty key means the member's name. With omitempty an absent optional, an
//   empty text/list/map, false and 0 are left out. No setters, no lists.
//   TARVENIX_PLAIN_RECORD_NAMED(Record, "aws.AutoScaleAttributes", ROWS) also
//   gives the qualified type name used by readable rendering.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::jsonutil {

// The two lists every model record carries. Both hold declared field names
// (such as "IsEnabled"), never JSON keys. Nothing in the provider fills
// forceSendFields; setters append to nullFields and nothing removes from it.
struct ModelRecord {
  std::vector<std::string> forceSendFields;
  std::vector<std::string> nullFields;
};

// What every generated setter does: store, and remember a null when the value
// given is absent.
template <class R, class M>
R& Assign(R& record, M R::*member, std::string_view name, M value) {
  record.*member = std::move(value);
  if constexpr (internal::IsStdOptional<M>::value) {
    if (!(record.*member).has_value()) record.nullFields.emplace_back(name);
  }
  return record;
}

}  // namespace tarvenix::apiclient::jsonutil

// ---- expansion helpers (not for direct use) --------------------------------

#define TARVENIX_JSONUTIL_CAT_I(a, b) a##b
#define TARVENIX_JSONUTIL_CAT(a, b) TARVENIX_JSONUTIL_CAT_I(a, b)
#define TARVENIX_JSONUTIL_SECOND(a, b, ...) b
#define TARVENIX_JSONUTIL_IS_PROBE(...) TARVENIX_JSONUTIL_SECOND(__VA_ARGS__, 0, ~)
#define TARVENIX_JSONUTIL_PROBE ~, 1
// TARVENIX_NO_SETTER is deliberately not a macro: it is recognised by pasting.
#define TARVENIX_JSONUTIL_NOSETTER_TARVENIX_NO_SETTER TARVENIX_JSONUTIL_PROBE
#define TARVENIX_JSONUTIL_HAS_NO_SETTER(Setter) \
  TARVENIX_JSONUTIL_IS_PROBE(TARVENIX_JSONUTIL_CAT_I(TARVENIX_JSONUTIL_NOSETTER_, Setter))

#define TARVENIX_JSONUTIL_SETTER_0(T, Name, Setter)                                          \
  Self& Setter(T value) {                                                                   \
    return ::tarvenix::apiclient::jsonutil::Assign(*this, &Self::Name, #Name, std::move(value)); \
  }
#define TARVENIX_JSONUTIL_SETTER_1(T, Name, Setter)

#define TARVENIX_JSONUTIL_MEMBER(T, Name, ...) T Name{};
#define TARVENIX_JSONUTIL_SETTER(T, Name, Tag, Setter) \
  TARVENIX_JSONUTIL_CAT(TARVENIX_JSONUTIL_SETTER_, TARVENIX_JSONUTIL_HAS_NO_SETTER(Setter))(T, Name, Setter)
// One row of the table the walkers read (types.h): name, tag, member type and
// where the member lies. S is the record; it is a template parameter so that
// nothing of the table is built in files that only fill records.
#define TARVENIX_JSONUTIL_ROW(T, Name, Tag, ...)                                                       \
  ::tarvenix::apiclient::jsonutil::internal::Row(std::string_view(#Name), std::string_view(Tag), &S::Name, \
                                                 +[](void* r) -> void* { return &static_cast<S*>(r)->Name; }),

#define TARVENIX_JSONUTIL_COMMON(Record, QualifiedName, ROWS)                    \
  using Self = Record;                                                           \
  ROWS(TARVENIX_JSONUTIL_MEMBER)                                                 \
  static constexpr std::string_view kTypeName = QualifiedName;                   \
  template <class S>                                                             \
  static constexpr auto TarvenixFields() {                                       \
    return std::to_array<::tarvenix::apiclient::jsonutil::FieldType>(            \
        {ROWS(TARVENIX_JSONUTIL_ROW)::tarvenix::apiclient::jsonutil::FieldType{}}); \
  }

// ---- the record macros -------------------------------------------------------

#define TARVENIX_MODEL_RECORD(Record, QualifiedName, ROWS) \
  TARVENIX_JSONUTIL_COMMON(Record, QualifiedName, ROWS)   \
  using TarvenixRecordKind = ::tarvenix::apiclient::jsonutil::ModelRecord; \
  using TarvenixEmbedded = void;                          \
  ROWS(TARVENIX_JSONUTIL_SETTER)

#define TARVENIX_MODEL_RECORD_EMBED(Record, QualifiedName, Embedded, ROWS) \
  TARVENIX_JSONUTIL_COMMON(Record, QualifiedName, ROWS)                   \
  using TarvenixRecordKind = ::tarvenix::apiclient::jsonutil::ModelRecord; \
  using TarvenixEmbedded = Embedded;                                      \
  static constexpr std::string_view kEmbeddedName = #Embedded;            \
  std::vector<std::string> forceSendFields;                               \
  std::vector<std::string> nullFields;                                    \
  ROWS(TARVENIX_JSONUTIL_SETTER)

#define TARVENIX_PLAIN_RECORD_NAMED(Record, QualifiedName, ROWS) \
  TARVENIX_JSONUTIL_COMMON(Record, QualifiedName, ROWS)         \
  using TarvenixRecordKind = void;                              \
  using TarvenixEmbedded = void;

#define TARVENIX_PLAIN_RECORD(Record, ROWS) TARVENIX_PLAIN_RECORD_NAMED(Record, #Record, ROWS)
