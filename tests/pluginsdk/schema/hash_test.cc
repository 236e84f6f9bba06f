// Set hashing and the Go spellings of numbers that it depends on.
#include <gtest/gtest.h>

#include "pluginsdk/schema/gofmt.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::schema {
namespace {

// Each member that takes part is written as name:value; in name order, so this element becomes
// name:x;port:80; whatever the id holds.
TEST(SetHash, DefaultHashOfANestedResource) {
  Resource elem{.schema = {{"name", {.type = ValueType::kString, .required = true}},
                           {"port", {.type = ValueType::kInt, .optional = true}},
                           {"id", {.type = ValueType::kString, .computed = true}}}};
  // Computed-only fields take no part; the others serialise sorted by name.
  EXPECT_EQ(HashResource(elem)(Map{{"name", "x"}, {"port", 80}, {"id", "ignored"}}),
            HashcodeString("name:x;port:80;"));
  // The check above compares two results of HashcodeString and would still hold if both changed
  // together. This fixed number pins the code itself.
  EXPECT_EQ(HashcodeString("name:x;port:80;"), 1407724942);  // zlib crc32
}

// The service may fill an Optional+Computed member in where the configuration
// leaves it out: the element must keep its code, so that the configured and
// the stored element stay one.
TEST(SetHash, DefaultHashLeavesOutOptionalComputedMembers) {
  Resource elem{.schema = {{"name", {.type = ValueType::kString, .required = true}},
                           {"size", {.type = ValueType::kInt, .optional = true}},
                           {"type", {.type = ValueType::kString, .optional = true, .computed = true}},
                           {"id", {.type = ValueType::kString, .computed = true}}}};
  SetFunc hash = HashResource(elem);
  // The configured form leaves out both type and id; the stored form below adds them and must
  // still serialise as name:a;size:8;.
  int64_t const configured = hash(Map{{"name", "a"}, {"size", 8}});
  EXPECT_EQ(configured, HashcodeString("name:a;size:8;"));
  EXPECT_EQ(hash(Map{{"name", "a"}, {"size", 8}, {"type", "gp2"}, {"id", "v-1"}}), configured);
  // Required and Optional members still tell elements apart.
  EXPECT_NE(hash(Map{{"name", "b"}, {"size", 8}}), configured);
  EXPECT_NE(hash(Map{{"name", "a"}, {"size", 9}}), configured);
}

// A scalar is its text and a semicolon. A list wraps its elements in parentheses and a map its
// key:value pairs in brackets, sorted by key, with another semicolon after the closing sign. True
// is written as 1.
TEST(SetHash, DefaultHashOfElementSchemas) {
  struct Case {
    Schema schema;
    Datum value;
    std::string serialised;
  };
  std::vector<Case> cases = {
      {{.type = ValueType::kString}, "abc", "abc;"},
      {{.type = ValueType::kInt}, 42, "42;"},
      {{.type = ValueType::kBool}, true, "1;"},
      {{.type = ValueType::kFloat}, 0.1, "0.1;"},
      {{.type = ValueType::kFloat}, 1e6, "1e+06;"},
      {{.type = ValueType::kList, .elem = ValueType::kString}, List{"a", "b"}, "(a;b;);"},
      {{.type = ValueType::kMap}, Map{{"b", "2"}, {"a", "1"}}, "[a:1;b:2;];"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.serialised);
    EXPECT_EQ(HashSchema(c.schema)(c.value), HashcodeString(c.serialised));
  }
  // These two hash the bare text without the closing semicolon, so HashString("abc") and the
  // string schema above hash different input for the same value.
  EXPECT_EQ(HashString("abc"), HashcodeString("abc"));
  EXPECT_EQ(HashInt(7), HashcodeString("7"));
}

TEST(SetHash, CodesIterateAsStringsAndNegativesFlip) {
  // The hash function returns the value itself, so each code can be read off the element: 99, 100,
  // and 5 for -5 once the sign is flipped.
  Set s([](Datum const& v) { return v.IntOr(); }, List{99, 100, -5});
  std::vector<std::string> codes;
  for (auto const& [code, v] : s.Codes()) codes.push_back(code);
  // As text, "100" sorts before "5" and "5" before "99"; numeric order would give 5, 99, 100.
  EXPECT_EQ(codes, (std::vector<std::string>{"100", "5", "99"}));
  EXPECT_TRUE(s.Contains(-5));
  s.Add(5);  // same code as -5: already there
  EXPECT_EQ(s.Len(), 3u);
  Set other([](Datum const& v) { return v.IntOr(); }, List{99});
  // Taking code 99 out of 100, 5 and 99 leaves two.
  EXPECT_EQ(s.Difference(other).Len(), 2u);
  EXPECT_TRUE(s.Intersection(other).Equal(other));
}

TEST(GoFormat, FloatsAsStrconv) {
  struct Case {
    double v;
    char format;
    std::string want;
  };
  // The 'f' format writes 1e6 in full, while 'g' turns to an exponent of at least two digits:
  // 123456 stays plain, 1234567 does not, and 0.0001 stays plain where 1.5e-7 does not.
  std::vector<Case> cases = {
      {0.1, 'f', "0.1"},      {1e6, 'f', "1000000"}, {123456, 'g', "123456"},     {1e6, 'g', "1e+06"},
      {1.5e-7, 'g', "1.5e-07"}, {0.0001, 'g', "0.0001"}, {1.25e21, 'G', "1.25E+21"}, {-2.5, 'f', "-2.5"},
      {0, 'g', "0"},          {1234567, 'g', "1.234567e+06"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(GoFormatFloat(c.v, c.format), c.want);
  }
  EXPECT_EQ(GoParseInt("0x10"), 16);
  EXPECT_EQ(GoParseInt("-9223372036854775808"), INT64_MIN);
  // One above INT64_MAX gives no value; the result is not clamped to the limit.
  EXPECT_EQ(GoParseInt("9223372036854775808"), std::nullopt);
  EXPECT_EQ(GoParseInt("1.5"), std::nullopt);
  EXPECT_EQ(GoParseBool("True"), true);
  EXPECT_EQ(GoParseBool("yes"), std::nullopt);
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema
