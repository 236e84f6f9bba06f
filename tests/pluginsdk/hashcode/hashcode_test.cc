#include "pluginsdk/hashcode/hashcode.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::hashcode {
namespace {

TEST(HashcodeString, IsTheNonNegativeCRC32OfTheBytes) {
  struct Case {
    std::string text;
    int64_t want;
  };
  std::vector<Case> cases = {
      {"", 0},
      {"hello", 907060870},
      {"123456789", 3421780262},  // above 2^31: kept whole, not folded
      {"env-prod-", 1043818278},
      {std::string("a\0b", 3), 367556721},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String(c.text), c.want);
  }
}

// Key/value items whose joined texts are equal hash alike, as the host sees them.
TEST(HashcodeStrings, JoinsEachTextWithAHyphen) {
  EXPECT_EQ(Strings({"a-", "b"}), Strings({"a", "-b"}));
  EXPECT_EQ(Strings({"a-", "b"}), std::to_string(313089760));
  EXPECT_EQ(Strings({}), "0");
}

}  // namespace
}  // namespace tarvenix::pluginsdk::hashcode
