/*
 * Checks the exact JSON text, or the exact error message, that the marshalling functions give for
 * the records of test_records.h. Most tests hand a table to RunCases, which calls each row's
 * closure and compares the result. Rows wrapped in Model go through MarshalJSON, and the other
 * rows call Marshal themselves. MarshalIndent and ToJSONValue are each checked by a test of their
 * own without a table. The records with broken tags are declared here, next to the static_asserts
 * that judge some of them at compile time.
 */
#include "apiclient/util/jsonutil/marshal.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/apiclient/util/jsonutil/test_records.h"

namespace tarvenix::apiclient::jsonutil {
namespace {

using testpkg::Attribute;
using testpkg::Body;
using testpkg::Integration;
using testpkg::Item;
using testpkg::Labels;
using testpkg::ScaleECS;
using testpkg::ScaleSwarm;
using testpkg::Task;

// A row of three values expects success, because `fails` comes last and defaults to false. A row
// that expects an error must end with true, or RunCases stops at its ASSERT_TRUE instead of
// comparing the message.
struct Case {
  std::string name;
  std::function<Result<std::string>()> marshal;
  std::string want;  // the JSON text, or the error message when failing
  bool fails = false;
};

// Returns void because the ASSERT macros leave the function with a plain return. A row that
// succeeds or fails against expectation therefore ends the whole table, while a mere difference in
// text is reported and the later rows still run. SCOPED_TRACE adds the row's name to either
// report.
void RunCases(std::vector<Case> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.marshal();
    if (c.fails) {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().message(), c.want);
      // The kind is checked on every failing row, so an error that was wrapped on its way up
      // through several records must still be a kMarshal error.
      EXPECT_EQ(got.error().kind(), ErrorKind::kMarshal);
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

// R has to be spelled out, as in Model<Task>, because template deduction cannot match a lambda to
// std::function<R()>.
template <class R>
std::function<Result<std::string>()> Model(std::function<R()> build) {
  // `build` is captured by copy, since the parameter is gone once Model returns. The record is
  // built only when RunCases calls the closure.
  return [build] { return MarshalJSON(build()); };
}

// A field has three states: never set is left out, set to a value is written even when it is 0,
// false or "", and set to std::nullopt is written as null. Lists are the exception: a present but
// empty one is left out unless forceSendFields names it.
TEST(MarshalJSON, NullAwareRules) {
  RunCases({
      {"nothing set", Model<Task>([] { return Task{}; }), "{}"},
      {"present zero, false and empty text are written",
       Model<Task>([] { return Task{}.SetIsEnabled(false).SetCooldown(0).SetType(""); }),
       R"({"cooldown":0,"isEnabled":false,"taskType":""})"},
      {"setter given no value writes null",
       Model<Task>([] { return Task{}.SetCronExpression(std::nullopt); }), R"({"cronExpression":null})"},
      {"keys sorted whatever the declaration order",
       Model<Task>([] { return Task{}.SetIsEnabled(true).SetCronExpression("0 1 * * *"); }),
       R"({"cronExpression":"0 1 * * *","isEnabled":true})"},
      {"present empty list is left out",
       Model<Task>([] { return Task{}.SetZones(std::vector<std::string>{}); }), "{}"},
      {"absent list through its setter is null",
       Model<Task>([] { return Task{}.SetZones(std::nullopt); }), R"({"zones":null})"},
      {"force-sent absent list, map and value",
       Model<Task>([] {
         // The names are those of the members, so "Type" stands for the key taskType. An absent
         // list is sent as [] and an absent map as {}, but an absent text has no such empty form
         // and stays out.
         Task t;
         t.forceSendFields = {"Items", "Labels", "Type"};
         return t;
       }),
       R"({"items":[],"labels":{}})"},
      {"force-sent present empty list",
       Model<Task>([] {
         auto t = Task{}.SetZones(std::vector<std::string>{});
         t.forceSendFields = {"Zones"};
         return t;
       }),
       R"({"zones":[]})"},
      {"name in both lists is null",
       Model<Task>([] {
         // The setter given std::nullopt enters "Type" in nullFields, so the name now stands in
         // both lists, and the null is what gets written.
         auto t = Task{}.SetType(std::nullopt);
         t.forceSendFields = {"Type"};
         return t;
       }),
       R"({"taskType":null})"},
      {"unknown name in nullFields has no effect",
       Model<Task>([] {
         // "taskType" is the JSON key, not the member name Type, so it matches no field, just like
         // "Nope". Neither entry causes an error or a null.
         Task t;
         t.nullFields = {"Nope", "taskType"};
         return t;
       }),
       "{}"},
      {"omitempty,string writes the value as text", Model<Task>([] { return Task{}.SetPort(5); }),
       R"({"port":"5"})"},
      {"dash field is never written", Model<Task>([] { return Task{}.SetHidden("secret"); }), "{}"},
      {"field without setter", Model<Task>([] {
         // The member is assigned directly because its row has TARVENIX_NO_SETTER. A present value
         // is enough for the key to be written.
         Task t;
         t.CreatedAt = "2024-01-02T03:04:05Z";
         return t;
       }),
       R"({"createdAt":"2024-01-02T03:04:05Z"})"},
      {"sub-records apply their own lists",
       Model<Task>([] {
         // Each Item carries its own record of what was set to null: the first list entry writes
         // "name":null while the second writes its text, and the lists of the enclosing Task play
         // no part.
         return Task{}
             .SetItem(Item{}.SetCount(0))
             .SetItems(std::vector<Item>{Item{}.SetName(std::nullopt), Item{}.SetName("b")});
       }),
       R"({"item":{"count":0},"items":[{"name":null},{"name":"b"}]})"},
      {"map keys sorted", Model<Task>([] { return Task{}.SetLabels(Labels{{"b", "2"}, {"a", "1"}}); }),
       R"({"labels":{"a":"1","b":"2"}})"},
      {"free-form value", Model<Task>([] {
         // Object keys inside a free-form value come out sorted, so "a" precedes "b", while the
         // array keeps its order and its null.
         return Task{}.SetExtra(nlohmann::json::parse(R"({"b":1,"a":[true,null,1.5,-2]})"));
       }),
       R"({"extra":{"a":[true,null,1.5,-2],"b":1}})"},
      {"text escaping", Model<Task>([] { return Task{}.SetType("<a&b>\"\\\n\x01"); }),
       R"({"taskType":"\u003ca\u0026b\u003e\"\\\n\u0001"})"},
      {"invalid UTF-8 and line separators",
       Model<Task>([] { return Task{}.SetType("a\xff" "b\xe2\x80\xa8" "c\xc3\xa9"); }),
       "{\"taskType\":\"a\\ufffdb\\u2028c\xc3\xa9\"}"},
      {"numbers", Model<Task>([] { return Task{}.SetRatio(0.1).SetCooldown(-9007199254740993); }),
       R"({"cooldown":-9007199254740993,"ratio":0.1})"},
      {"large float", Model<Task>([] { return Task{}.SetRatio(1e21); }), R"({"ratio":1e+21})"},
      {"small float", Model<Task>([] { return Task{}.SetRatio(1.5e-7); }), R"({"ratio":1.5e-7})"},
      {"whole float", Model<Task>([] { return Task{}.SetRatio(100000); }), R"({"ratio":100000})"},
  });
}

TEST(MarshalJSON, EmbeddedPart) {
  RunCases({
      {"keys of the embedded part stand inline",
       Model<ScaleECS>([] {
         // Own and embedded keys are sorted as one set, so attributes from ScaleECS comes before
         // cooldown and isEnabled from Scale. Attribute is a plain record, so its absent Value is
         // dropped and not written as null.
         ScaleECS e;
         e.SetIsEnabled(true).SetCooldown(300);
         e.SetAttributes(std::vector<Attribute>{Attribute{.Key = "k", .Value = std::nullopt}});
         return e;
       }),
       R"({"attributes":[{"key":"k"}],"cooldown":300,"isEnabled":true})"},
      {"embedding record with nothing set", Model<ScaleSwarm>([] { return ScaleSwarm{}; }), "{}"},
      {"embedded setter given no value", Model<ScaleSwarm>([] {
         ScaleSwarm s;
         s.SetCooldown(std::nullopt);
         return s;
       }),
       R"({"cooldown":null})"},
      {"each part keeps its own nulls", Model<ScaleECS>([] {
         // Two null lists are at work: SetHeadroom notes its null in the list of Scale,
         // SetShouldScaleDown in that of ScaleECS. Were the pushed "Cooldown" matched against the
         // fields of Scale, the value 5 would make the call fail instead of being written.
         ScaleECS e;
         e.SetHeadroom(std::nullopt);
         e.SetShouldScaleDown(std::nullopt);
         e.SetCooldown(5);
         e.nullFields.push_back("Cooldown");  // the embedding record's list names no field of its own
         return e;
       }),
       R"({"cooldown":5,"headroom":null,"shouldScaleDown":null})"},
      {"a key of the embedding record replaces the embedded one", Model<testpkg::ScaleText>([] {
         // SetCooldown(1) fills the number held by Scale and SetCooldownText the text held by
         // ScaleText. Both have the key cooldown, which appears once with the outer value, and the
         // 1 is dropped.
         testpkg::ScaleText e;
         e.SetCooldown(1);
         e.SetCooldownText("slow");
         return e;
       }),
       R"({"cooldown":"slow"})"},
      {"inside another record", Model<Integration>([] {
         ScaleECS e;
         e.SetCooldown(300);
         return Integration{}.SetECS(e);
       }),
       R"({"ecs":{"cooldown":300}})"},
  });
}

// Records whose tags break the rules; only the run-time check can see them.
#define TARVENIX_TEST_BAD_KEY_ONLY(FIELD) FIELD(std::optional<std::string>, Name, "name", SetName)
// The key before the comma is empty. In a model record this is refused, and the member name does
// not step in for the key.
#define TARVENIX_TEST_BAD_NO_KEY(FIELD) FIELD(std::optional<std::string>, Name, ",omitempty", SetName)
// The "string" option is accepted only after omitempty, as in the Port row of Task.
#define TARVENIX_TEST_BAD_OPTION(FIELD) FIELD(std::optional<int64_t>, Size, "size,string", SetSize)
// The well-formed row comes first, so the bad one is found only if the check goes on past the
// first field.
#define TARVENIX_TEST_BAD_EXTRA(FIELD)                                           \
  FIELD(std::optional<std::string>, Good, "good,omitempty", SetGood)             \
  FIELD(std::optional<int64_t>, Size, "size,omitempty,string,extra", SetSize)
// A bare key is malformed here because this is a model record; the plain record Body uses such
// tags for "zeta" and "dryRun".
struct BadKeyOnly : ModelRecord {
  TARVENIX_MODEL_RECORD(BadKeyOnly, "testpkg.BadKeyOnly", TARVENIX_TEST_BAD_KEY_ONLY)
  static constexpr bool kUncheckedTagsForTesting = true;
};
struct BadNoKey : ModelRecord {
  TARVENIX_MODEL_RECORD(BadNoKey, "testpkg.BadNoKey", TARVENIX_TEST_BAD_NO_KEY)
  static constexpr bool kUncheckedTagsForTesting = true;
};
struct BadOption : ModelRecord {
  TARVENIX_MODEL_RECORD(BadOption, "testpkg.BadOption", TARVENIX_TEST_BAD_OPTION)
  static constexpr bool kUncheckedTagsForTesting = true;
};
struct BadExtra : ModelRecord {
  TARVENIX_MODEL_RECORD(BadExtra, "testpkg.BadExtra", TARVENIX_TEST_BAD_EXTRA)
  static constexpr bool kUncheckedTagsForTesting = true;
};

// TagsAreWellFormed can be evaluated at compile time, so a bad tag in Task or ScaleECS stops the
// build before any test runs.
static_assert(TagsAreWellFormed<Task>() && TagsAreWellFormed<ScaleECS>());
static_assert(!TagsAreWellFormed<BadKeyOnly>() && !TagsAreWellFormed<BadExtra>());

// A malformed tag fails the call even when its field is unset: BadKeyOnly{} and BadOption{} hold
// no values at all, and BadExtra sets only its good field. The message quotes the whole tag, not
// just the offending option.
TEST(MarshalJSON, Failures) {
  RunCases({
      {"value given after a null", Model<Task>([] {
         // A later value does not take the name out of nullFields, so the record claims both null
         // and "x" and is refused. A null given through a setter therefore cannot be undone by
         // calling that setter again.
         return Task{}.SetCronExpression(std::nullopt).SetCronExpression("x");
       }),
       "field \"CronExpression\" in `nullFields` has non-empty value", true},
      {"present false counts as a value",
       Model<Task>([] { return Task{}.SetIsEnabled(std::nullopt).SetIsEnabled(false); }),
       "field \"IsEnabled\" in `nullFields` has non-empty value", true},
      {"embedded part", Model<ScaleECS>([] {
         // The clash lies in the embedded part, so the message first names the part, "Scale", and
         // then the field.
         ScaleECS e;
         e.SetCooldown(std::nullopt).SetCooldown(1);
         return e;
       }),
       "failed to marshal anonymous field \"Scale\": field \"Cooldown\" in `nullFields` has non-empty value", true},
      {"sub-record", Model<Task>([] { return Task{}.SetItem(Item{}.SetName(std::nullopt).SetName("a")); }),
       "json: error calling MarshalJSON for type *testpkg.Item: field \"Name\" in `nullFields` has non-empty value",
       true},
      {"not a number", Model<Task>([] { return Task{}.SetRatio(std::nan("")); }), "json: unsupported value: NaN",
       true},
      {"infinity", Model<Task>([] { return Task{}.SetRatio(-std::numeric_limits<double>::infinity()); }),
       "json: unsupported value: -Inf", true},
      {"key without omitempty", Model<BadKeyOnly>([] { return BadKeyOnly{}; }), "malformed json tag: name", true},
      {"empty key", Model<BadNoKey>([] { return BadNoKey{}.SetName("x"); }), "malformed json tag: ,omitempty",
       true},
      {"string without omitempty", Model<BadOption>([] { return BadOption{}; }), "malformed json tag: size,string",
       true},
      {"extra option", Model<BadExtra>([] { return BadExtra{}.SetGood("g"); }),
       "malformed json tag: size,omitempty,string,extra", true},
  });
}

// Marshal puts the type name of the top model record before the error, whereas MarshalJSON, called
// directly on a record, gives that record's own error without such a prefix.
TEST(Marshal, FailuresNameEachEnclosingRecord) {
  RunCases({
      {"model record at the top",
       [] {
         // The text reads from the outside in: Integration, then ScaleECS, then the embedded
         // Scale, then the field IsEnabled.
         ScaleECS e;
         e.SetIsEnabled(std::nullopt).SetIsEnabled(true);
         return Marshal(Integration{}.SetECS(e));
       },
       "json: error calling MarshalJSON for type *testpkg.Integration: json: error calling MarshalJSON for type "
       "*testpkg.ScaleECS: failed to marshal anonymous field \"Scale\": field \"IsEnabled\" in `nullFields` has "
       "non-empty value",
       true},
      {"inside a wrapper",
       [] {
         // Body is a plain record and adds no prefix of its own, so the message starts at Task.
         Body b;
         b.Task = Task{}.SetType(std::nullopt).SetType("t");
         return Marshal(b);
       },
       "json: error calling MarshalJSON for type *testpkg.Task: field \"Type\" in `nullFields` has non-empty value",
       true},
  });
}

// Fields without omitempty are written even when empty: text as "" and an absent optional as null.
// An empty tag makes the member name the key, hence "Untagged".
TEST(Marshal, PlainRecordsInDeclarationOrder) {
  RunCases({
      {"nothing set", [] { return Marshal(Body{}); }, R"({"zeta":"","dryRun":null,"Untagged":null})"},
      {"everything set",
       [] {
         Body b;
         b.Task = Task{}.SetPort(80);
         b.Zeta = "z";
         b.Alpha = "a";
         b.Count = 2;
         b.Flag = true;
         b.Tags = {"x"};
         b.Id = 7;
         b.Dry = false;
         // Set so that the expected text proves a "-" field is left out even when it holds a
         // value.
         b.Secret = "s";
         b.Untagged = "u";
         return Marshal(b);
       },
       R"({"task":{"port":"80"},"zeta":"z","alpha":"a","count":2,"flag":true,"tags":["x"],"id":"7","dryRun":false,"Untagged":"u"})"},
  });
}

TEST(Marshal, Values) {
  RunCases({
      {"absent optional", [] { return Marshal(std::optional<int64_t>{}); }, "null"},
      {"list of text", [] { return Marshal(std::vector<std::string>{"a", "b"}); }, R"(["a","b"])"},
      {"map", [] { return Marshal(std::map<std::string, int64_t>{{"b", 2}, {"a", 1}}); }, R"({"a":1,"b":2})"},
      {"list of records", [] { return Marshal(std::vector<Item>{Item{}.SetName("n")}); }, R"([{"name":"n"}])"},
      {"free-form value", [] { return Marshal(nlohmann::json::parse(R"({"k":[1,"<"]})")); },
       R"({"k":[1,"\u003c"]})"},
  });
}

TEST(MarshalIndent, TwoBlanksPerLevel) {
  Body b;
  // The name holds a comma, a colon and braces, which must not be mistaken for structure and
  // broken over several lines.
  b.Task = Task{}.SetCooldown(1).SetItems(std::vector<Item>{Item{}.SetName("a, b: {c}")});
  // Forces an empty object into the output, which has to stay closed as {} on one line.
  b.Task->forceSendFields = {"Labels"};
  b.Tags = {};
  auto got = MarshalIndent(b);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, R"({
  "task": {
    "cooldown": 1,
    "items": [
      {
        "name": "a, b: {c}"
      }
    ],
    "labels": {}
  },
  "zeta": "",
  "dryRun": null,
  "Untagged": null
})");
}

// The expected text is parsed as well, so the comparison is between values and the order of keys
// in the literal does not matter. The explicit null must survive as a member and not vanish.
TEST(ToJSONValue, ReadsBackTheNullAwareForm) {
  auto got = ToJSONValue(Task{}.SetZones(std::nullopt).SetCooldown(9007199254740993));
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, nlohmann::json::parse(R"({"zones":null,"cooldown":9007199254740993})"));
}

}  // namespace
}  // namespace tarvenix::apiclient::jsonutil
