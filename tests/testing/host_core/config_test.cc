// Configurations written as JSON, decoded against a block as the host
// decodes its configuration language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/test_values.h"
#include "tests/testing/host_core/config.h"

namespace tarvenix::testing::host_core {
namespace {

using ::testing::HasSubstr;
using value::Type;
using value::Value;

// The schema shared by the tests below. It mixes required, optional, computed-only and
// optional-and-computed attributes with list, set and single blocks. Since "name" and "needed" are
// both required, each accepted configuration must give them, even where the case is about
// something else.
Block configBlock() {
  auto a = [](Type t, bool required, bool optional, bool computed) {
    return Attribute{.type = std::move(t), .required = required, .optional = optional, .computed = computed};
  };
  // Used for both "rule" and "needed". Its port is required, so an empty object {} is already an
  // error in either.
  Block rule{.attributes = {{"port", a(Type::Number(), true, false, false)}}};
  Block timeouts{.attributes = {{"create", a(Type::String(), false, true, false)}}};
  // "needed" asks for two blocks, yet the accepted cases give just one: the decoder checks for at
  // least one and leaves the exact bound to the provider.
  return Block{
      .attributes = {{"id", a(Type::String(), false, true, true)},
                     {"name", a(Type::String(), true, false, false)},
                     {"size", a(Type::Number(), false, true, false)},
                     {"enabled", a(Type::Bool(), false, true, false)},
                     {"arn", a(Type::String(), false, false, true)},
                     {"ports", a(Type::Set(Type::Number()), false, true, false)},
                     {"tags", a(Type::Map(Type::String()), false, true, false)}},
      .blockTypes = {{"rule", NestedBlock{.block = rule, .nesting = Nesting::kList}},
                     {"needed", NestedBlock{.block = rule, .nesting = Nesting::kSet, .minItems = 2}},
                     {"timeouts", NestedBlock{.block = timeouts, .nesting = Nesting::kSingle}}},
  };
}

// The expected strings depend on this notation: sets print as set[...], maps as map{...} and
// unknown values as <unknown>, with attributes and blocks together in name order.
std::string text(Value const& v) { return pluginsdk::schema::schematest::Text(v); }

// Each expected string spells out the whole object, including the parts left null or empty. Adding
// an attribute or block to configBlock therefore means changing all of them.
TEST(CoerceConfig, ConvertsLiteralsAndFillsWhatIsLeftOut) {
  struct Case {
    char const* name;
    char const* json;
    char const* want;
  };
  // Both spellings of a block are covered in one case: "needed" is a set given as a bare object,
  // and "timeouts" is a single block given as an array of one. In the unknowns case "rule" is
  // unknown as a whole, while "needed" is a known set with an unknown port inside.
  std::vector<Case> const cases = {
      {"AbsentIsNullAndEmptyBlocks", R"({"name":"a","needed":[{"port":1}]})",
       R"({"arn":null,"enabled":null,"id":null,"name":"a","needed":set[{"port":1}],"ports":null,"rule":[],)"
       R"("size":null,"tags":null,"timeouts":null})"},
      {"StringsBecomeNumbersAndBools", R"({"name":"a","size":"5","enabled":"true","needed":[{"port":"1"}]})",
       R"({"arn":null,"enabled":true,"id":null,"name":"a","needed":set[{"port":1}],"ports":null,"rule":[],)"
       R"("size":5,"tags":null,"timeouts":null})"},
      {"NumbersAndBoolsBecomeStrings", R"({"name":5,"tags":{"on":true,"n":1.5},"needed":[{"port":1}]})",
       R"({"arn":null,"enabled":null,"id":null,"name":"5","needed":set[{"port":1}],"ports":null,"rule":[],)"
       R"("size":null,"tags":map{"n":"1.5","on":"true"},"timeouts":null})"},
      {"SetsLoseDuplicates", R"({"name":"a","ports":[80,443,80],"needed":[{"port":1}]})",
       R"({"arn":null,"enabled":null,"id":null,"name":"a","needed":set[{"port":1}],"ports":set[80,443],)"
       R"("rule":[],"size":null,"tags":null,"timeouts":null})"},
      {"BlocksAsArraysOrOneObject",
       R"({"name":"a","rule":[{"port":1},{"port":2}],"needed":{"port":3},"timeouts":[{"create":"5m"}]})",
       R"({"arn":null,"enabled":null,"id":null,"name":"a","needed":set[{"port":3}],"ports":null,)"
       R"("rule":[{"port":1},{"port":2}],"size":null,"tags":null,"timeouts":{"create":"5m"}})"},
      {"UnknownsAnywhere", R"({"name":{"$unknown":true},"rule":{"$unknown":true},"needed":[{"port":{"$unknown":true}}]})",
       R"({"arn":null,"enabled":null,"id":null,"name":<unknown>,"needed":set[{"port":<unknown>}],"ports":null,)"
       R"("rule":<unknown>,"size":null,"tags":null,"timeouts":null})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = CoerceConfig(configBlock(), c.json);
    // An assertion rather than an expectation, because the next line reads the value. A failure
    // here ends the test and the remaining cases do not run.
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(text(*got), c.want);
  }
}

TEST(CoerceConfig, KeepsDecimalsExact) {
  // A double would change these: 0.1 has no exact binary form, and the thirty-digit integer needs
  // far more than its 53 bits of precision. The last one adds a sign and a negative exponent.
  for (char const* number : {"0.1", "123456789012345678901234567890", "-2.5e-30"}) {
    SCOPED_TRACE(number);
    // Doubled braces are fmt's escape for single ones. The number goes in without quotes, as in
    // "size":0.1, so this tests JSON numbers and not strings converted to numbers.
    auto got = CoerceConfig(configBlock(), fmt::format(R"({{"name":"a","size":{},"needed":[{{"port":1}}]}})", number));
    ASSERT_TRUE(got) << got.error().message();
    auto want = value::Number::Parse(number);
    ASSERT_TRUE(want);
    EXPECT_EQ(got->GetAttr("size").AsNumber(), *want);
    // Checked beside equality, so that a change in how the number is held shows up even when the
    // two compare equal.
    EXPECT_EQ(got->GetAttr("size").AsNumber().IsDecimal(), want->IsDecimal());
  }
}

// Each case has one fault in an otherwise acceptable configuration, so the message looked for can
// only come from that fault. Keep new cases that way, or an unrelated error may join the text.
TEST(CoerceConfig, RefusesWhatTheHostRefuses) {
  struct Case {
    char const* name;
    char const* json;
    char const* want;
  };
  // In the wrong-element case the array [1] meets the map's string element type, which gives
  // "string required". The map level then adds the key and DecodeBlock the attribute name, so the
  // expected text follows the path from the outside in.
  std::vector<Case> const cases = {
      {"MissingRequired", R"({"needed":[{"port":1}]})",
       "Missing required argument: The argument \"name\" is required, but no definition was found."},
      {"Unsupported", R"({"name":"a","bogus":1,"needed":[{"port":1}]})",
       "Unsupported argument: An argument named \"bogus\" is not expected here."},
      {"ComputedOnly", R"({"name":"a","arn":"x","needed":[{"port":1}]})",
       "Value for unconfigurable attribute: Can't configure a value for \"arn\": its value will be decided "
       "automatically based on the result of applying this configuration."},
      {"NotANumber", R"({"name":"a","size":"big","needed":[{"port":1}]})",
       "Incorrect attribute value type: Inappropriate value for attribute \"size\": a number is required."},
      {"WrongElement", R"({"name":"a","tags":{"k":[1]},"needed":[{"port":1}]})",
       "Incorrect attribute value type: Inappropriate value for attribute \"tags\": element \"k\": string required."},
      {"MissingBlocks", R"({"name":"a"})", "Insufficient needed blocks: At least 1 \"needed\" blocks are required."},
      {"TwoSingleBlocks", R"({"name":"a","needed":[{"port":1}],"timeouts":[{},{}]})",
       "Duplicate timeouts block: Only one \"timeouts\" block is allowed."},
      {"RequiredInsideABlock", R"({"name":"a","needed":[{}]})",
       "Missing required argument: The argument \"port\" is required, but no definition was found."},
      {"NotJSON", R"({"name":)", "Invalid configuration: invalid JSON at byte"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = CoerceConfig(configBlock(), c.json);
    ASSERT_FALSE(got);
    // A substring is enough, which lets the JSON case leave out the byte position that follows its
    // expected text.
    EXPECT_THAT(got.error().message(), HasSubstr(c.want));
  }
}

}  // namespace
}  // namespace tarvenix::testing::host_core
