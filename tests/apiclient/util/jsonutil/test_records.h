// Small records that exercise every kind of row the record macros know.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::jsonutil::testpkg {

// clang-format off
#define TARVENIX_TEST_ITEM_FIELDS(FIELD)                                \
  FIELD(std::optional<std::string>, Name,  "name,omitempty",  SetName)  \
  FIELD(std::optional<int64_t>,     Count, "count,omitempty", SetCount)
// clang-format on
struct Item : ModelRecord {
  // The quoted name is what error texts show, as in "*testpkg.Item". Both fields are optional, so
  // a Count of 0 can be told apart from one that was never set.
  TARVENIX_MODEL_RECORD(Item, "testpkg.Item", TARVENIX_TEST_ITEM_FIELDS)
};

using Labels = std::map<std::string, std::string>;

// clang-format off
#define TARVENIX_TEST_TASK_FIELDS(FIELD)                                                             \
  FIELD(std::optional<bool>,                       IsEnabled,      "isEnabled,omitempty",      SetIsEnabled)      \
  FIELD(std::optional<std::string>,                Type,           "taskType,omitempty",       SetType)           \
  FIELD(std::optional<std::string>,                CronExpression, "cronExpression,omitempty", SetCronExpression) \
  FIELD(std::optional<int64_t>,                    Cooldown,       "cooldown,omitempty",       SetCooldown)       \
  FIELD(std::optional<double>,                     Ratio,          "ratio,omitempty",          SetRatio)          \
  FIELD(std::optional<int64_t>,                    Port,           "port,omitempty,string",    SetPort)           \
  FIELD(std::optional<testpkg::Item>,              Item,           "item,omitempty",           SetItem)           \
  FIELD(std::optional<std::vector<testpkg::Item>>, Items,          "items,omitempty",          SetItems)          \
  FIELD(std::optional<std::vector<std::string>>,   Zones,          "zones,omitempty",          SetZones)          \
  FIELD(std::optional<testpkg::Labels>,            Labels,         "labels,omitempty",         SetLabels)         \
  FIELD(nlohmann::json,                            Extra,          "extra,omitempty",          SetExtra)          \
  FIELD(std::optional<std::string>,                Hidden,         "-",                        SetHidden)         \
  FIELD(std::optional<std::string>,                CreatedAt,      "createdAt,omitempty",      TARVENIX_NO_SETTER)
// clang-format on
struct Task : ModelRecord {
  // The types in the rows are written testpkg::Item and testpkg::Labels because members of the
  // same names are declared in this struct and would otherwise clash with them. Extra is the one
  // field that is not an optional; its default null counts as unset, so an untouched Task is
  // written as {}.
  TARVENIX_MODEL_RECORD(Task, "testpkg.Task", TARVENIX_TEST_TASK_FIELDS)
};

// A plain record inside a model record: no setters, no nulls.
// clang-format off
#define TARVENIX_TEST_ATTRIBUTE_FIELDS(FIELD)             \
  FIELD(std::optional<std::string>, Key,   "key,omitempty") \
  FIELD(std::optional<std::string>, Value, "value,omitempty")
// clang-format on
struct Attribute {
  // The tests fill this with designated initializers, so it has to stay an aggregate, and Key must
  // be declared before Value.
  TARVENIX_PLAIN_RECORD_NAMED(Attribute, "testpkg.Attribute", TARVENIX_TEST_ATTRIBUTE_FIELDS)
};

// An embedded part and the records that embed it.
// clang-format off
#define TARVENIX_TEST_SCALE_FIELDS(FIELD)                                          \
  FIELD(std::optional<bool>,          IsEnabled, "isEnabled,omitempty", SetIsEnabled) \
  FIELD(std::optional<int64_t>,       Cooldown,  "cooldown,omitempty",  SetCooldown)  \
  FIELD(std::optional<testpkg::Item>, Headroom,  "headroom,omitempty",  SetHeadroom)

// Lists only the fields that ScaleECS adds. Those of Scale come from the base and are not repeated
// here.
#define TARVENIX_TEST_SCALE_ECS_FIELDS(FIELD)                                                              \
  FIELD(std::optional<std::vector<testpkg::Attribute>>, Attributes,      "attributes,omitempty",      SetAttributes) \
  FIELD(std::optional<bool>,                            ShouldScaleDown, "shouldScaleDown,omitempty", SetShouldScaleDown)

