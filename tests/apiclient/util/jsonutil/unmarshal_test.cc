/*
 * Feeds JSON text to UnmarshalText for several record types and compares the fields that come out,
 * or the error's message and kind. Where the written form matters, the record goes on through
 * MarshalJSON, so reading and writing are pinned as a pair. Absence is part of the result: an
 * optional field stays empty when its key is missing or null, which is why has_value is tested
 * apart from the value. The read result is asserted before it is dereferenced, since a failed read
 * holds an error and no record.
 */
#include "apiclient/util/jsonutil/unmarshal.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/marshal.h"
#include "tests/apiclient/util/jsonutil/test_records.h"

namespace tarvenix::apiclient::jsonutil {
namespace {

using testpkg::Body;
using testpkg::Item;
using testpkg::ScaleECS;
using testpkg::Task;

TEST(Unmarshal, FillsEachFieldFromItsKey) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the equality below shows that
  // integers do not pass through floating point. Port is an integer whose JSON form is quoted
  // text. The keys "hidden" and "unknown" must be passed over without an error.
  auto got = UnmarshalText<Task>(R"({
    "isEnabled": false, "taskType": "", "cooldown": 9007199254740993, "ratio": 2,
    "port": "8080", "item": {"name": "n", "count": 3}, "items": [{"name": "a"}, {"count": 2}],
    "zones": [], "labels": {"a": "1"}, "extra": {"x": [1]}, "createdAt": "2024-01-02T03:04:05Z",
    "cronExpression": null, "hidden": "h", "unknown": {"deep": [1, 2]}})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  Task const& t = *got;
  EXPECT_EQ(t.IsEnabled, false);
  EXPECT_EQ(t.Type, "");
  EXPECT_EQ(t.Cooldown, 9007199254740993);
  EXPECT_EQ(t.Ratio, 2.0);
  EXPECT_EQ(t.Port, 8080);
  ASSERT_TRUE(t.Item.has_value());
  EXPECT_EQ(t.Item->Name, "n");
  EXPECT_EQ(t.Item->Count, 3);
  ASSERT_TRUE(t.Items.has_value());
  ASSERT_EQ(t.Items->size(), 2u);
  EXPECT_EQ((*t.Items)[0].Name, "a");
  EXPECT_EQ((*t.Items)[1].Count, 2);
  EXPECT_FALSE((*t.Items)[1].Name.has_value());
  ASSERT_TRUE(t.Zones.has_value());
  EXPECT_TRUE(t.Zones->empty());
  EXPECT_EQ(t.Labels, (testpkg::Labels{{"a", "1"}}));
  EXPECT_EQ(t.Extra, nlohmann::json::parse(R"({"x":[1]})"));
  EXPECT_EQ(t.CreatedAt, "2024-01-02T03:04:05Z");
  // A null key leaves the field absent and, as the nullFields check shows, is not remembered as a
  // null to send.
  EXPECT_FALSE(t.CronExpression.has_value());
  EXPECT_FALSE(t.Hidden.has_value());
  EXPECT_TRUE(t.nullFields.empty());
  EXPECT_TRUE(t.forceSendFields.empty());

  // Sent back unchanged: present false, 0 and empty text go out again; the
  // null key and the empty list do not.
  auto back = MarshalJSON(t);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  // Keys come out in alphabetical order whatever the input order was, and 8080 returns to its
  // quoted form.
  EXPECT_EQ(*back,
            R"({"cooldown":9007199254740993,"createdAt":"2024-01-02T03:04:05Z","extra":{"x":[1]},)"
            R"("isEnabled":false,"item":{"count":3,"name":"n"},"items":[{"name":"a"},{"count":2}],)"
            R"("labels":{"a":"1"},"port":"8080","ratio":2,"taskType":""})");
}

TEST(Unmarshal, KeysMatchWithoutRegardToCase) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<bool> isEnabled;
    std::optional<int64_t> cooldown;
  };
  // In the second case the exact spelling stands between two others, so neither a first-match nor
  // a last-match rule would give 2. In the third, "cool" is too short and "isEnabledX" too long: a
  // key has to match over its whole length.
  std::vector<Case> cases = {
      {"other case", R"({"IsEnabled":true,"COOLDOWN":5})", true, 5},
      {"exact key wins", R"({"Cooldown":1,"cooldown":2,"COOLDOWN":3})", std::nullopt, 2},
      {"prefix is no match", R"({"cool":1,"isEnabledX":true})", std::nullopt, std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = UnmarshalText<Task>(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->IsEnabled, c.isEnabled);
    EXPECT_EQ(got->Cooldown, c.cooldown);
  }
}

