/*
 * Checks the text form of user agents: product/version, then the comments in parentheses joined by
 * "; ", with several agents separated by a blank.
 */
#include "apiclient/util/useragent/useragent.h"

#include <gtest/gtest.h>

namespace tarvenix::apiclient::useragent {
namespace {

TEST(UserAgent, TextForms) {
  struct Case {
    std::string name;
    std::vector<UserAgent> agents;
    std::string want;
  };
  std::vector<Case> const cases = {
      {"WithComments", {New("a", "1", {"x", "y"})}, "a/1 (x; y)"},
      {"NoCommentsNoParentheses", {New("HashiCorp", "1.0")}, "HashiCorp/1.0"},
      {"OneComment", {New("Terraform", "1.5.0", {"+https://www.terraform.io"})},
       "Terraform/1.5.0 (+https://www.terraform.io)"},
      {"SeveralJoinedByABlank", {New("HashiCorp", "1.0"), New("b", "2", {"c"})}, "HashiCorp/1.0 b/2 (c)"},
      {"None", {}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(String(c.agents), c.want);
  }
  // The member String gives the same text as the free function does for a list of one.
  EXPECT_EQ(New("a", "1", {"x", "y"}).String(), "a/1 (x; y)");
}

}  // namespace
}  // namespace tarvenix::apiclient::useragent