// Expands to nothing, for a record that adds no field of its own.
#define TARVENIX_TEST_NO_FIELDS(FIELD)
// clang-format on
struct Scale : ModelRecord {
  // Serves as the base of ScaleECS, ScaleSwarm and ScaleText, so a field added here can turn up in
  // the output of all three.
  TARVENIX_MODEL_RECORD(Scale, "testpkg.Scale", TARVENIX_TEST_SCALE_FIELDS)
};
// Scale is named twice, as the C++ base and as an argument of the macro, and the two must agree.
// The record has a nullFields list besides the one in Scale: e.nullFields means its own, while
// e.SetCooldown(std::nullopt) makes its note in that of Scale.
struct ScaleECS : Scale {
  TARVENIX_MODEL_RECORD_EMBED(ScaleECS, "testpkg.ScaleECS", Scale, TARVENIX_TEST_SCALE_ECS_FIELDS)
};
// Every key this record can write comes from Scale. After SetCooldown(std::nullopt) it is written
// as {"cooldown":null}.
struct ScaleSwarm : Scale {
  TARVENIX_MODEL_RECORD_EMBED(ScaleSwarm, "testpkg.ScaleSwarm", Scale, TARVENIX_TEST_NO_FIELDS)
};

// An embedding record that declares a key of the embedded part itself.
// clang-format off
#define TARVENIX_TEST_SCALE_TEXT_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Cooldown, "cooldown,omitempty", SetCooldownText)
// clang-format on
struct ScaleText : Scale {
  // The text member Cooldown hides the number of the same name in Scale, but both exist and can be
  // set together. The setter is called SetCooldownText because a second SetCooldown would hide the
  // inherited one and leave the number without a plain way to set it.
  TARVENIX_MODEL_RECORD_EMBED(ScaleText, "testpkg.ScaleText", Scale, TARVENIX_TEST_SCALE_TEXT_FIELDS)
};

// A model record holding an embedding record, to see failures travel up.
// clang-format off
#define TARVENIX_TEST_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<testpkg::ScaleECS>, ECS, "ecs,omitempty", SetECS)
// clang-format on
struct Integration : ModelRecord {
  // Gives three levels for an error to climb: a clash in Scale is reported through ScaleECS and
  // then through this record.
  TARVENIX_MODEL_RECORD(Integration, "testpkg.Integration", TARVENIX_TEST_INTEGRATION_FIELDS)
};

// A request wrapper: written in declaration order by the ordinary rules.
// clang-format off
#define TARVENIX_TEST_BODY_FIELDS(FIELD)                                       \
  FIELD(std::optional<testpkg::Task>, Task,    "task,omitempty")               \
  FIELD(std::string,                  Zeta,    "zeta")                         \
  FIELD(std::string,                  Alpha,   "alpha,omitempty")              \
  FIELD(int64_t,                      Count,   "count,omitempty")              \
  FIELD(bool,                         Flag,    "flag,omitempty")               \
  FIELD(std::vector<std::string>,     Tags,    "tags,omitempty")               \
  FIELD(std::optional<int64_t>,       Id,      "id,omitempty,string")          \
  FIELD(std::optional<bool>,          Dry,     "dryRun")                       \
  FIELD(std::string,                  Secret,  "-")                            \
  FIELD(std::optional<std::string>,   Untagged, "")
// clang-format on
struct Body {
  // For the members that are not optional, omitempty leaves out "", 0, false and an empty list, so
  // a Count of 0 is not written here, whereas a Cooldown of 0 set on a Task is. Dry has no
  // omitempty and shows as null when absent. Reordering the rows changes the output, since keys
  // follow the declaration.
  TARVENIX_PLAIN_RECORD(Body, TARVENIX_TEST_BODY_FIELDS)
};

// A record that holds a list of itself.
// clang-format off
#define TARVENIX_TEST_TREE_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,                Name,     "name,omitempty",     SetName) \
  FIELD(std::optional<std::vector<testpkg::Tree>>, Children, "children,omitempty", SetChildren)
// clang-format on
struct Tree : ModelRecord {
  // The list can name Tree while Tree is still incomplete, because std::vector allows that for a
  // member; a std::optional<Tree> held directly would not compile. Each generation of children
  // adds two levels of nesting, one array and one object.
  TARVENIX_MODEL_RECORD(Tree, "testpkg.Tree", TARVENIX_TEST_TREE_FIELDS)
};

// Numbers narrower than the usual int64_t and double.
// clang-format off
#define TARVENIX_TEST_NARROW_FIELDS(FIELD)                              \
  FIELD(std::optional<int8_t>,   Tiny,  "tiny,omitempty",  SetTiny)     \
  FIELD(std::optional<int16_t>,  Short, "short,omitempty", SetShort)    \
  FIELD(std::optional<uint8_t>,  Octet, "octet,omitempty", SetOctet)    \
  FIELD(std::optional<uint64_t>, Big,   "big,omitempty",   SetBig)      \
  FIELD(std::optional<float>,    Ratio, "ratio,omitempty", SetRatio)
// clang-format on
struct Narrow : ModelRecord {
  // The ranges differ by row: Tiny holds -128 to 127, Short -32768 to 32767 and Octet 0 to 255,
  // while Big goes up to 18446744073709551615, beyond what int64_t can hold. Ratio is a float, so
  // 0.1 stored in it is not the same number as the double 0.1.
  TARVENIX_MODEL_RECORD(Narrow, "testpkg.Narrow", TARVENIX_TEST_NARROW_FIELDS)
};

}  // namespace tarvenix::apiclient::jsonutil::testpkg
