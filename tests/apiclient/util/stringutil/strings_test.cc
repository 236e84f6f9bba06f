#include "apiclient/util/stringutil/strings.h"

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
    EXPECT_EQ(EqualFold(c.b, c.a), c.want);
  }
}

TEST(ToLower, LowersOnlyASCIILetters) {
  EXPECT_EQ(ToLower("HTTPS://Api.Example.COM:8443"), "https://api.example.com:8443");
  EXPECT_EQ(ToLower("@[`{\xC3\x89"), "@[`{\xC3\x89");
  EXPECT_EQ(ToLower(""), "");
}

TEST(ToUpper, RaisesOnlyASCIILetters) {
  EXPECT_EQ(ToUpper("instance_ready-1"), "INSTANCE_READY-1");
  EXPECT_EQ(ToUpper("@[`{\xC3\xA9"), "@[`{\xC3\xA9");
}

}  // namespace
}  // namespace tarvenix::apiclient::stringutil
