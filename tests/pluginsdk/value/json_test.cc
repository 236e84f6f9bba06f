/*
 * Checks the JSON form of values in both directions: decoding text against a type, encoding a
 * value back to text, and the two in sequence. Most cases sit in tables that share one object type
 * covering primitives, a set, a map and a list. Results carry either a value or an error, so the
 * tests establish which one is there before they look inside. Error cases also pin the message,
 * including the path to the offending attribute.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {
namespace {

Type Obj(std::map<std::string, Type> attributes) { return Type::Object(std::move(attributes)); }

Type const kEbs = Obj({{"device_name", Type::String()}, {"volume_size", Type::Number()}});
// Depends on kEbs, so it has to stay below it: constants in one source file are initialized from
// top to bottom.
Type const kGroup = Obj({{"id", Type::String()},
                         {"name", Type::String()},
                         {"capacity", Type::Number()},
                         {"enabled", Type::Bool()},
                         {"ebs", Type::Set(kEbs)},
                         {"tags", Type::Map(Type::String())},
                         {"zones", Type::List(Type::String())}});

struct DecodeCase {
  std::string name;
  std::string json;
  Type type;
  Value want;
};

TEST(JSONDecode, ReadsTheStateForm) {
  // Primitives convert between JSON kinds: "5" in quotes is accepted as a number, and the bare
  // number 1.50 becomes the string "1.50" with its trailing zero. Numbers with no exact double,
  // such as 0.1, are expected as parsed decimal text, so a decoder going through double would fail
  // here. For a dynamic type the document brings its own type next to the value.
  std::vector<DecodeCase> cases = {
      {"Null", "null", kGroup, Value::Null(kGroup)},
      {"AbsentAttributesAreNull", R"({"id":"sig-1","zones":["a","b"]})", kGroup,
       Value::Object(kGroup.Attributes(),
                     {{"id", Value::String("sig-1")},
                      {"zones", Value::List(Type::String(), {Value::String("a"), Value::String("b")})}})},
      {"NestedSetAndMap", R"({"ebs":[{"device_name":"/dev/xvdb","volume_size":100}],"tags":{"env":"prod"}})", kGroup,
       Value::Object(kGroup.Attributes(),
                     {{"ebs", Value::Set(kEbs, {Value::Object({{"device_name", Value::String("/dev/xvdb")},
                                                               {"volume_size", Value::Int(100)}})})},
                      {"tags", Value::Map(Type::String(), {{"env", Value::String("prod")}})}})},
      {"NumberAsString", R"("5")", Type::Number(), Value::Int(5)},
      {"BoolAsString", R"("false")", Type::Bool(), Value::Bool(false)},
      {"StringFromNumberKeepsItsText", "1.50", Type::String(), Value::String("1.50")},
      {"StringFromBool", "true", Type::String(), Value::String("true")},
      {"BigNumberKeepsEveryDigit", "123456789012345678901234567890.5", Type::Number(),
       Value::Num(*Number::Parse("123456789012345678901234567890.5"))},
      {"FractionIsExactDecimal", "0.1", Type::Number(), Value::Num(*Number::Parse("0.1"))},
      {"Uint64", "18446744073709551615", Type::Number(), Value::Num(*Number::Parse("18446744073709551615"))},
      {"Dynamic", R"({"value":["x"],"type":["list","string"]})", Type::Dynamic(),
       Value::List(Type::String(), {Value::String("x")})},
      {"EmptyCollections", R"({"ebs":[],"tags":{},"zones":[]})", kGroup,
       Value::Object(kGroup.Attributes(), {{"ebs", Value::Set(kEbs, {})},
                                           {"tags", Value::Map(Type::String(), {})},
                                           {"zones", Value::List(Type::String(), {})}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeJSON(c.json, c.type);
    // A fatal check, since reading the value out of a failed result is not allowed. It also ends
    // the test, so later cases do not run after a decoding failure, whereas a mere mismatch below
    // lets them continue.
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want) << *got;
  }
}

struct ErrorCase {
  std::string name;
  std::string json;
  Type type;
  std::string want;
};

TEST(JSONDecode, RejectsWhatTheTypeDoesNotAllow) {
  // The path names where decoding stopped: ".ebs[0]" is the first element of the ebs array. An
  // unsupported attribute is reported against the object that holds it, so at the top level there
  // is no path in front. Strings convert to numbers and bools only if their text fits, hence
  // "many" and "yes" fail, and an empty array is no substitute for an empty map.
  std::vector<ErrorCase> cases = {
      {"UnknownAttribute", R"({"id":"x","legacy":1})", kGroup, "unsupported attribute \"legacy\""},
      {"UnknownNestedAttribute", R"({"ebs":[{"iops":1}]})", kGroup, ".ebs[0]: unsupported attribute \"iops\""},
      {"WrongKind", R"({"capacity":true})", kGroup, ".capacity: number is required"},
      {"NotANumber", R"({"capacity":"many"})", kGroup, ".capacity: a number is required"},
      {"NotABool", R"({"enabled":"yes"})", kGroup, ".enabled: a bool is required"},
      {"ArrayForMap", R"({"tags":[]})", kGroup, ".tags: need JSON object for map"},
      {"ObjectForList", R"({"zones":{}})", kGroup, ".zones: need JSON array for list"},
      {"NotAnObject", "[]", kGroup, "need JSON object for object"},
      {"DynamicWithoutType", R"({"value":1})", Type::Dynamic(), "missing type in dynamically-typed value"},
      {"DynamicExtraKey", R"({"value":1,"type":"number","x":1})", Type::Dynamic(),
       "invalid key \"x\" in dynamically-typed value"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeJSON(c.json, c.type);
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().message(), c.want);
    EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
  }
}

TEST(JSONDecode, RejectsMalformedDocuments) {
  // The last document is 100000 opening brackets, which has to end in an ordinary error and not in
  // exhausted stack. The dynamic type leaves the text itself as the first thing to go wrong.
  for (std::string json : std::vector<std::string>{"", "{", R"({"id":"x"} trailing)", "{'id':1}", std::string(100000, '[')}) {
    // Shortened so that the long run of brackets does not flood the failure output.
    SCOPED_TRACE(json.substr(0, 20));
    auto got = DecodeJSON(json, Type::Dynamic());
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
  }
}

// The stored state of an older schema: attributes the current type lacks are
// dropped at every depth; the rest decodes as usual.
TEST(JSONDecodeLenient, DropsAttributesTheTypeLacks) {
  Type t = Obj({{"id", Type::String()},
                {"ebs", Type::List(kEbs)},
                {"by_name", Type::Map(kEbs)},
                {"one", kEbs}});
  // Surplus attributes are placed at the top level, in a list element, in a map element and in a
  // nested object. "by_name" itself is a map, so its key "k" is data and stays, while "old" inside
  // that element is dropped. The string "8" still converts to a number.
  auto got = DecodeJSONLenient(R"({"id":"x","removed":{"deep":[1]},
      "ebs":[{"device_name":"a","iops":3}],
      "by_name":{"k":{"volume_size":"8","old":true}},
      "one":{"gone":null}})",
                               t);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  Value want = Value::Object(
      t.Attributes(),
      {{"id", Value::String("x")},
       {"ebs", Value::List(kEbs, {Value::Object(kEbs.Attributes(), {{"device_name", Value::String("a")}})})},
       {"by_name", Value::Map(kEbs, {{"k", Value::Object(kEbs.Attributes(), {{"volume_size", Value::Int(8)}})}})},
       {"one", Value::Object(kEbs.Attributes(), {})}});
  EXPECT_EQ(*got, want) << *got;

  // Leniency covers surplus names only; a known attribute of the wrong kind is still an error.
  auto wrongKind = DecodeJSONLenient(R"({"id":[]})", t);
  ASSERT_FALSE(wrongKind.has_value());
  EXPECT_EQ(wrongKind.error().message(), ".id: string is required");
}

TEST(JSONEncode, WritesCompactSortedJSON) {
  struct Case {
    std::string name;
    Value value;
    Type type;
    std::string want;
  };
  // Attributes the object was not given are written as null, and object and map keys come out in
  // sorted order although the tags are supplied with z first. Large numbers are written out in
  // full, so 1e21 becomes a 1 and 21 zeros. Where the type is dynamic, the value is wrapped
  // together with its type, as in {"value":1,"type":"number"}, but a null without a type stays a
  // bare null.
  std::vector<Case> cases = {
      {"Object",
       Value::Object(kGroup.Attributes(),
                     {{"name", Value::String("a\"b")},
                      {"capacity", Value::Float(0.5)},
                      {"tags", Value::Map(Type::String(), {{"z", Value::String("1")}, {"a", Value::String("2")}})},
                      {"zones", Value::List(Type::String(), {})}}),
       kGroup,
       R"({"capacity":0.5,"ebs":null,"enabled":null,"id":null,"name":"a\"b","tags":{"a":"2","z":"1"},"zones":[]})"},
      {"ExactDecimal", Value::Num(*Number::Parse("0.1")), Type::Number(), "0.1"},
      {"HugeDecimal", Value::Num(*Number::Parse("1e30")), Type::Number(), "1" + std::string(30, '0')},
      {"LargeDoubleWithoutExponent", Value::Float(1e21), Type::Number(), "1" + std::string(21, '0')},
      {"Dynamic", Value::Object({{"v", Value::Int(1)}}), Obj({{"v", Type::Dynamic()}}),
       R"({"v":{"value":1,"type":"number"}})"},
      {"NullDynamic", Value(), Type::Dynamic(), "null"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = EncodeJSON(c.value, c.type);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(JSONEncode, CannotWriteUnknownsOrInfinities) {
  // JSON has no notation for an unknown, so encoding has to fail instead of writing null, which
  // would read back as a different value.
  auto unknown = EncodeJSON(Value::Object({{"id", Value::Unknown(Type::String())}}));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), ".id: value is not known");
  auto inf = EncodeJSON(Value::Float(std::numeric_limits<double>::infinity()));
  ASSERT_FALSE(inf.has_value());
}

TEST(JSONRoundTrip, DecodeOfEncodeIsIdentity) {
  // The values are ones that are easily lost on the way: escaped control characters, a number with
  // more digits than a double holds, a null inside a set element, and a set given out of sorted
  // order. The attributes left out must come back as nulls for the comparison to hold.
  Value v = Value::Object(
      kGroup.Attributes(),
      {{"id", Value::String("\u00e9\n\t")},
       {"capacity", Value::Num(*Number::Parse("-123456789012345678901234567890.25"))},
       {"enabled", Value::Bool(true)},
       {"ebs", Value::Set(kEbs, {Value::Object({{"device_name", Value::String("b")}, {"volume_size", Value::Int(1)}}),
                                 Value::Object({{"device_name", Value::String("a")},
                                                {"volume_size", Value::Null(Type::Number())}})})}});
  auto text = EncodeJSON(v);
  ASSERT_TRUE(text.has_value()) << text.error().message();
  // Decoding needs the type from outside, because the text alone does not tell a set from a list
  // or an object from a map.
  auto back = DecodeJSON(*text, kGroup);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, v) << *text;
}

}  // namespace
}  // namespace tarvenix::pluginsdk::value
