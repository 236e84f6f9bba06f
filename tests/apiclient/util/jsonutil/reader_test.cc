/*
 * Checks what ReadJSON reports for text it cannot read, how it treats bytes that are not UTF-8,
 * and the nesting limit kMaxDepth that the reader, DepthOf, Unmarshal and MarshalJSON all keep to.
 * The helper `nested` makes deep text for the reader, and `deepValue` makes deep values that never
 * passed through it. The last test decodes a value before moving it into a record to be written,
 * so its steps depend on their order.
 */
#include "apiclient/util/jsonutil/reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/marshal.h"
#include "apiclient/util/jsonutil/unmarshal.h"
#include "tests/apiclient/util/jsonutil/test_records.h"

namespace tarvenix::apiclient::jsonutil {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The depth counts brackets, so nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Arrays nested `depth` deep, built without recursion.
nlohmann::json deepValue(int depth) {
  // The innermost array already counts as one level, so the loop adds depth - 1 more: deepValue(3)
  // is [[[]]].
  nlohmann::json v = nlohmann::json::array();
  for (int i = 1; i < depth; ++i) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(v));
    // Both steps move. Copying would walk the whole chain again on every turn, and recursively.
    v = std::move(outer);
  }
  return v;
}

// The limit is 1000, so the 1001st bracket is reported, at column 1001. Text with 200,000 brackets
// gives the same column, because reading stops there. Brackets inside a string do not count.
TEST(ReadJSON, FailuresSayWhereAndNeverWhat) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // "" when the text reads
  };
  std::vector<Case> const cases = {
      {"AtTheDepthLimit", nested(kMaxDepth), ""},
      {"OneLevelTooDeep", nested(kMaxDepth + 1), "JSON nested deeper than 1000 levels at line 1, column 1001"},
      {"FarTooDeep", nested(200'000), "JSON nested deeper than 1000 levels at line 1, column 1001"},
      {"DeepInsideAString", R"({"a": ")" + std::string(5000, '[') + R"("})", ""},
      {"Empty", " \n", "EOF"},
      {"CutInsideASecret", "{\n  \"aclToken\": \"s3cr3t-acl", "unexpected EOF at line 2, column 26"},
      {"SecretBeforeAStrayWord", R"({"aclToken": "s3cr3t-acl" oops})",
       "syntax error while parsing object - invalid literal at line 1, column 27"},
      {"BareSecret", R"({"aclToken": s3cr3t-acl})",
       "syntax error while parsing value - invalid literal at line 1, column 14"},
      {"UnexpectedToken", R"({"aclToken" 5})",
       "syntax error while parsing object separator - unexpected number literal; expected ':' at line 1, column 13"},
      {"NoValueAtAll", "<html>s3cr3t</html>",
       "invalid character '<' looking for beginning of value at line 1, column 1"},
      {"ColumnsCountCharacters", "{\"n\": \"caf\xC3\xA9\",\n \"m\": \"na\xEFve\" x}",
       "syntax error while parsing object - invalid literal at line 2, column 15"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadJSON(c.text);
    if (c.want.empty()) {
      EXPECT_FALSE(read.failure) << read.failure->String();
      continue;
    }
    ASSERT_TRUE(read.failure);
    auto const said = read.failure->String();
    EXPECT_EQ(said, c.want);
    // The sample secrets all contain this text, so a message that quoted the input would be
    // caught.
    EXPECT_THAT(said, Not(HasSubstr("s3cr3t")));
    // A failed read leaves null, not the part that was read before the failure.
    EXPECT_TRUE(read.value.is_null());
  }
}

TEST(ReadJSON, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  auto read = ReadJSON("{\"n\xE4me\": \"caf\xE9\", \"ok\": \"caf\xC3\xA9\", \"cut\": \"\xE2\x82\"}");
  ASSERT_FALSE(read.failure) << read.failure->String();
  // Keys are repaired in the same way as values, so a lookup has to use the repaired key.
  EXPECT_EQ(read.value.at("n\uFFFDme"), "caf\uFFFD");
  EXPECT_EQ(read.value.at("ok"), "caf\u00E9");
  EXPECT_EQ(read.value.at("cut"), "\uFFFD\uFFFD");  // one per byte
}

TEST(ReadJSON, FirstValueOnlyLeavesTheRestUnread) {
  EXPECT_FALSE(ReadJSON(R"({"a":1} <!-- proxy -->)", true).failure);
  auto whole = ReadJSON(R"({"a":1} <!-- proxy -->)");
  ASSERT_TRUE(whole.failure);
  // The object takes bytes 0 to 6 and the blank byte 7, so the offset, unlike the column, counts
  // from 0 and points at the '<'.
  EXPECT_EQ(whole.failure->offset, 8u);
}

TEST(DepthOf, CountsArraysAndObjects) {
  EXPECT_EQ(DepthOf(nlohmann::json(1)), 0);
  // The longest path is object, array, object, array, which makes 4; the branch through "c"
  // reaches only 2.
  EXPECT_EQ(DepthOf(nlohmann::json::parse(R"({"a":[1,{"b":[]}],"c":{}})")), 4);
  EXPECT_EQ(DepthOf(deepValue(200'000)), kMaxDepth + 1);  // stops once past the limit
}

// Values built in code, not read: the record decoder and the writer still
// never follow them deeper than the limit.
TEST(DeepValues, AreRefusedByTheDecoderAndTheWriter) {
  nlohmann::json record = nlohmann::json::object();
  record["extra"] = deepValue(200'000);
  auto decoded = Unmarshal<testpkg::Task>(record);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().message(), "json: value nested deeper than 1000 levels");

  testpkg::Task task;
  // Moved, not copied, so this must come after the decoding above. The entry in `record` is filled
  // again before its next use.
  task.Extra = std::move(record["extra"]);
  auto written = MarshalJSON(task);
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error().message(), HasSubstr("json: value nested deeper than 1000 levels"));

  // Within the limit both go through: the record is one level, "extra" the rest.
  record["extra"] = deepValue(kMaxDepth - 1);
  auto fits = Unmarshal<testpkg::Task>(record);
  ASSERT_TRUE(fits) << fits.error().message();
  // What the decoder accepts at exactly 1000 levels, the writer must accept too.
  EXPECT_TRUE(MarshalJSON(*fits));
}

}  // namespace
}  // namespace tarvenix::apiclient::jsonutil
