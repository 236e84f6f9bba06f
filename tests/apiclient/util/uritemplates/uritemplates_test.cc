/*
 * Runs URI templates through Expand, or through Parse and then Expand, and compares the resulting
 * text or the error message. One table holds templates that expand, the other those that fail, and
 * each entry brings its own values.
 */
#include "apiclient/util/uritemplates/uritemplates.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvenix::apiclient::uritemplates {
namespace {

struct ExpandCase {
  std::string name;
  std::string tmpl;
  Values values;
  std::string want;
};

// Two items, so that the separator can be seen: a comma without the * modifier, and the operator's
// own separator with it, as in /x/y or ?a=x&a=y.
Value::List const kList = {"x", "y"};
Value::Map const kMap = {{"k", "v"}};

TEST(UriTemplates, ExpandsOperatorsAndModifiers) {
  // An empty value and a missing one differ: {?a} with "" gives "?a=", while the missing b in
  // {?a,b} is skipped with its separator. Operators treat empty text differently: {;a} gives ";a"
  // without an equals sign, {/a} gives nothing. In {a,b} the values "x" and "" give "x,", but ""
  // and "x" give "x", as a separator needs something written before it. A prefix cuts list items
  // one by one, "xy" and "zw" to "x,z".
  std::vector<ExpandCase> const cases = {
      {"PathId", "/aws/ec2/group/{groupId}", {{"groupId", "sig-1"}}, "/aws/ec2/group/sig-1"},
      {"EmptyId", "/aws/ec2/group/{groupId}", {{"groupId", ""}}, "/aws/ec2/group/"},
      {"MissingId", "/aws/ec2/group/{groupId}", {}, "/aws/ec2/group/"},
      {"SimpleEscapesReserved", "{a}", {{"a", "/x y"}}, "%2Fx%20y"},
      {"PlusKeepsReserved", "{+a}", {{"a", "/x y"}}, "/x%20y"},
      {"FragmentKeepsReserved", "{#a}", {{"a", "/x y"}}, "#/x%20y"},
      {"Utf8Simple", "{a}", {{"a", "\xC3\xA9"}}, "%C3%A9"},
      {"Utf8Reserved", "{+a}", {{"a", "\xC3\xA9"}}, "%C3%A9"},
      {"PercentSimple", "{a}", {{"a", "%"}}, "%25"},
      {"PercentReserved", "{+a}", {{"a", "%"}}, "%25"},
      {"Prefix", "{a:3}", {{"a", "abcdef"}}, "abc"},
      {"PrefixZeroKeepsAll", "{a:0}", {{"a", "abcdef"}}, "abcdef"},
      {"PrefixLongerThanText", "{a:10}", {{"a", "abc"}}, "abc"},
      {"QueryMissingVariableSkipped", "{?a,b}", {{"a", "1"}}, "?a=1"},
      {"QueryEmpty", "{?a}", {{"a", ""}}, "?a="},
      {"ContinuationEmpty", "{&a}", {{"a", ""}}, "&a="},
      {"MatrixEmpty", "{;a}", {{"a", ""}}, ";a"},
      {"MatrixValue", "{;a,b}", {{"a", "1"}, {"b", "2"}}, ";a=1;b=2"},
      {"PathSegmentEmptyLeavesNothing", "{/a}", {{"a", ""}}, ""},
      {"PathSegmentMissingLeavesNothing", "x{/a}y", {}, "xy"},
      {"Label", "{.a,b}", {{"a", "x"}, {"b", "y"}}, ".x.y"},
      {"List", "{a}", {{"a", kList}}, "x,y"},
      {"ListExploded", "{a*}", {{"a", kList}}, "x,y"},
      {"PathListExploded", "{/a*}", {{"a", kList}}, "/x/y"},
      {"QueryList", "{?a}", {{"a", kList}}, "?a=x,y"},
      {"QueryListExploded", "{?a*}", {{"a", kList}}, "?a=x&a=y"},
      {"EmptyListWritesNothing", "{?a}", {{"a", Value::List{}}}, ""},
      {"ListPrefix", "{a:1}", {{"a", Value::List{"xy", "zw"}}}, "x,z"},
      {"Map", "{m}", {{"m", kMap}}, "k,v"},
      {"MapExploded", "{m*}", {{"m", kMap}}, "k=v"},
      {"QueryMapExploded", "{?m*}", {{"m", kMap}}, "?k=v"},
      {"QueryMap", "{?m}", {{"m", kMap}}, "?m=k,v"},
      {"SeparatorStaysAfterEmptyValue", "{a,b}", {{"a", "x"}, {"b", ""}}, "x,"},
      {"NoSeparatorBeforeFirstWrittenValue", "{a,b}", {{"a", ""}, {"b", "x"}}, "x"},
      {"NumbersAndBooleans", "/{n}/{b}", {{"n", 42}, {"b", true}}, "/42/true"},
      {"LiteralsAreNotEscaped", "/a b/{x}", {{"x", "1"}}, "/a b/1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Expand(c.tmpl, c.values);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

struct FailCase {
  std::string name;
  std::string tmpl;
  Values values;
  std::string wantError;
};

TEST(UriTemplates, FailuresCarryTheirMessages) {
  // Where two faults meet, the order of checks decides: a bad name is reported before a bad
  // number, and * together with a prefix before the number's range. The map case needs its values,
  // because the template by itself does not tell that m is a map.
  std::vector<FailCase> const cases = {
      {"StrayClose", "a}b", {}, "unexpected }"},
      {"Unclosed", "{a", {}, "malformed template"},
      {"DoubleClose", "{a}}", {}, "malformed template"},
      {"OpenInsideExpression", "{a{b}", {}, "malformed template"},
      {"MapPrefix", "{m:2}", {{"m", kMap}}, "cannot truncate a map expansion"},
      {"BlankInName", "{a b}", {}, "not a valid name: a b"},
      {"EmptyExpression", "{}", {}, "not a valid name: "},
      {"TwoColons", "{a:1:2}", {}, "multiple colons in same term"},
      {"ExplodeAndPrefix", "{a:2*}", {}, "both explode and prefix modifers on same term"},
      {"PrefixNotANumber", "{a:x}", {}, "parsing \"x\": invalid syntax"},
      {"BadNameWinsOverBadNumber", "{a b:x}", {}, "not a valid name: a b"},
      {"PrefixOutOfRangeWithExplode", "{a:99999999999999999999*}", {},
       "both explode and prefix modifers on same term"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Expand(c.tmpl, c.values);
    // The streamed part is evaluated just when the assertion fails, which is when got holds a text
    // to show.
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error().message(), c.wantError);
  }
}

TEST(UriTemplates, PercentEncodedNamesAreValid) {
  // The name is looked up as written, %20 included. Decoded it would hold a blank, which is not
  // valid in a name.
  auto got = Expand("{a%20b}", {{"a%20b", "v"}});
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, "v");
}

TEST(UriTemplates, ParsedTemplateExpandsManyTimes) {
  // Values of the first expansion must leave no trace in the second. The slash in ../x becomes
  // %2F, so the id stays within one path segment.
  auto t = Parse("/healthCheck/{healthCheckId}");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->Expand({{"healthCheckId", "hc-1"}}), "/healthCheck/hc-1");
  EXPECT_EQ(*t->Expand({{"healthCheckId", "../x"}}), "/healthCheck/..%2Fx");
}

}  // namespace
}  // namespace tarvenix::apiclient::uritemplates
