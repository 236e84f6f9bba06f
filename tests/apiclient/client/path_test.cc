/*
 * Checks how ExpandPath fills the braces of a path template, and which values it refuses. Each
 * case runs two optional values through one template and compares either the finished path or the
 * error's text and kind.
 */
#include "apiclient/client/path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvenix::apiclient::client {
namespace {

TEST(ExpandPath, RefusesValuesThatNameNoRecord) {
  struct Case {
    std::string name;
    std::optional<std::string> group;
    std::optional<std::string> roll;
    std::string want;  // the path, or the refusal
    bool refused = false;
  };
  // Only a whole value of "." or ".." is refused, so "..a" passes. "a b/c" becomes "a%20b%2Fc",
  // which keeps its slash from starting a new segment.
  std::vector<Case> const cases = {
      {"both named", "sig-1", "roll-2", "/group/sig-1/roll/roll-2"},
      {"escaped as one segment", "a b/c", "r?", "/group/a%20b%2Fc/roll/r%3F"},
      {"dots inside a value", "..a", "a.", "/group/..a/roll/a."},
      {"absent", std::nullopt, "roll-2", "groupId must not be empty", true},
      {"empty", "", "roll-2", "groupId must not be empty", true},
      {"dot", ".", "roll-2", R"(groupId must not be ".")", true},
      {"dot dot", "..", "roll-2", R"(groupId must not be "..")", true},
      {"the first refusal wins", "", "..", "groupId must not be empty", true},
      {"second value", "sig-1", "..", R"(rollId must not be "..")", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ExpandPath("/group/{groupId}/roll/{rollId}", {{"groupId", c.group}, {"rollId", c.roll}});
    if (c.refused) {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().message(), c.want);
      EXPECT_EQ(got.error().kind(), ErrorKind::kValidation);
      // RequirePathValue must agree with the refusal: at least one of the two values fails on its
      // own.
      EXPECT_FALSE(RequirePathValue("x", c.group) && RequirePathValue("x", c.roll));
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::client
