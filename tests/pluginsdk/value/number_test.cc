/*
 * Pins how Number reads decimal text, chooses between its integer, float and decimal forms,
 * prints, compares and narrows to built-in types. A table drives the parse test: each text is
 * parsed, its form and printed text are checked, and the printed text is parsed again to show that
 * printing loses nothing. The other tests cover text that must fail, equality between forms, and
 * conversions whose target cannot hold the value.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {
namespace {

enum class Form { kInt, kFloat, kDecimal };

Form FormOf(Number const& n) { return n.IsInt() ? Form::kInt : (n.IsDecimal() ? Form::kDecimal : Form::kFloat); }

// Decimal text takes the one form that holds it exactly, and prints back as
// the shortest text of the same value.
TEST(NumberParse, PicksTheExactForm) {
  struct Case {
    std::string text;
    Form form;
    std::string printed;
  };
  // The form follows the value, not the spelling: 12.5E-1 is 1.25, which binary holds exactly,
  // while 0.1 has no exact double and stays decimal. 2^64 - 1 needs 64 significant bits, more than
  // a double's 53, so it is decimal too, though the smaller 2^63 needs just one.
  std::vector<Case> cases = {
      {"5", Form::kInt, "5"},
      {"-0", Form::kInt, "0"},
      {"+7", Form::kInt, "7"},
      {"1.000", Form::kInt, "1"},
      {"5.", Form::kInt, "5"},
      {"1e3", Form::kInt, "1000"},
      {"12.5E-1", Form::kFloat, "1.25"},
      {".5", Form::kFloat, "0.5"},
      {"9223372036854775807", Form::kInt, "9223372036854775807"},
      {"-9223372036854775808", Form::kInt, "-9223372036854775808"},
      {"9223372036854775808", Form::kFloat, "9223372036854775808"},  // 2^63 is a double
      {"18446744073709551615", Form::kDecimal, "18446744073709551615"},
      {"0.1", Form::kDecimal, "0.1"},
      {"-0.10", Form::kDecimal, "-0.1"},
      {"123456789012345678901234567890", Form::kDecimal, "123456789012345678901234567890"},
      {"1e400", Form::kDecimal, "1" + std::string(400, '0')},
      {"1.5e2000", Form::kDecimal, "1.5e+2000"},
      {"-25e-2001", Form::kDecimal, "-2.5e-2000"},
      {"0e999999999999", Form::kInt, "0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto n = Number::Parse(c.text);
    ASSERT_TRUE(n.has_value()) << n.error().message();
    EXPECT_EQ(FormOf(*n), c.form);
    EXPECT_EQ(n->ToString(), c.printed);
    auto again = Number::Parse(n->ToString());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *n);
  }
}

TEST(NumberParse, RejectsWhatIsNoDecimal) {
  // The last text is well formed but refused for its huge exponent; the table above accepts one as
  // large when the digits are zero.
  for (std::string text : {"", "-", ".", "1e", "1e+", "abc", "0x10", " 1", "1 ", "1,5", "Inf", "NaN", "1e9999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Number::Parse(text).has_value());
  }
}

TEST(NumberEquality, ComparesValuesAcrossForms) {
  EXPECT_EQ(Number::Float(2.0), Number::Int(2));
  EXPECT_EQ(Number::Float(-0.0), Number::Int(0));
  // 2.5 is exact in binary, so text and double meet in one value.
  EXPECT_EQ(*Number::Parse("2.50"), Number::Float(2.5));
  // A configuration's 0.1 is the exact decimal, not the double nearest to it.
  EXPECT_NE(*Number::Parse("0.1"), Number::Float(0.1));
  EXPECT_NE(Number::Int(1), Number::Float(1.5));
}

TEST(NumberConversions, SaturateAndTruncate) {
  EXPECT_EQ(Number::Float(2.9).AsInt(), 2);
  EXPECT_EQ(Number::Float(-2.9).AsInt(), -2);
  // Out of range gives the nearest limit, for a float here and for a decimal below.
  EXPECT_EQ(Number::Float(1e300).AsInt(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Number::Parse("-1e400")->AsInt(), std::numeric_limits<int64_t>::min());
  EXPECT_DOUBLE_EQ(Number::Parse("0.1")->AsDouble(), 0.1);
  EXPECT_EQ(Number::Float(0.1).ToString(), "0.1");
  EXPECT_EQ(Number::Float(std::numeric_limits<double>::infinity()).ToString(), "+Inf");
}

}  // namespace
}  // namespace tarvenix::pluginsdk::value
