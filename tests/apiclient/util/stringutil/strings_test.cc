/*
 * Pins the ASCII-only case helpers and the integer reader with inputs and their expected results.
 * ParseInt answers in two ways at once, through its output argument and through the returned
 * status, so both are compared for each case.
 */
#include "apiclient/util/stringutil/strings.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix::apiclient::stringutil {
namespace {

TEST(EqualFold, ComparesASCIILettersWithoutCase) {
  struct Case {
    std::string a, b;
    bool want;
  };
  std::vector<Case> const cases = {
      {"Token", "token", true},
      {"ACLTOKEN", "aclToken", true},
      {"", "", true},
      {"token", "tokens", false},
      {"tok3n", "toKEN", false},
      // Only ASCII letters fold: '@' and '`' sit next to 'A' and 'a'.
      {"@", "`", false},
      {"[", "{", false},
      // Bytes past ASCII must match exactly.
      {"caf\xC3\xA9", "CAF\xC3\xA9", true},
      {"\xC3\xA9", "\xC3\x89", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(EqualFold(c.a, c.b), c.want);
    // The order of the arguments must not matter.
    EXPECT_EQ(EqualFold(c.b, c.a), c.want);
  }
}

TEST(ToLower, LowersOnlyASCIILetters) {
  EXPECT_EQ(ToLower("HTTPS://Api.Example.COM:8443"), "https://api.example.com:8443");
  // The first four characters sit directly outside the ranges A-Z and a-z, so a range check that
  // is off by one would change them. The last two bytes are a capital letter in UTF-8, left as it
  // is.
  EXPECT_EQ(ToLower("@[`{\xC3\x89"), "@[`{\xC3\x89");
  EXPECT_EQ(ToLower(""), "");
}

TEST(ParseInt, ReadsTheWholeTextAsA64BitDecimal) {
  struct Case {
    std::string text;
    // Also set on failure: 0 for bad syntax, the nearest limit when out of range.
    int64_t want;
    std::string error;  // empty: parsed
  };
  // A leading zero does not mean octal, so 007 is 7. The limits are not symmetric:
  // -9223372036854775808 still fits, while 9223372036854775808 is one past INT64_MAX.
  std::vector<Case> const cases = {
      {"42", 42, ""},
      {"+7", 7, ""},
      {"-0", 0, ""},
      {"007", 7, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"9223372036854775808", INT64_MAX, R"(parsing "9223372036854775808": value out of range)"},
      {"-99999999999999999999", INT64_MIN, R"(parsing "-99999999999999999999": value out of range)"},
      {"", 0, R"(parsing "": invalid syntax)"},
      {"-", 0, R"(parsing "-": invalid syntax)"},
      {"+-1", 0, R"(parsing "+-1": invalid syntax)"},
      {" 1", 0, R"(parsing " 1": invalid syntax)"},
      {"1.0", 0, R"(parsing "1.0": invalid syntax)"},
      {"5%", 0, R"(parsing "5%": invalid syntax)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -1, so a ParseInt that left the output untouched on an error would show.
    int64_t got = -1;
    auto st = ParseInt(c.text, got);
    EXPECT_EQ(got, c.want);
    if (c.error.empty()) {
      EXPECT_TRUE(st) << st.error().message();
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().message(), c.error);
    }
  }
}

TEST(ToUpper, RaisesOnlyASCIILetters) {
  EXPECT_EQ(ToUpper("instance_ready-1"), "INSTANCE_READY-1");
  EXPECT_EQ(ToUpper("@[`{\xC3\xA9"), "@[`{\xC3\xA9");
}

TEST(ParseInt, ReadsSignedDecimalsAndNamesTheFault) {
  struct Case {
    std::string text;
    int64_t want;
    std::string error;  // "" when the text reads
  };
  // 0x10 is bad syntax because no base prefix is read, and digits followed by a letter, as in 1a,
  // do not count as 1.
  std::vector<Case> const cases = {
      {"0", 0, ""},
      {"+7", 7, ""},
      {"-12", -12, ""},
      {"007", 7, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"", 0, R"(parsing "": invalid syntax)"},
      {"+", 0, R"(parsing "+": invalid syntax)"},
      {"+-1", 0, R"(parsing "+-1": invalid syntax)"},
      {" 1", 0, R"(parsing " 1": invalid syntax)"},
      {"1a", 0, R"(parsing "1a": invalid syntax)"},
      {"0x10", 0, R"(parsing "0x10": invalid syntax)"},
      // Out of range gives the nearest limit.
      {"9223372036854775808", INT64_MAX, R"(parsing "9223372036854775808": value out of range)"},
      {"-99999999999999999999", INT64_MIN, R"(parsing "-99999999999999999999": value out of range)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t got = 42;
    auto st = ParseInt(c.text, got);
    EXPECT_EQ(got, c.want);
    // error() is reached just when the status is false; a success compares as empty text.
    EXPECT_EQ(st ? "" : st.error().message(), c.error);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::stringutil
