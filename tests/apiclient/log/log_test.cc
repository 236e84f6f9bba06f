/*
 * Checks what reaches a log: secrets masked in JSON text, in parsed JSON and in authorization
 * values, strings quoted in the Go manner, and formatted lines handed to a logger. The redaction
 * and quoting tests compare whole strings, so a change in layout or in untouched members fails
 * them as well. The logger tests go through Printf and look at what the logger received or wrote
 * to stderr.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/log/log.h"
#include "apiclient/log/quote.h"
#include "apiclient/log/redact.h"

namespace tarvenix::apiclient::log {
namespace {

TEST(Redact, MasksCredentialMembersWhereverTheyStand) {
  struct Case {
    std::string name;
    std::string in;
    std::string want;
  };
  // Masking goes by member key, at any depth and in any letter case, and the surrounding text
  // stays as it was. Null, false and the empty string are left as they are, while 1234 or an
  // object is replaced by the quoted mask. Input that is not complete JSON is still handled: a
  // value cut off before its closing quote is masked, with no quote added.
  std::vector<Case> const cases = {
      {"TopLevel", R"({"token":"abc","name":"x"})", R"({"token":"********","name":"x"})"},
      {"Nested", R"({"group":{"integration":{"nomad":{"aclToken":"s3cr3t","masterPort":1}}}})",
       R"({"group":{"integration":{"nomad":{"aclToken":"********","masterPort":1}}}})"},
      {"InsideLists", R"({"items":[{"password":"p1"},{"password":"p2"}]})",
       R"({"items":[{"password":"********"},{"password":"********"}]})"},
      {"EveryListedKey",
       R"({"accessKey":"a","secretKey":"b","keyPemBlock":"c","pemKey":"d","token":"e"})",
       R"({"accessKey":"********","secretKey":"********","keyPemBlock":"********","pemKey":"********","token":"********"})"},
      {"LetterCaseIgnored", R"({"Password":"p"})", R"({"Password":"********"})"},
      {"IndentedKeepsLayout", "{\n  \"token\": \"abc\",\n  \"x\": 1\n}", "{\n  \"token\": \"********\",\n  \"x\": 1\n}"},
      {"NullAndEmptyCarryNothing", R"({"aclToken":null,"token":"","password":false})",
       R"({"aclToken":null,"token":"","password":false})"},
      {"NumbersAndObjectsMasked", R"({"token":1234,"password":{"v":"x"},"y":2})",
       R"({"token":"********","password":"********","y":2})"},
      {"EscapedQuotesInValue", R"({"token":"a\"b","n":"c"})", R"({"token":"********","n":"c"})"},
      {"KeyAsValueIsNotMasked", R"({"name":"token","v":"password"})", R"({"name":"token","v":"password"})"},
      {"OtherKeysUntouched", R"({"keyPair":"kp","tagKey":"k","sshPublicKey":"ssh-rsa AAA"})",
       R"({"keyPair":"kp","tagKey":"k","sshPublicKey":"ssh-rsa AAA"})"},
      {"NotJson", "<html>token: abc</html>", "<html>token: abc</html>"},
      {"TruncatedSecretStillMasked", R"({"token":"abc)", R"({"token":"********")"},
      {"TruncatedAfterColon", R"({"token": )", R"({"token": )"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactJSONText(c.in), c.want);
  }
}

TEST(Redact, ParsedValueMaskedInPlace) {
  auto j = nlohmann::json::parse(R"({"a":[{"secretKey":"s"}],"token":"t","aclToken":null,"b":"token"})");
  RedactJSON(j);
  // nlohmann::json keeps object keys sorted, so "aclToken" and "b" come before "token" here
  // although the input had another order. The "token" that stands as the value of "b" is not a key
  // and is kept.
  EXPECT_EQ(j.dump(), R"({"a":[{"secretKey":"********"}],"aclToken":null,"b":"token","token":"********"})");
}

TEST(Redact, AuthorizationKeepsOnlyTheScheme) {
  EXPECT_EQ(MaskAuthorization("Bearer abc.def"), "Bearer ********");
  // Without a space there is no scheme to tell apart from the credential, so the whole value is
  // masked. An empty value gives the mask too.
  EXPECT_EQ(MaskAuthorization("abc"), "********");
  EXPECT_EQ(MaskAuthorization(""), "********");
}

TEST(Quote, WritesGoStyleQuotedText) {
  EXPECT_EQ(Quote("req-1"), "\"req-1\"");
  EXPECT_EQ(Quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(Quote("l1\nl2\t\x01"), R"("l1\nl2\t\x01")");
  // C3 A9 is valid UTF-8 for a printable letter and passes through, while the lone byte FF in the
  // next check is not valid UTF-8 and is written as \xff.
  EXPECT_EQ(Quote("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
  EXPECT_EQ(Quote("bad\xFF"), R"("bad\xff")");
  EXPECT_EQ(Quote("a\xC2\x85"), R"("a\u0085")");  // C1 controls are escaped, as Go does
}

TEST(LoggerFunc, PassesFormatAndValuesOnUnchanged) {
  std::vector<std::string> lines;
  LoggerFunc logger([&lines](std::string_view format, fmt::format_args args) {
    // The prefix is joined to the format before formatting. It holds no braces, so the first {}
    // still takes the first argument.
    lines.push_back(fmt::vformat(std::string("[DEBUG] [tarvenix-sdk] ") + std::string(format), args));
  });
  Printf(logger, "Request {} {}", "GET", 200);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[DEBUG] [tarvenix-sdk] Request GET 200");
}

TEST(DefaultStdLogger, StampsEachLineWithDateAndTime) {
  ::testing::internal::CaptureStderr();
  Printf(*DefaultStdLogger(), "hello {}", 1);
  auto const written = ::testing::internal::GetCapturedStderr();
  // MatchesRegex must match the entire output, so this also demands the closing newline and rules
  // out any further text.
  EXPECT_THAT(written, ::testing::MatchesRegex(R"([0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} hello 1)" "\n"));
}

}  // namespace
}  // namespace tarvenix::apiclient::log
