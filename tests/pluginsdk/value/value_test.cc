/*
 * Exercises Value through its public interface: how sets are normalised, how null, unknown and
 * known states compare, how objects fill in attributes, and how Convert turns a value into another
 * type. Equality carries much of the checking, so it has tests of its own, and Compare is held to
 * agree with it over a mixed list of values. Conversions are judged by the resulting value on
 * success and by the message, path included, on failure.
 */
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {
namespace {

Value S(std::string s) { return Value::String(std::move(s)); }

TEST(ValueSet, DeduplicatesAndOrdersIndependentlyOfInput) {
  Value a = Value::Set(Type::String(), {S("b"), S("a"), S("b"), S("c")});
  Value b = Value::Set(Type::String(), {S("c"), S("b"), S("a")});
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.Length(), 3u);
  EXPECT_EQ(a.Elements()[0].AsString(), "a");
  EXPECT_EQ(a.Elements()[2].AsString(), "c");

  // Order and duplicates go by numeric value across forms: 10, 9.5, -1 and 10.0 become -1, 9.5,
  // 10.
  Value numbers = Value::Set(Type::Number(), {Value::Int(10), Value::Float(9.5), Value::Int(-1), Value::Float(10.0)});
  ASSERT_EQ(numbers.Length(), 3u);  // 10 and 10.0 are one number
  EXPECT_EQ(numbers.Elements()[0].AsNumber().AsInt(), -1);
  EXPECT_EQ(numbers.Elements()[1].AsNumber().AsDouble(), 9.5);
  EXPECT_EQ(numbers.Elements()[2].AsNumber().AsInt(), 10);
}

TEST(ValueSet, KeepsElementsThatHoldUnknowns) {
  Type block = Type::Object({{"id", Type::String()}, {"name", Type::String()}});
  Value pending = Value::Object({{"id", Value::Unknown(Type::String())}, {"name", S("x")}});
  // Two unknowns may turn out to be different values, so they cannot be merged as duplicates. The
  // two partly unknown objects and the two wholly unknown ones all stay, which gives a length of
  // 4.
  Value set = Value::Set(block, {pending, pending, Value::Unknown(block), Value::Unknown(block)});
  EXPECT_EQ(set.Length(), 4u);
  EXPECT_TRUE(set.ContainsUnknown());
}

TEST(ValueEquality, TellsStatesAndTypesApart) {
  EXPECT_NE(Value::Null(Type::String()), Value::Null(Type::Number()));
  EXPECT_NE(Value::Null(Type::String()), Value::Unknown(Type::String()));
  EXPECT_NE(Value::Null(Type::String()), S(""));
  // An empty list is a known value with no elements, which is not the same as having no list.
  EXPECT_NE(Value::List(Type::String(), {}), Value::Null(Type::List(Type::String())));
  EXPECT_NE(Value::List(Type::String(), {S("a"), S("b")}), Value::List(Type::String(), {S("b"), S("a")}));
  EXPECT_EQ(Value::Map(Type::String(), {{"k", S("v")}}), Value::Map(Type::String(), {{"k", S("v")}}));
  EXPECT_NE(Value::Map(Type::String(), {{"k", S("v")}}), Value::Map(Type::String(), {{"k", S("w")}}));
  EXPECT_EQ(Value(), Value::Null(Type::Dynamic()));
}

TEST(ValueCompare, IsATotalOrderAgreeingWithEquality) {
  Type obj = Type::Object({{"a", Type::Number()}});
  // The entries mix states, types and number forms, and no two are equal, so Compare must give 0
  // just where x and y are the same entry. The last object is built without its attribute "a",
  // which makes it hold a null there.
  std::vector<Value> values = {
      Value::Unknown(Type::String()), Value::Null(Type::String()), S(""), S("a"), S("b"),
      Value::Int(-3), Value::Float(0.5), Value::Num(*Number::Parse("0.1")), Value::Int(2), Value::Bool(false),
      Value::Bool(true), Value::List(Type::Number(), {}), Value::List(Type::Number(), {Value::Int(1)}),
      Value::Object({{"a", Value::Int(1)}}), Value::Object(obj.Attributes(), {}), Value(),
  };
  for (auto const& x : values) {
    for (auto const& y : values) {
      int xy = Compare(x, y);
      // Asks for the exact negation, not merely the opposite sign, so Compare must return matching
      // magnitudes in both directions.
      EXPECT_EQ(xy, -Compare(y, x)) << x << " vs " << y;
      EXPECT_EQ(xy == 0, x == y) << x << " vs " << y;
      for (auto const& z : values) {
        // Transitivity: whenever x < y and y < z, x < z must hold too. A sort or a set that relies
        // on Compare breaks without it.
        if (xy < 0 && Compare(y, z) < 0) {
          EXPECT_LT(Compare(x, z), 0) << x << " < " << y << " < " << z;
        }
      }
    }
  }
}

TEST(ValueContainsUnknown, LooksAtEveryLevel) {
  Type inner = Type::Object({{"v", Type::String()}});
  // The unknown sits inside an object, in a list, in a map, so the search has to descend through
  // each kind of container.
  Value deep = Value::Map(Type::List(inner), {{"k", Value::List(inner, {Value::Object({{"v", Value::Unknown(Type::String())}})})}});
  EXPECT_TRUE(deep.ContainsUnknown());
  // IsUnknown asks about the value's own state and does not look inside.
  EXPECT_FALSE(deep.IsUnknown());
  Value known = Value::Map(Type::List(inner), {{"k", Value::List(inner, {Value::Object({{"v", S("x")}})})}});
  EXPECT_FALSE(known.ContainsUnknown());
  EXPECT_FALSE(Value::Null(inner).ContainsUnknown());
}

TEST(ValueObject, FillsAbsentAttributesWithNullsOfTheirType) {
  Type t = Type::Object({{"name", Type::String()}, {"ports", Type::List(Type::Number())}});
  // "ports" is given as an untyped null, yet must come out as a null of the declared list type, so
  // that the object's type equals t.
  Value v = Value::Object(t.Attributes(), {{"name", S("web")}, {"ports", Value()}});
  EXPECT_EQ(v.type(), t);
  ASSERT_NE(v.Attribute("ports"), nullptr);
  EXPECT_EQ(*v.Attribute("ports"), Value::Null(Type::List(Type::Number())));
  EXPECT_EQ(v.Attribute("missing"), nullptr);

  // Attribute answers a missing name with a null pointer, while GetAttr gives a value in each of
  // these cases: a null or unknown object passes its state on with the attribute's type, and an
  // undeclared name gives the default, dynamic null.
  EXPECT_EQ(v.GetAttr("name"), S("web"));
  EXPECT_EQ(Value::Null(t).GetAttr("ports"), Value::Null(Type::List(Type::Number())));
  EXPECT_EQ(Value::Unknown(t).GetAttr("name"), Value::Unknown(Type::String()));
  EXPECT_EQ(v.GetAttr("missing"), Value());
}

TEST(ValueConvert, FollowsTheHostsSafeConversions) {
  Type obj = Type::Object({{"count", Type::Number()}, {"name", Type::String()}});
  struct Case {
    std::string name;
    Value in;
    Type to;
    Value want;
  };
  // "0.1" must become the exact decimal, not the nearest double. MapToObject turns "3" into the
  // number 3 and leaves "name" as a null string, since the map has no such key. ObjectToMap brings
  // 1 and "x" to the one element type, string.
  std::vector<Case> cases = {
      {"NumberToString", Value::Float(1.5), Type::String(), S("1.5")},
      {"BoolToString", Value::Bool(true), Type::String(), S("true")},
      {"StringToNumber", S("0.1"), Type::Number(), Value::Num(*Number::Parse("0.1"))},
      {"StringToBool", S("0"), Type::Bool(), Value::Bool(false)},
      {"NullKeepsState", Value::Null(Type::String()), Type::Number(), Value::Null(Type::Number())},
      {"UnknownKeepsState", Value::Unknown(Type::Dynamic()), obj, Value::Unknown(obj)},
      {"ListToSetDeduplicates", Value::List(Type::String(), {S("a"), S("a")}), Type::Set(Type::String()),
       Value::Set(Type::String(), {S("a")})},
      {"MapToObject", Value::Map(Type::String(), {{"count", S("3")}}), obj,
       Value::Object(obj.Attributes(), {{"count", Value::Int(3)}})},
      {"ObjectToMap", Value::Object({{"a", Value::Int(1)}, {"b", S("x")}}), Type::Map(Type::String()),
       Value::Map(Type::String(), {{"a", S("1")}, {"b", S("x")}})},
      {"AnythingToDynamic", Value::Int(1), Type::Dynamic(), Value::Int(1)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Convert(c.in, c.to);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want) << *got;
  }
}

TEST(ValueConvert, NamesThePathOfWhatCannotConvert) {
  Type t = Type::Object({{"rules", Type::List(Type::Object({{"port", Type::Number()}}))}});
  // Port "80" converts and "http" does not, so the error must point at index 1 and name the
  // attribute inside it.
  Value in = Value::Object({{"rules", Value::List(Type::Object({{"port", Type::String()}}),
                                                  {Value::Object({{"port", S("80")}}), Value::Object({{"port", S("http")}})})}});
  auto got = Convert(in, t);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), ".rules[1].port: a number is required");

  // The offending attribute is at the top level, so the message has no path in front.
  auto extra = Convert(Value::Object({{"other", S("x")}}), t);
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error().message(), "unsupported attribute \"other\"");

  // Even an empty list has no string form, and "yes" is not among the spellings of a bool.
  EXPECT_FALSE(Convert(Value::List(Type::String(), {}), Type::String()).has_value());
  EXPECT_FALSE(Convert(S("yes"), Type::Bool()).has_value());
}

}  // namespace
}  // namespace tarvenix::pluginsdk::value
