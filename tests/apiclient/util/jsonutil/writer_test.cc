/*
 * Checks how numbers, indented JSON and quoted strings are spelled, byte for byte.
 */
#include "apiclient/util/jsonutil/writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix::apiclient::jsonutil {
namespace {

TEST(Writer, NumberForms) {
  struct Case {
    double v;
    std::string json;  // as a JSON number
    std::string text;  // default text form
  };
  // The two forms turn to exponents at different sizes: 1e6 is 1000000 in JSON but 1e+06 as text,
  // and 1e20 still has plain digits in JSON. Small exponents differ too, 1e-7 against 1e-07.
  std::vector<Case> cases = {
      {0, "0", "0"},
      {-0.0, "-0", "-0"},
      {0.1, "0.1", "0.1"},
      {123456, "123456", "123456"},
      {1e6, "1000000", "1e+06"},
      {0.0001, "0.0001", "0.0001"},
      {1e-5, "0.00001", "1e-05"},
      {1e-7, "1e-7", "1e-07"},
      {1.5e300, "1.5e+300", "1.5e+300"},
      {1e20, "100000000000000000000", "1e+20"},
      {1e21, "1e+21", "1e+21"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json);
    std::string out;
    ASSERT_TRUE(AppendDouble(out, c.v).has_value());
    EXPECT_EQ(out, c.json);
    EXPECT_EQ(FormatDoubleText(c.v), c.text);
  }
}

TEST(Writer, IndentLeavesStringsAlone) {
  // The brace and comma inside the strings must not open a level or break a line; empty {} and []
  // stay closed up.
  EXPECT_EQ(Indent(R"({"a\"{":["x,y",{}],"b":[]})"), "{\n  \"a\\\"{\": [\n    \"x,y\",\n    {}\n  ],\n  \"b\": []\n}");
  EXPECT_EQ(Indent("5"), "5");
}

TEST(Writer, GoQuote) {
  EXPECT_EQ(GoQuote("Name"), "\"Name\"");
  EXPECT_EQ(GoQuote("a\"b\\\n\x01\xff"), R"("a\"b\\\n\x01\xff")");
}

}  // namespace
}  // namespace tarvenix::apiclient::jsonutil
