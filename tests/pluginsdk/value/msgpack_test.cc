/*
 * Checks the msgpack form of values against bytes spelled out by hand, with one helper turning a
 * readable spec into bytes and another turning bytes into hex for comparison. Fixtures are run in
 * both directions, while numbers get separate tables because several encodings decode to one value
 * but a single one is written. Further tests cover unknowns, rejected input with its messages, a
 * nesting limit, and conversion to the schema type. Decoding returns a value or an error, whereas
 * encoding returns the bytes directly.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {
namespace {

// Bytes written as hex pairs, with 'quoted' runs taken as literal text:
// Fix("a3'web'") is a3 77 65 62.
std::string Fix(std::string_view spec) {
  std::string out;
  for (size_t i = 0; i < spec.size();) {
    char c = spec[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'') {
      // Quotes must come in pairs, and quoted text cannot itself contain a single quote. Spaces
      // inside the quotes are kept.
      size_t end = spec.find('\'', i + 1);
      out.append(spec.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // Takes exactly two characters as one byte, so a lone hex digit is not allowed. Spaces
      // between pairs are optional, which lets a length byte stand directly before its quoted
      // text, as in a3'web'.
      out.push_back(static_cast<char>(std::stoi(std::string(spec.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static char const* digits = "0123456789abcdef";
  std::string out;
  // The bytes are read as unsigned because plain char may be signed, and then a byte such as c0
  // would give a negative index into the digits.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Type Obj(std::map<std::string, Type> attributes) { return Type::Object(std::move(attributes)); }

// Values exactly as the host writes them: each decodes to the value and the
// value encodes back to the same bytes.
struct FixtureCase {
  std::string name;
  Type type;
  Value value;
  std::string bytes;
};

// Because the bytes are compared in both directions, a case belongs here only if its bytes are the
// form the encoder itself picks. Other valid encodings of a value go in the decode-only tables
// below.
std::vector<FixtureCase> FixtureCases() {
  Type rule = Obj({{"from", Type::Number()}, {"proto", Type::String()}});
  // Objects are maps with the attributes in name order: 83 opens three entries, and port 8080 is
  // cd 1f 90. A dynamic value is a pair (92) of its type as JSON in a binary run and then the
  // value; "string" with its quotes takes 8 bytes, hence c4 08. A null inside such a pair keeps
  // its type, while a bare c0 has none. Thirty digits of text get the header be, which is a0 plus
  // 30, and 32 characters no longer fit that short form, so d9 20 is used.
  return {
      {"NullObject", Obj({{"name", Type::String()}}), Value::Null(Obj({{"name", Type::String()}})), Fix("c0")},
      {"ObjectOfPrimitives",
       Obj({{"enabled", Type::Bool()}, {"name", Type::String()}, {"port", Type::Number()}}),
       Value::Object({{"enabled", Value::Bool(true)}, {"name", Value::String("web")}, {"port", Value::Int(8080)}}),
       Fix("83 a7'enabled' c3 a4'name' a3'web' a4'port' cd 1f 90")},
      {"ObjectWithNullAttribute", Obj({{"id", Type::String()}, {"name", Type::String()}}),
       Value::Object({{"id", Value::Null(Type::String())}, {"name", Value::String("x")}}),
       Fix("82 a2'id' c0 a4'name' a1'x'")},
      {"UnknownString", Obj({{"id", Type::String()}, {"name", Type::String()}}),
       Value::Object({{"id", Value::Unknown(Type::String())}, {"name", Value::String("x")}}),
       Fix("82 a2'id' d4 00 00 a4'name' a1'x'")},
      {"WhollyUnknownObject", Obj({{"id", Type::String()}}), Value::Unknown(Obj({{"id", Type::String()}})),
       Fix("d4 00 00")},
      {"NestedListOfObjects", Obj({{"rules", Type::List(rule)}}),
       Value::Object({{"rules", Value::List(rule, {Value::Object({{"from", Value::Int(-5)}, {"proto", Value::String("tcp")}}),
                                                   Value::Object({{"from", Value::Float(1.5)},
                                                                  {"proto", Value::Null(Type::String())}})})}}),
       Fix("81 a5'rules' 92 82 a4'from' fb a5'proto' a3'tcp' 82 a4'from' cb 3f f8 00 00 00 00 00 00 a5'proto' c0")},
      {"EmptyList", Type::List(Type::String()), Value::List(Type::String(), {}), Fix("90")},
      {"SetOfStrings", Type::Set(Type::String()),
       Value::Set(Type::String(), {Value::String("a"), Value::String("b")}), Fix("92 a1'a' a1'b'")},
      {"MapOfNumbers", Type::Map(Type::Number()),
       Value::Map(Type::Number(), {{"x", Value::Int(1)}, {"y", Value::Int(300)}}), Fix("82 a1'x' 01 a1'y' cd 01 2c")},
      {"DynamicString", Obj({{"v", Type::Dynamic()}}),
       Value::Object({{"v", Type::Dynamic()}}, {{"v", Value::String("hi")}}),
       Fix("81 a1'v' 92 c4 08'\"string\"' a2'hi'")},
      {"DynamicList", Type::Dynamic(), Value::List(Type::Number(), {Value::Int(1)}),
       Fix("92 c4 11'[\"list\",\"number\"]' 91 01")},
      {"DynamicNullOfKnownType", Type::Dynamic(), Value::Null(Type::String()), Fix("92 c4 08'\"string\"' c0")},
      {"DynamicNull", Type::Dynamic(), Value(), Fix("c0")},
      {"DynamicUnknown", Type::Dynamic(), Value::Unknown(Type::Dynamic()), Fix("d4 00 00")},
      {"DecimalText", Type::Number(), Value::Num(*Number::Parse("0.1")), Fix("a3'0.1'")},
      {"HugeInteger", Type::Number(), Value::Num(*Number::Parse("123456789012345678901234567890")),
       Fix("be'123456789012345678901234567890'")},
      {"LongString", Type::String(), Value::String(std::string(32, 'z')), Fix("d9 20") + std::string(32, 'z')},
  };
}

TEST(MsgpackFixtures, DecodeAndEncodeAsTheHost) {
  for (auto const& c : FixtureCases()) {
    SCOPED_TRACE(c.name);
    auto got = DecodeMsgpack(c.bytes, c.type);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.value);
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(Hex(EncodeMsgpack(c.value, c.type)), Hex(c.bytes));
  }
}

// Integers take the most compact code; non-integers are float64.
TEST(MsgpackNumbers, EncodeCompactly) {
  struct Case {
    Number n;
    std::string want;
  };
  // The integers sit at the edges between widths: 127 still fits in one byte and 128 needs cc, -32
  // is the last one-byte negative and -33 needs d0. Whole doubles are written as integers as long
  // as they fit int64. 9223372036854775808 is 2^63, one past the largest int64, so it stays a
  // float64.
  std::vector<Case> cases = {
      {Number::Int(0), "00"},
      {Number::Int(127), "7f"},
      {Number::Int(128), "cc 80"},
      {Number::Int(256), "cd 01 00"},
      {Number::Int(65536), "ce 00 01 00 00"},
      {Number::Int(int64_t{1} << 32), "cf 00 00 00 01 00 00 00 00"},
      {Number::Int(-1), "ff"},
      {Number::Int(-32), "e0"},
      {Number::Int(-33), "d0 df"},
      {Number::Int(-129), "d1 ff 7f"},
      {Number::Int(-32769), "d2 ff ff 7f ff"},
      {Number::Int(std::numeric_limits<int64_t>::min()), "d3 80 00 00 00 00 00 00 00"},
      {Number::Float(2.0), "02"},  // integral doubles are integers
      {Number::Float(-0.25), "cb bf d0 00 00 00 00 00 00"},
      {Number::Float(std::numeric_limits<double>::infinity()), "cb 7f f0 00 00 00 00 00 00"},
      {Number::Float(9223372036854775808.0), "cb 43 e0 00 00 00 00 00 00"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.n.ToString());
    EXPECT_EQ(Hex(EncodeMsgpack(Value::Num(c.n), Type::Number())), c.want);
  }
}

// Every integer width, floats and decimal text decode to the one value.
TEST(MsgpackNumbers, DecodeEveryEncoding) {
  struct Case {
    std::string name;
    std::string bytes;
    Number want;
  };
  // Equality is by numeric value, not by how the number arrived: the float64 5.0 and the text "5"
  // both equal the integer 5, and the unsigned integer 2^63 equals the double of that value.
  // 18446744073709551615 is 2^64 - 1, which neither int64 nor double holds exactly, so it is
  // expected as a parsed decimal.
  std::vector<Case> cases = {
      {"FixInt", Fix("05"), Number::Int(5)},
      {"Uint8", Fix("cc 05"), Number::Int(5)},
      {"Uint16", Fix("cd 00 05"), Number::Int(5)},
      {"Int8", Fix("d0 fb"), Number::Int(-5)},
      {"Int64", Fix("d3 ff ff ff ff ff ff ff fb"), Number::Int(-5)},
      {"NegFixInt", Fix("fb"), Number::Int(-5)},
      {"IntegralFloat64", Fix("cb 40 14 00 00 00 00 00 00"), Number::Int(5)},
      {"Float32", Fix("ca 3f c0 00 00"), Number::Float(1.5)},
      {"DecimalTextOfInteger", Fix("a1'5'"), Number::Int(5)},
      {"Uint64AboveInt64", Fix("cf ff ff ff ff ff ff ff ff"), *Number::Parse("18446744073709551615")},
      {"Uint64TwoTo63", Fix("cf 80 00 00 00 00 00 00 00"), Number::Float(9223372036854775808.0)},
      {"MinusInfinity", Fix("cb ff f0 00 00 00 00 00 00"), Number::Float(-std::numeric_limits<double>::infinity())},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeMsgpack(c.bytes, Type::Number());
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->AsNumber(), c.want) << got->AsNumber().ToString();
  }
}

// Numbers beyond int64 and double go back to the host with their full value.
TEST(MsgpackNumbers, ArbitraryPrecisionSurvivesARoundTrip) {
  for (std::string text : {"0.1", "123456789012345678901234567890", "-0.0000000000000000000001",
                           "18446744073709551615"}) {
    SCOPED_TRACE(text);
    std::string bytes = Fix("a0");
    // Builds the short string header, a0 combined with the length, which works up to 31
    // characters. The longest text here has 30 and gives be.
    bytes[0] = static_cast<char>(0xa0 | text.size());
    bytes += text;
    auto got = DecodeMsgpack(bytes, Type::Number());
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->AsNumber().ToString(), text);
    // The number has to go back as text. This includes 18446744073709551615, which msgpack could
    // also carry as an unsigned 64-bit integer.
    EXPECT_EQ(Hex(EncodeMsgpack(*got, Type::Number())), Hex(bytes));
  }
}

// Any extension value is an unknown, whatever its code or payload.
TEST(MsgpackUnknowns, AnyExtensionDecodesAsUnknown) {
  Type t = Obj({{"a", Type::String()}, {"b", Type::List(Type::Number())}});
  // The specs mix header forms: d4, d5 and d8 imply payloads of 1, 2 and 16 bytes, while c7 and c8
  // state the length in one or two bytes before the type code. "c7 00 00" has no payload at all,
  // and "c8 00 03 0c 81 01 c2" has three bytes after the code 0c. Some payloads are themselves
  // valid msgpack, so a reader that skipped too little would take them for data.
  for (std::string ext : {"d4 00 00", "c7 00 00", "c7 01 00 00", "d5 0c 81 01", "c8 00 03 0c 81 01 c2",
                          "d8 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}) {
    SCOPED_TRACE(ext);
    // Unknown in an attribute, in a list element, and the whole value; the
    // reader must land exactly after each extension.
    auto got = DecodeMsgpack(Fix("82 a1'a' " + ext + " a1'b' 92 01 " + ext), t);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_TRUE(got->Attribute("a")->IsUnknown());
    // The extension says nothing about the type, so the unknown has to take it from the schema.
    EXPECT_EQ(got->Attribute("a")->type(), Type::String());
    // The length must be fatal if wrong, because the next check indexes the second element.
    ASSERT_EQ(got->Attribute("b")->Length(), 2u);
    EXPECT_TRUE(got->Attribute("b")->Elements()[1].IsUnknown());
    EXPECT_TRUE(got->ContainsUnknown());
    auto whole = DecodeMsgpack(Fix(ext), t);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->IsUnknown());
    EXPECT_EQ(whole->type(), t);
  }
}

// Binary runs are a separate msgpack kind from strings, yet must be accepted where a string is
// wanted.
TEST(MsgpackDecode, AcceptsBinForStrings) {
  auto got = DecodeMsgpack(Fix("c4 03'abc'"), Type::String());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->AsString(), "abc");
}

TEST(MsgpackDecode, RejectsWhatTheTypeDoesNotAllow) {
  Type rule = Obj({{"from", Type::Number()}, {"proto", Type::String()}});
  Type withRules = Obj({{"rules", Type::List(rule)}});
  Type two = Obj({{"a", Type::String()}, {"b", Type::String()}});
  struct Case {
    std::string name;
    Type type;
    std::string bytes;
    std::string want;
  };
  // The number of entries is judged before their names: one entry for two attributes reports the
  // count, so the surplus and duplicate cases supply two entries to get past that. In the nested
  // case the second rule has c3, the bool true, where a number belongs, which yields the path
  // ".rules[1].from". The last header claims 4294967295 elements with a single byte behind it and
  // must be refused without making room for them.
  std::vector<Case> cases = {
      {"MissingAttribute", two, Fix("81 a1'a' c0"), "an object with 2 attributes is required (1 given)"},
      {"EmptyMapForObject", two, Fix("80"), "an object with 2 attributes is required (0 given)"},
      {"ExtraAttribute", two, Fix("82 a1'a' c0 a1'z' c0"), ".z: unsupported attribute"},
      {"DuplicateAttribute", two, Fix("82 a1'a' c0 a1'a' c0"), ".a: duplicate attribute"},
      {"NonStringKey", two, Fix("82 01 c0 a1'b' c0"), "all keys must be strings"},
      {"WrongKindNested", withRules, Fix("81 a5'rules' 92 82 a4'from' 01 a5'proto' c0 82 a4'from' c3 a5'proto' c0"),
       ".rules[1].from: number is required"},
      {"StringForBool", Type::Bool(), Fix("a4'true'"), "bool is required"},
      {"NumberForString", Type::String(), Fix("01"), "string is required"},
      {"BadDecimalText", Type::Number(), Fix("a3'abc'"), "number is required"},
      {"NaN", Type::Number(), Fix("cb 7f f8 00 00 00 00 00 00"), "NaN is not a valid number"},
      {"MapForList", Type::List(Type::String()), Fix("80"), "a list is required"},
      {"ArrayForMap", Type::Map(Type::String()), Fix("90"), "a map is required"},
      {"DynamicNotPair", Type::Dynamic(), Fix("93 c4 08'\"string\"' a1'x' a1'y'"),
       "dynamic value array must have exactly two elements"},
      {"DynamicBadType", Type::Dynamic(), Fix("92 c4 06'\"blob\"' a1'x'"), "invalid primitive type name \"blob\""},
      {"Empty", Type::String(), "", "unexpected end of msgpack data"},
      {"TruncatedString", Type::String(), Fix("a5'ab'"), "string is required"},
      {"TruncatedExtension", Type::String(), Fix("c7 05 00 00"), "truncated msgpack extension"},
      {"ArrayLongerThanInput", Type::List(Type::String()), Fix("dd ff ff ff ff c0"), "a list is required"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = DecodeMsgpack(c.bytes, c.type);
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().message(), c.want);
    EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
  }
}

// A type description inside the data cannot drive the decoder arbitrarily deep.
TEST(MsgpackDecode, RefusesDynamicValuesNestedWithoutBound) {
  std::string bytes;
  // Each round adds a pair whose declared type is "dynamic" again, so its value must be another
  // pair. That is 1000 levels in about 12000 bytes.
  for (int i = 0; i < 1000; ++i) bytes += Fix("92 c4 09'\"dynamic\"'");
  // Ends the innermost pair with a null, so the input is complete and the refusal cannot come from
  // truncated data.
  bytes += Fix("c0");
  auto got = DecodeMsgpack(bytes, Type::Dynamic());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

// Encoding follows the schema type: a value built loosely is converted, and
// an object always carries every attribute of the type.
TEST(MsgpackEncode, ConformsValuesToTheType) {
  Type t = Obj({{"count", Type::Number()}, {"name", Type::String()}, {"tags", Type::Set(Type::String())}});
  // The string "3" must become the number 03 and the number 7 the string a1'7'. The value has no
  // tags, yet the map opens with 83 for three entries and ends in a null for them.
  Value loose = Value::Object({{"count", Value::String("3")}, {"name", Value::Int(7)}});
  auto bytes = EncodeMsgpack(loose, t);
  EXPECT_EQ(Hex(bytes), Hex(Fix("83 a5'count' 03 a4'name' a1'7' a4'tags' c0")));
}

TEST(MsgpackRoundTrip, DecodeOfEncodeIsIdentity) {
  Type block = Obj({{"key", Type::String()}, {"value", Type::Number()}});
  Type t = Obj({{"blocks", Type::Set(block)},
                {"labels", Type::Map(Type::String())},
                {"nested", Type::List(Type::List(Type::Bool()))},
                {"any", Type::Dynamic()}});
  // The values pair up things that could be confused: a null and an unknown object, an empty list
  // and a null list, an empty string and an unknown one. -70000 needs a 32-bit integer, and 1e400
  // lies beyond the range of a double, so it survives only if its precise decimal value is
  // carried.
  std::vector<Value> values = {
      Value::Null(t),
      Value::Unknown(t),
      Value::Object(
          t.Attributes(),
          {{"blocks", Value::Set(block, {Value::Object({{"key", Value::String("a")}, {"value", Value::Float(0.5)}}),
                                         Value::Object({{"key", Value::Unknown(Type::String())},
                                                        {"value", Value::Int(-70000)}})})},
           {"labels", Value::Map(Type::String(), {{"", Value::String("")}, {"ü", Value::Unknown(Type::String())}})},
           {"nested", Value::List(Type::List(Type::Bool()),
                                  {Value::List(Type::Bool(), {}), Value::Null(Type::List(Type::Bool()))})},
           {"any", Value::Map(Type::Number(), {{"k", Value::Num(*Number::Parse("1e400"))}})}}),
  };
  for (auto const& v : values) {
    SCOPED_TRACE(testing::PrintToString(v));
    // The same type has to be given to both calls, because the bytes describe types only where the
    // schema says dynamic.
    auto back = DecodeMsgpack(EncodeMsgpack(v, t), t);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, v);
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::value
