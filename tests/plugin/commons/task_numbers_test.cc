#include "plugin/commons/task_numbers.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix::plugin::commons {
namespace {

namespace schema = pluginsdk::schema;

// Plain decimal is the form the read writes back; a whole number in it that
// does not fit is refused for its range, not for its form.
TEST(WholeNumberText, RefusesOtherFormsAndNamesTheRange) {
  constexpr int64_t kAny = std::numeric_limits<int64_t>::min();
  std::string const key = "network_interface: device_index";
  std::string const form = "expected network_interface: device_index to be a whole number in plain decimal, such "
                           "as \"3\" or \"-1\", got ";
  std::string const range = "expected network_interface: device_index to be in the range (-9223372036854775808 - "
                            "9223372036854775807), got ";
  struct Case {
    std::string text;
    int64_t min;
    std::string want;  // empty: passes
  };
  std::vector<Case> const cases = {
      {"", kAny, ""},
      {"0", kAny, ""},
      {"-1", kAny, ""},
      {"9223372036854775807", kAny, ""},
      {"-9223372036854775808", kAny, ""},
      {"03", kAny, form + "\"03\""},
      {"+3", kAny, form + "\"+3\""},
      {" 3", kAny, form + "\" 3\""},
      {"-0", kAny, form + "\"-0\""},
      {"1.5", kAny, form + "\"1.5\""},
      {"9223372036854775808", kAny, range + "\"9223372036854775808\""},
      {"-9223372036854775809", kAny, range + "\"-9223372036854775809\""},
      {"99999999999999999999", kAny, range + "\"99999999999999999999\""},
      // Not plain decimal, whatever its size.
      {"+9223372036854775808", kAny, form + "\"+9223372036854775808\""},
      // A bound of its own: below it is "at least", however far below.
      {"0", 0, ""},
      {"-1", 0, "expected network_interface: device_index to be at least (0), got -1"},
      {"-99999999999999999999", 0, "expected network_interface: device_index to be at least (0), got -99999999999999999999"},
      {"3", 5, "expected network_interface: device_index to be at least (5), got 3"},
      {"99999999999999999999", 0,
       "expected network_interface: device_index to be in the range (0 - 9223372036854775807), got "
       "\"99999999999999999999\""},
      {"-0", 0, form + "\"-0\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.min));
    auto result = WholeNumberText(c.min)(schema::Datum(c.text), key);
    EXPECT_TRUE(result.warnings.empty());
    if (c.want.empty()) {
      EXPECT_TRUE(result.errors.empty()) << result.errors.front().message();
    } else {
      ASSERT_EQ(result.errors.size(), 1u);
      EXPECT_EQ(result.errors.front().message(), c.want);
    }
  }
}

}  // namespace
}  // namespace tarvenix::plugin::commons