TEST(Unmarshal, EmbeddedKeysFillTheEmbeddedPart) {
  auto got = UnmarshalText<ScaleECS>(
      R"({"isEnabled":true,"cooldown":null,"headroom":{"count":4},"attributes":[{"key":"k","value":"v"}],)"
      R"("shouldScaleDown":false})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  // ScaleECS derives from Scale, so this reference reads the embedded fields by themselves. The
  // null cooldown must show up in nullFields neither through this view nor through the whole
  // record.
  testpkg::Scale const& part = *got;
  EXPECT_EQ(part.IsEnabled, true);
  EXPECT_FALSE(part.Cooldown.has_value());
  ASSERT_TRUE(part.Headroom.has_value());
  EXPECT_EQ(part.Headroom->Count, 4);
  EXPECT_EQ(got->ShouldScaleDown, false);
  ASSERT_TRUE(got->Attributes.has_value());
  ASSERT_EQ(got->Attributes->size(), 1u);
  EXPECT_EQ((*got->Attributes)[0].Value, "v");
  EXPECT_TRUE(part.nullFields.empty());
  EXPECT_TRUE(got->nullFields.empty());
}

// Both records have a Cooldown, text in ScaleText and an integer in Scale. The key goes to the
// outer one alone; if Scale were offered it too, "slow" would not read as an integer and the call
// would fail.
TEST(Unmarshal, KeyDeclaredByTheEmbeddingRecordIsNotTheEmbeddedPart) {
  auto got = UnmarshalText<testpkg::ScaleText>(R"({"cooldown":"slow","isEnabled":true})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->Cooldown, "slow");
  EXPECT_FALSE(got->Scale::Cooldown.has_value());
  EXPECT_EQ(got->IsEnabled, true);
}

// Secret stays an empty string although the text gives it "s". Id takes its number from quoted
// text, and Untagged is found under its member name.
TEST(Unmarshal, PlainRecord) {
  auto got = UnmarshalText<Body>(R"({"task":{"taskType":"t"},"zeta":"z","count":3,"id":"12","Untagged":"u",)"
                                 R"("Secret":"s","tags":["a"]})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  ASSERT_TRUE(got->Task.has_value());
  EXPECT_EQ(got->Task->Type, "t");
  EXPECT_EQ(got->Zeta, "z");
  EXPECT_EQ(got->Count, 3);
  EXPECT_EQ(got->Id, 12);
  EXPECT_EQ(got->Untagged, "u");
  EXPECT_EQ(got->Secret, "");
  EXPECT_EQ(got->Tags, std::vector<std::string>{"a"});
}

TEST(Unmarshal, Failures) {
  struct Case {
    std::string text;
    std::string want;
  };
  // A type mismatch names the innermost record, then the key path from the top: a bool in
  // item.count gives Item.item.count, and a list adds no index, as in Item.items.name. The number
  // is quoted in the message when an integer field cannot hold it, as for 1.5 or
  // 18446744073709551615 (2^64 - 1), but not when the field wants text. The offset in the last
  // case counts from 0: in {"a" 1} the 1 has index 5.
  std::vector<Case> cases = {
      {R"({"cooldown":"5"})", "json: cannot unmarshal string into Go struct field Task.cooldown of type int"},
      {R"({"item":{"count":true}})", "json: cannot unmarshal bool into Go struct field Item.item.count of type int"},
      {R"({"items":[{"name":1}]})",
       "json: cannot unmarshal number into Go struct field Item.items.name of type string"},
      {R"({"item":[]})", "json: cannot unmarshal array into Go struct field Task.item of type testpkg.Item"},
      {R"({"zones":"a"})", "json: cannot unmarshal string into Go struct field Task.zones of type []string"},
      {R"({"labels":{"a":2}})",
       "json: cannot unmarshal number into Go struct field Task.labels of type string"},
      {R"({"cooldown":1.5})", "json: cannot unmarshal number 1.5 into Go struct field Task.cooldown of type int"},
      {R"({"cooldown":18446744073709551615})",
       "json: cannot unmarshal number 18446744073709551615 into Go struct field Task.cooldown of type int"},
      {R"({"ratio":"x"})", "json: cannot unmarshal string into Go struct field Task.ratio of type float64"},
      {"[]", "json: cannot unmarshal array into Go value of type testpkg.Task"},
      {R"({"port":8080})", "json: invalid use of ,string struct tag, trying to unmarshal unquoted value into *int"},
      {R"({"port":"abc"})", R"(json: invalid use of ,string struct tag, trying to unmarshal "abc" into int)"},
      {R"({"port":"true"})", R"(json: invalid use of ,string struct tag, trying to unmarshal "true" into int)"},
      {R"({"isEnabled":tru)", "unexpected end of JSON input"},
      {"", "unexpected end of JSON input"},
      {R"({"a" 1})", "invalid character '1' at offset 5"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = UnmarshalText<Task>(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.want);
    // Broken syntax and mismatched types share this kind, so the kind does not tell them apart.
    EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
  }
}

TEST(Unmarshal, FailureInsideEmbeddedPartNamesTheEmbeddingRecord) {
  // The key belongs to the embedded Scale, yet the message says ScaleECS: an embedded part adds no
  // level of its own, unlike the nested Item in Failures.
  auto got = UnmarshalText<ScaleECS>(R"({"cooldown":"x"})");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "json: cannot unmarshal string into Go struct field ScaleECS.cooldown of type int");
}

TEST(Unmarshal, RecordHoldingAListOfItself) {
  // The second child is an empty object. It still counts as an element, has no name, and is
  // written back as {}.
  auto got = UnmarshalText<testpkg::Tree>(R"({"name":"a","children":[{"name":"b","children":[{"name":"c"}]},{}]})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  ASSERT_TRUE(got->Children.has_value());
  ASSERT_EQ(got->Children->size(), 2u);
  auto const& b = (*got->Children)[0];
  EXPECT_EQ(b.Name, "b");
  ASSERT_TRUE(b.Children.has_value());
  EXPECT_EQ((*b.Children)[0].Name, "c");
  EXPECT_FALSE((*got->Children)[1].Name.has_value());
  EXPECT_EQ(*MarshalJSON(*got), R"({"children":[{"children":[{"name":"c"}],"name":"b"},{}],"name":"a"})");
}

TEST(Unmarshal, NumbersOfEveryWidthKeepTheirRange) {
  struct Case {
    std::string text;
    std::string want;  // the record written back, or the error
    bool fails = false;
  };
  // The first case puts the integers on a limit of their types and must come back digit for digit;
  // 0.5 is exact in a float32. The integer cases after it step just outside, such as -129 for an
  // int8 or -1 for an unsigned type, and must be refused rather than wrapped.
  std::vector<Case> cases = {
      {R"({"tiny":-128,"short":32767,"octet":255,"big":18446744073709551615,"ratio":0.5})",
       R"({"big":18446744073709551615,"octet":255,"ratio":0.5,"short":32767,"tiny":-128})"},
      {R"({"tiny":-129})", "json: cannot unmarshal number -129 into Go struct field Narrow.tiny of type int8", true},
      {R"({"short":32768})", "json: cannot unmarshal number 32768 into Go struct field Narrow.short of type int16",
       true},
      {R"({"octet":256})", "json: cannot unmarshal number 256 into Go struct field Narrow.octet of type uint8", true},
      {R"({"octet":-1})", "json: cannot unmarshal number -1 into Go struct field Narrow.octet of type uint8", true},
      {R"({"big":-1})", "json: cannot unmarshal number -1 into Go struct field Narrow.big of type uint", true},
      {R"({"ratio":"x"})", "json: cannot unmarshal string into Go struct field Narrow.ratio of type float32", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = UnmarshalText<testpkg::Narrow>(c.text);
    if (c.fails) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message(), c.want);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().message();
    auto back = MarshalJSON(*got);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, c.want);
  }
}

// For a field whose JSON form is quoted, the text "null" counts as null and not as a bad number,
// whereas "true" in the same place is an error in Failures.
TEST(Unmarshal, QuotedNullLeavesFieldAbsent) {
  for (auto text : {R"({"port":null})", R"({"port":"null"})"}) {
    SCOPED_TRACE(text);
    auto got = UnmarshalText<Task>(text);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_FALSE(got->Port.has_value());
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::jsonutil
