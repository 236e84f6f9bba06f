/*
 * Checks how client settings are layered: explicit settings over earlier ones through Merge, and a
 * caller's settings over the defaults through session::New. The expected results follow one rule:
 * a later value counts only when it is set, so empty strings, null pointers and absent configs
 * leave the earlier value alone. The base URL is the special case, because one that fails to parse
 * still counts as set and carries its error along. Pointer members are compared by identity, since
 * merged configs are expected to share the same objects.
 */
#include "apiclient/config.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/session/session.h"

namespace tarvenix::apiclient {
namespace {

using ::testing::MatchesRegex;

std::shared_ptr<log::Logger const> someLogger() {
  // The logger discards its arguments, because the tests only compare its address and whether one
  // is set.
  return std::make_shared<log::LoggerFunc>([](std::string_view, fmt::format_args) {});
}

TEST(Config, MergeLaysLaterValuesOverEarlierOnes) {
  auto creds = credentials::NewCredentials(std::make_shared<credentials::StaticProvider>());
  // A null argument is enough here, as the client is never asked to send anything; only the
  // pointer is compared after the merge.
  auto http = std::make_shared<client::HTTPClient>(nullptr);
  auto logger = someLogger();

  auto full = std::make_shared<Config>();
  full->WithBaseURL("https://one.example").WithCredentials(creds).WithHTTPClient(http).WithLogger(logger);
  full->UserAgent = "a/1";
  full->ContentType = "text/one";

  auto empty = std::make_shared<Config>();  // sets nothing
  auto later = std::make_shared<Config>();
  later->ContentType = "text/two";

  struct Case {
    std::string name;
    std::vector<std::shared_ptr<Config const>> merged;
    std::string wantBaseURL, wantUserAgent, wantContentType;
    bool wantLogger;
  };
  // Each row starts from a fresh Config, so the expected strings come from the merged list alone.
  // In the last row full gives text/one and later gives text/two; the second wins, while the URL
  // and user agent survive because later leaves them unset.
  std::vector<Case> const cases = {
      {"NothingMerged", {}, "", "", "", false},
      {"OnlyAbsentConfigs", {nullptr, nullptr}, "", "", "", false},
      {"EverythingCopied", {full}, "https://one.example", "a/1", "text/one", true},
      {"EmptyValuesKeepEarlierOnes", {full, empty, nullptr}, "https://one.example", "a/1", "text/one", true},
      {"LaterContentTypeWins", {full, later}, "https://one.example", "a/1", "text/two", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg;
    cfg.Merge(std::span<std::shared_ptr<Config const> const>(c.merged));
    // An absent base URL is shown as an empty string, which lets the table describe it without an
    // optional.
    EXPECT_EQ(cfg.BaseURL ? cfg.BaseURL->String() : "", c.wantBaseURL);
    EXPECT_EQ(cfg.UserAgent, c.wantUserAgent);
    EXPECT_EQ(cfg.ContentType, c.wantContentType);
    EXPECT_EQ(cfg.Logger != nullptr, c.wantLogger);
    if (c.wantLogger) {
      EXPECT_EQ(cfg.Logger, logger);
      EXPECT_EQ(cfg.Credentials, creds);  // the same object, so the same cache
      EXPECT_EQ(cfg.HTTPClient, http);
    }
  }
}

TEST(Config, WithUserAgentPutsTheTextInFront) {
  struct Case {
    std::string name, before, given, want;
  };
  // Non-empty parts are joined by one space, with the given text first. In TrimsTheEnds "  b/2"
  // and "a/1 " become "b/2 a/1": outer blanks go, and an empty side adds no stray space.
  std::vector<Case> const cases = {
      {"Prepends", "a/1", "b/2", "b/2 a/1"},
      {"EmptyGivenLeavesOld", "a/1", "", "a/1"},
      {"EmptyOldLeavesGiven", "", "b/2", "b/2"},
      {"TrimsTheEnds", "a/1 ", "  b/2", "b/2 a/1"},
      {"BothEmpty", "", "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg;
    cfg.UserAgent = c.before;
    EXPECT_EQ(cfg.WithUserAgent(c.given).UserAgent, c.want);
  }
}

TEST(Config, BaseURLThatDoesNotParseStaysAnError) {
  auto bad = std::make_shared<Config>();
  bad->WithBaseURL("::not a url");
  ASSERT_TRUE(bad->BaseURL);
  EXPECT_FALSE(bad->BaseURL->ok());

  // It still replaces the default, so requests fail instead of going there.
  auto sess = session::New({bad});
  ASSERT_TRUE(sess->Config->BaseURL);
  EXPECT_FALSE(sess->Config->BaseURL->ok());
  // Only the prefix is pinned, so the parser's own wording after it may change without breaking
  // the test.
  EXPECT_THAT(sess->Config->BaseURL->ParseError->message(), ::testing::StartsWith("invalid base URL: "));
}

TEST(Config, DefaultsAndSession) {
  auto cfg = DefaultConfig();
  ASSERT_TRUE(cfg->BaseURL && cfg->BaseURL->ok());
  EXPECT_EQ(cfg->BaseURL->String(), "https://api.tarvenix.io");
  EXPECT_EQ(cfg->ContentType, "application/json");
  EXPECT_EQ(cfg->Logger, nullptr);
  EXPECT_NE(cfg->HTTPClient, nullptr);
  EXPECT_NE(cfg->Credentials, nullptr);
  // MatchesRegex has to match the whole string, so extra text at either end fails, as does a build
  // with a compiler, system or architecture that the pattern does not list.
  EXPECT_THAT(cfg->UserAgent,
              MatchesRegex(R"(tarvenix-sdk/1\.68\.0 \((gcc|clang) [0-9]+\.[0-9]+\.[0-9]+; linux; (amd64|arm64|386|arm|ppc64le|s390x|riscv64)\))"));
  EXPECT_EQ(cfg->UserAgent, DefaultUserAgent().String());

  auto sess = session::New();
  ASSERT_NE(sess->Config, nullptr);
  EXPECT_EQ(sess->Config->BaseURL->String(), cfg->BaseURL->String());
  EXPECT_EQ(sess->Config->UserAgent, cfg->UserAgent);
  EXPECT_EQ(sess->Config->ContentType, "application/json");
  EXPECT_EQ(sess->Config->Logger, nullptr);

  auto mine = std::make_shared<Config>();
  mine->WithUserAgent("HashiCorp/1.0").WithBaseURL("http://127.0.0.1:8080/x");
  auto custom = session::New({mine});
  // The text was prepended to an empty user agent in mine, so it stands alone there. The session
  // then takes it in place of the default one instead of joining the two.
  EXPECT_EQ(custom->Config->UserAgent, "HashiCorp/1.0");
  EXPECT_EQ(custom->Config->BaseURL->String(), "http://127.0.0.1:8080/x");
}

}  // namespace
}  // namespace tarvenix::apiclient
