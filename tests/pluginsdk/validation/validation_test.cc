/*
 * Runs validators on single values and compares the text of their errors with the expected text,
 * where an empty string means the value was accepted. The calls go through one helper that
 * supplies a fixed attribute name, which is why that name appears in the expected messages.
 */
#include "pluginsdk/validation/validation.h"

#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::validation {
namespace {

using schema::Datum;

// Joining the messages makes a surplus error show up as a mismatch instead of being dropped.
std::string errors(schema::ValidateFunc const& f, Datum const& v) {
  auto r = f(v, "spot_percentage");
  std::string out;
  for (auto const& e : r.errors) out += (out.empty() ? "" : " | ") + e.message();
  return out;
}

TEST(Validation, IntegerAndStringChecks) {
  struct Case {
    std::string name;
    schema::ValidateFunc f;
    Datum value;
    std::string want;
  };
  // Bounds are inclusive: 100 passes the range 0 to 100. An integer check refuses the string "5"
  // without converting it, while the float check takes the integer -2 and prints it without a
  // fraction.
  std::vector<Case> cases = {
      {"AtLeastOk", IntAtLeast(-1), -1, ""},
      {"AtLeastLow", IntAtLeast(-1), -2, "expected spot_percentage to be at least (-1), got -2"},
      {"AtLeastNotInt", IntAtLeast(-1), "5", "expected type of spot_percentage to be integer"},
      {"AtMostHigh", IntAtMost(100), 101, "expected spot_percentage to be at most (100), got 101"},
      {"FloatAtLeastZero", FloatAtLeast(0), 0.0, ""},
      {"FloatAtLeastLow", FloatAtLeast(0), -1.5, "expected spot_percentage to be at least (0), got -1.5"},
      {"FloatAtLeastWholeLow", FloatAtLeast(0), -2, "expected spot_percentage to be at least (0), got -2"},
      {"BetweenOk", IntBetween(0, 100), 100, ""},
      {"BetweenLow", IntBetween(0, 100), -1, "expected spot_percentage to be in the range (0 - 100), got -1"},
      {"InSliceOk", StringInSlice({"new", "wrap"}, false), "wrap", ""},
      {"InSliceCase", StringInSlice({"new", "wrap"}, false), "New",
       "expected spot_percentage to be one of [\"new\" \"wrap\"], got New"},
      {"InSliceIgnoreCase", StringInSlice({"new", "wrap"}, true), "New", ""},
      {"NotEmpty", StringIsNotEmpty(), "", "expected \"spot_percentage\" to not be an empty string, got "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errors(c.f, c.value), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::validation
