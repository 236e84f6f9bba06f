/*
 * Builds records, lists, maps and pointers and compares the one-line text that Stringify makes of
 * them. The records are declared through field-list macros, whose entries give type, member, JSON
 * tag and, for model records, a setter. The text uses member names and leaves unset fields out.
 * The lists forceSendFields and nullFields appear in it when they hold something.
 */
#include "apiclient/util/stringutil/stringify.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::stringutil {
namespace {

namespace jsonutil = ::tarvenix::apiclient::jsonutil;

// Test-only records, named like those of the load-balancer family.
namespace lumexa {

// clang-format off
#define TARVENIX_TEST_TIMEOUTS_FIELDS(FIELD)                             \
  FIELD(std::optional<int64_t>, Idle,     "idle,omitempty",     SetIdle) \
  FIELD(std::optional<int64_t>, Draining, "draining,omitempty", SetDraining)
// clang-format on
struct Timeouts : jsonutil::ModelRecord {
  // The quoted name is what the text shows before the braces, while the JSON tags in the field
  // list do not appear in it.
  TARVENIX_MODEL_RECORD(Timeouts, "lumexa.Timeouts", TARVENIX_TEST_TIMEOUTS_FIELDS)
};

using Labels = std::map<std::string, std::string>;

// clang-format off
#define TARVENIX_TEST_TARGET_SET_FIELDS(FIELD)                                                 \
  FIELD(std::optional<std::string>,              Name,     "name,omitempty",     SetName)     \
  FIELD(std::optional<bool>,                     Enabled,  "enabled,omitempty",  SetEnabled)  \
  FIELD(std::optional<double>,                   Ratio,    "ratio,omitempty",    SetRatio)    \
  FIELD(std::optional<std::vector<std::string>>, Tags,     "tags,omitempty",     SetTags)     \
  FIELD(std::optional<lumexa::Timeouts>,    Timeouts, "timeouts,omitempty", SetTimeouts) \
  FIELD(std::optional<std::vector<lumexa::Timeouts>>, Steps, "steps,omitempty", SetSteps) \
  FIELD(std::optional<lumexa::Labels>,      Labels,   "labels,omitempty",   SetLabels)
// clang-format on

struct TargetSet : jsonutil::ModelRecord {
  // The field list writes lumexa::Timeouts and lumexa::Labels in full because members of the same
  // names are declared here, and a name may not change its meaning within a class.
  TARVENIX_MODEL_RECORD(TargetSet, "lumexa.TargetSet", TARVENIX_TEST_TARGET_SET_FIELDS)
};

// clang-format off
#define TARVENIX_TEST_BASE_FIELDS(FIELD) FIELD(std::optional<int64_t>, Port, "port,omitempty", SetPort)
#define TARVENIX_TEST_DERIVED_FIELDS(FIELD) FIELD(std::optional<std::string>, Host, "host,omitempty", SetHost)
#define TARVENIX_TEST_PLAIN_FIELDS(FIELD) FIELD(std::optional<std::string>, Key, "key,omitempty")
// clang-format on
struct Base : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Base, "lumexa.Base", TARVENIX_TEST_BASE_FIELDS)
};
struct Derived : Base {
  // The embedded Base appears in the text as an entry of its own, ahead of Host, and not as loose
  // fields.
  TARVENIX_MODEL_RECORD_EMBED(Derived, "lumexa.Derived", Base, TARVENIX_TEST_DERIVED_FIELDS)
};
struct Plain {
  // The text shows a bare Plain, with no package part. The type has to stay an aggregate for the
  // Plain{.Key = "k"} initializer below.
  TARVENIX_PLAIN_RECORD(Plain, TARVENIX_TEST_PLAIN_FIELDS)
};

}  // namespace lumexa

using lumexa::Derived;
using lumexa::Labels;
using lumexa::Plain;
using lumexa::TargetSet;
using lumexa::Timeouts;

TEST(Stringify, Values) {
  struct Case {
    std::string name;
    // A function, because the cases stringify different types and one table column could not hold
    // the values themselves.
    std::function<std::string()> render;
    std::string want;
  };
  // Absence depends on the type: an empty optional record or a null pointer gives <nil>, an empty
  // optional list gives []. Inside a record an unset field is left out, but Enabled set to false
  // and Tags set to an empty list are shown. Text goes between quotes without escaping, so the
  // inner quotes of the name stay bare.
  std::vector<Case> cases = {
      {"record with both fields", [] { return Stringify(Timeouts{}.SetIdle(30).SetDraining(60)); },
       "lumexa.Timeouts{Idle:30, Draining:60}"},
      {"absent field left out", [] { return Stringify(Timeouts{}.SetIdle(30)); }, "lumexa.Timeouts{Idle:30}"},
      {"nothing set", [] { return Stringify(Timeouts{}); }, "lumexa.Timeouts{}"},
      {"absent record", [] { return Stringify(std::optional<Timeouts>{}); }, "<nil>"},
      {"null pointer", [] { return Stringify(static_cast<Timeouts const*>(nullptr)); }, "<nil>"},
      {"pointer followed", [] {
         // auto makes a named object of the result, so the pointer passed on refers to something
         // still alive.
         auto t = Timeouts{}.SetDraining(1);
         return Stringify(&t);
       },
       "lumexa.Timeouts{Draining:1}"},
      {"list of text", [] { return Stringify(std::vector<std::string>{"a", "b"}); }, R"(["a" "b"])"},
      {"list of records", [] {
         return Stringify(std::vector<Timeouts>{Timeouts{}.SetIdle(1), Timeouts{}.SetDraining(2)});
       },
       "[lumexa.Timeouts{Idle:1} lumexa.Timeouts{Draining:2}]"},
      {"absent list", [] { return Stringify(std::optional<std::vector<int64_t>>{}); }, "[]"},
      {"nested, lists, numbers and text unescaped",
       [] {
         return Stringify(TargetSet{}
                              .SetName("a \"b\"")
                              .SetEnabled(false)
                              .SetRatio(1e6)
                              .SetTags(std::vector<std::string>{})
                              .SetTimeouts(Timeouts{}.SetIdle(5)));
       },
       R"(lumexa.TargetSet{Name:"a "b"", Enabled:false, Ratio:1e+06, Tags:[], Timeouts:lumexa.Timeouts{Idle:5}})"},
      {"map and small numbers",
       [] { return Stringify(TargetSet{}.SetRatio(0.0001).SetLabels(Labels{{"b", "2"}, {"a", "1"}})); },
       "lumexa.TargetSet{Ratio:0.0001, Labels:map[a:1 b:2]}"},
      {"lists of the model record", [] {
         // Setting nullopt enters "Idle" in nullFields, as the expected text shows. Draining has
         // no value and appears just by its name in forceSendFields.
         auto t = Timeouts{}.SetIdle(std::nullopt);
         t.forceSendFields = {"Draining"};
         return Stringify(t);
       },
       R"(lumexa.Timeouts{forceSendFields:["Draining"], nullFields:["Idle"]})"},
      {"embedded part first, with its own lists", [] {
         Derived d;
         // Port belongs to Base, so its name lands in Base's nullFields and is printed inside
         // Base's braces.
         d.SetPort(std::nullopt);
         d.SetHost("h");
         return Stringify(d);
       },
       R"(lumexa.Derived{Base:lumexa.Base{nullFields:["Port"]}, Host:"h"})"},
      {"plain record", [] { return Stringify(Plain{.Key = "k"}); }, R"(Plain{Key:"k"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.render(), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::stringutil
