// The check of the points in time that the service sets.
#include "apiclient/client/times.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvenix::apiclient::client {
namespace {

TEST(TimesTest, OnlyRFC3339DateTimesPass) {
  struct Case {
    std::string text;
    bool valid;
  };
  // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 divides by 400 and
  // has one. The offset "+2:00" fails because its hour needs two digits.
  std::vector<Case> const cases = {
      {"2024-02-29T10:00:00Z", true},
      {"2024-02-29T10:00:00.123456789+02:00", true},
      {"2024-12-31T23:59:59-11:30", true},
      {"2000-02-29T00:00:00Z", true},
      {"1900-02-29T00:00:00Z", false},  // not a leap year
      {"2023-02-29T10:00:00Z", false},
      {"2024-04-31T10:00:00Z", false},
      {"2024-13-01T00:00:00Z", false},
      {"2024-01-01T24:00:00Z", false},
      {"2024-01-01", false},
      {"2024-01-01 10:00:00Z", false},
      {"2024-01-01T10:00:00", false},       // no zone
      {"2024-01-01T10:00:00.Z", false},     // fraction without digits
      {"2024-01-01T10:00:00Zjunk", false},  // trailing text
      {"2024-01-01T10:00:00+2:00", false},
      {"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // The trace shows nothing useful for the empty text, so an unlabelled failure points to the
    // last case.
    EXPECT_EQ(IsRFC3339(c.text), c.valid);
  }
}

TEST(TimesTest, CheckTimeNamesTheTextItRefuses) {
  // An absent time is accepted, so optional fields can be passed in without a check first.
  EXPECT_TRUE(CheckTime(std::nullopt));
  EXPECT_TRUE(CheckTime("2024-01-01T00:00:00Z"));
  auto st = CheckTime("yesterday");
  ASSERT_FALSE(st);
  // The kind is kDecode, the same as for an answer that cannot be read.
  EXPECT_EQ(st.error().kind(), ErrorKind::kDecode);
  EXPECT_EQ(st.error().message(), "parsing time \"yesterday\" as RFC 3339: not a valid point in time");
}

}  // namespace
}  // namespace tarvenix::apiclient::client
