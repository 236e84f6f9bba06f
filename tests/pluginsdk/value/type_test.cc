/*
 * Checks that a Type and its JSON description convert into each other and that types compare by
 * structure. The round-trip table writes a type, compares the text, then reads it back, which
 * holds both directions to one spelling. Further tests feed the reader looser input than the
 * writer produces, and input that it must refuse with a decode error.
 */
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {
namespace {

TEST(TypeJSON, RoundTripsTheSchemaForm) {
  struct Case {
    Type type;
    std::string json;
  };
  // The set case names "value" before "key" but expects "key" first: attributes are written in
  // name order, whatever order built the type.
  std::vector<Case> cases = {
      {Type::String(), R"("string")"},
      {Type::Number(), R"("number")"},
      {Type::Bool(), R"("bool")"},
      {Type::Dynamic(), R"("dynamic")"},
      {Type::List(Type::String()), R"(["list","string"])"},
      {Type::Map(Type::Bool()), R"(["map","bool"])"},
      {Type::Set(Type::Object({{"value", Type::Number()}, {"key", Type::String()}})),
       R"(["set",["object",{"key":"string","value":"number"}]])"},
      {Type::Object({}), R"(["object",{}])"},
      {Type::List(Type::List(Type::Map(Type::Dynamic()))), R"(["list",["list",["map","dynamic"]]])"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.type.ToJSON(), c.json);
    auto back = Type::FromJSON(c.json);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, c.type);
  }
}

TEST(TypeJSON, ReadsWhitespaceAndOptionalAttributeLists) {
  // The third element lists optional attributes. It is accepted but leaves no trace in the type,
  // so "a" equals a plain attribute.
  auto t = Type::FromJSON(R"( [ "object" , { "b" : "bool" , "a" : ["list","number"] }, ["a"] ] )");
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(*t, Type::Object({{"a", Type::List(Type::Number())}, {"b", Type::Bool()}}));
}

TEST(TypeJSON, RejectsInvalidDescriptions) {
  // Two hundred lists around a valid type: each level is well formed, so the depth alone is what
  // gets it refused.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += R"(["list",)";
  deep += R"("string")";
  for (int i = 0; i < 200; ++i) deep += "]";
  for (std::string json : std::vector<std::string>{R"("text")", R"(["list"])", R"(["list","string","extra"])", R"(["tuple",["string"]])",
                           R"(["object",["a"]])", R"(["blob","string"])", "42", "not json", deep}) {
    // Cut short so that the deep case does not flood the trace.
    SCOPED_TRACE(json.substr(0, 40));
    auto t = Type::FromJSON(json);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error().kind(), ErrorKind::kDecode);
  }
}

TEST(TypeEquality, IsStructural) {
  auto obj = [](Type a) { return Type::Object({{"a", std::move(a)}}); };
  EXPECT_EQ(Type::List(obj(Type::String())), Type::List(obj(Type::String())));
  EXPECT_NE(Type::List(Type::String()), Type::Set(Type::String()));
  EXPECT_NE(obj(Type::String()), obj(Type::Number()));
  EXPECT_NE(obj(Type::String()), Type::Object({{"b", Type::String()}}));
  EXPECT_NE(obj(Type::String()), Type::Object({{"a", Type::String()}, {"b", Type::String()}}));
  EXPECT_EQ(Type(), Type::Dynamic());
}

}  // namespace
}  // namespace tarvenix::pluginsdk::value
