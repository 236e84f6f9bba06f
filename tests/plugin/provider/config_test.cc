/*
 * Checks how Config turns provider attributes, environment variables and a credentials file into
 * one set of credentials, and how these reach the session, the client and the requests. Resolution
 * comes first: a session or client is built only once a token has been found, and otherwise the
 * caller gets one fixed error while the log holds the reason. Feature flags are shared by the
 * whole process, so tests that switch the merging of credentials put it back. The last test sends
 * a request to a fake service to see what goes over the wire and into the log.
 */
#include "plugin/provider/config.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/featureflag/featureflag.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/fake_tarvenix.h"

namespace tarvenix::plugin::provider {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Start of the line logged when no credentials are found. The reason follows it in the log, while
// the returned error has a fixed text.
constexpr char kFailedLine[] = "[ERROR] Failed to instantiate Tarvenix client: ";

// Each test starts with no credentials anywhere: an empty home directory and
// none of the variables the chain reads.
class ConfigTest : public ::testing::Test {
 protected:
  // Reads home_ while building env_, which works because members are built in the order of their
  // declaration. Keep home_ above env_.
  ConfigTest() : env_(testing::NoCredentialsEnvironment(home_.path().string())) {}
  // The feature flags are process-wide and stay set; put them back.
  ~ConfigTest() override { apiclient::featureflag::Set("MergeCredentialsChain=false"); }

  testing::TempDir home_;
  testing::ScopedEnv env_;
};

// The expected texts are written out in full, so a change in the order, spacing or version of an
// entry fails here.
TEST_F(ConfigTest, UserAgentHasTheFourProviderEntries) {
  struct Case {
    std::string hostVersion;
    std::string want;
  };
  std::vector<Case> const cases = {
      {"1.5.7",
       "HashiCorp/1.0 Terraform/1.5.7 (+https://www.terraform.io) terraform-plugin-sdk-cpp/1.0.0 "
       "Terraform Provider Tarvenix/v2-1.27.0"},
      {"0.11+compatible",
       "HashiCorp/1.0 Terraform/0.11+compatible (+https://www.terraform.io) terraform-plugin-sdk-cpp/1.0.0 "
       "Terraform Provider Tarvenix/v2-1.27.0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.hostVersion);
    EXPECT_EQ((Config{.terraformVersion = c.hostVersion}).getUserAgent(), c.want);
  }
}

TEST_F(ConfigTest, NoValidCredentialsIsOneMultiLineValue) {
  Error const& err = ErrNoValidCredentials();
  // The same address on both calls shows that the error is one shared object and not built anew,
  // which makes it cheap to compare with in the tests below.
  EXPECT_EQ(&err, &ErrNoValidCredentials());
  EXPECT_EQ(err.message(),
            "\n\nNo valid credentials found for Tarvenix Provider.\n"
            "Please see https://registry.terraform.io/providers/tarvenix/tarvenix/latest/docs\n"
            "for more information on providing credentials for Tarvenix Provider.");
}

// One row of the credentials table. In the three optional sources, std::nullopt stands for a
// source that is absent, as opposed to one that holds an empty text.
struct ChainCase {
  std::string name;
  Config config;
  std::optional<std::string> envToken, envAccount;
  std::optional<std::string> credentialsFile;  // content of $HOME/.tarvenix/credentials
  // Expected resolution; no token means configure fails.
  std::optional<std::string> wantToken;
  // Checked only when a token is expected, so the failing rows leave it empty.
  std::string wantAccount;
};

// With the flag off, the first source that answers decides alone: an account in the configuration
// without a token fails even though the environment has one. With the flag on, the gaps are filled
// field by field: "act-cfg" stays from the configuration, "env-token" comes from the environment,
// and "act-env" is ignored because the account is already set. The flag counts as on both as a
// bare name and with "=true".
TEST_F(ConfigTest, CredentialChainResolvesInOrder) {
  std::string const file = "[default]\ntoken = file-token\naccount = act-file\n";
  std::vector<ChainCase> const cases = {
      {"ConfigurationFirst", {.Token = "cfg-token", .Account = "act-cfg"}, "env-token", "act-env", file,
       "cfg-token", "act-cfg"},
      {"TokenOnlyInConfiguration", {.Token = "cfg-token"}, std::nullopt, std::nullopt, std::nullopt, "cfg-token", ""},
      {"Environment", {}, "env-token", "act-env", file, "env-token", "act-env"},
      {"CredentialsFile", {}, std::nullopt, std::nullopt, file, "file-token", "act-file"},
      {"Nothing", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      // The static source answers first with an empty token and decides.
      {"OnlyAccountFlagOff", {.Account = "act-cfg"}, "env-token", std::nullopt, file, std::nullopt, ""},
      {"OnlyAccountFlagOnTokenFromEnvironment",
       {.Account = "act-cfg", .FeatureFlags = "MergeCredentialsChain"}, "env-token", "act-env", file, "env-token",
       "act-cfg"},
      {"OnlyAccountFlagOnTokenFromFile", {.Account = "act-cfg", .FeatureFlags = "MergeCredentialsChain=true"},
       std::nullopt, std::nullopt, file, "file-token", "act-cfg"},
      {"FlagOnNothingFound", {.FeatureFlags = "MergeCredentialsChain"}, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A row's flags outlive the row, so the next one has to start with merging off. Otherwise the
    // result of a row would depend on its place in the table.
    apiclient::featureflag::Set("MergeCredentialsChain=false");
    // A new home for each row, so that a credentials file written for one row is not found by the
    // next.
    testing::TempDir home;
    testing::ScopedEnv env({{"HOME", home.path().string()}, {"TARVENIX_TOKEN", c.envToken},
                            {"TARVENIX_ACCOUNT", c.envAccount}});
    if (c.credentialsFile) home.Write(".tarvenix/credentials", *c.credentialsFile);
    testing::LogCapture log;

    auto creds = c.config.getCredentials();
    std::vector<std::string> errors = log.StartingWith("[ERROR]");
    if (!c.wantToken) {
      ASSERT_FALSE(creds);
      EXPECT_EQ(creds.error(), ErrNoValidCredentials());
      // Exactly one error line: the failure must be neither silent nor reported twice.
      ASSERT_EQ(errors.size(), 1u) << log.Text();
      EXPECT_THAT(errors[0], StartsWith(kFailedLine));
      EXPECT_GT(errors[0].size(), std::string_view(kFailedLine).size()) << "the chain's reason is missing";
      continue;
    }
    ASSERT_TRUE(creds) << creds.error().message();
    EXPECT_TRUE(errors.empty()) << log.Text();
    // The token is compared through Get because requests obtain it in the same way.
    auto value = (*creds)->Get();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Token, *c.wantToken);
    EXPECT_EQ(value->Account, c.wantAccount);
  }
}

TEST_F(ConfigTest, ValidatedCredentialsAreCachedAtConfigure) {
  testing::ScopedEnv env({{"TARVENIX_TOKEN", "env-token"}, {"TARVENIX_ACCOUNT", "act-env"}});
  // Resolving the chain already fetches the value once to find out whether it is valid, and the
  // result keeps that value. The Get below therefore still gives "env-token" after the variable
  // has changed.
  auto creds = Config{}.getCredentials();
  ASSERT_TRUE(creds);
  // Later requests must not depend on the environment any more.
  env.Set("TARVENIX_TOKEN", "changed-token");
  auto value = (*creds)->Get();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Token, "env-token");
}

// The flags have to be applied before the chain is resolved, since they decide how it is resolved.
// They are therefore already set when the missing credentials make the call fail.
TEST_F(ConfigTest, FeatureFlagsStaySetWhenConfigureFails) {
  auto creds = Config{.FeatureFlags = "MergeCredentialsChain"}.getCredentials();
  EXPECT_FALSE(creds);
  EXPECT_TRUE(apiclient::featureflag::MergeCredentialsChain().Enabled());
}

TEST_F(ConfigTest, ClientIsBuiltOnlyWithCredentials) {
  {
    testing::LogCapture log;
    auto client = Config{.Token = "cfg-token", .Account = "act-cfg", .terraformVersion = "1.5.7"}.Client();
    ASSERT_TRUE(client) << client.error().message();
    // The configured client has to offer all of these services, since a null one would only be
    // noticed when a resource first used it.
    EXPECT_NE((*client)->vandrell, nullptr);
    EXPECT_NE((*client)->healthCheck, nullptr);
    EXPECT_NE((*client)->subscription, nullptr);
    EXPECT_NE((*client)->lumexa, nullptr);
    EXPECT_NE((*client)->quarn, nullptr);
    EXPECT_NE((*client)->managedInstance, nullptr);
    auto entries = log.Entries();
    // Only the first and last lines are fixed, so other lines may be logged between them.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front(), "[INFO] Configuring a new Tarvenix client");
    EXPECT_EQ(entries.back(), "[INFO] Tarvenix client configured");
    EXPECT_THAT(log.Text(), Not(HasSubstr("cfg-token")));
  }
  {
    // A new capture for the failing client, so the success line of the block above cannot be
    // mistaken for one of its own.
    testing::LogCapture log;
    auto client = Config{.terraformVersion = "1.5.7"}.Client();
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error(), ErrNoValidCredentials());
    EXPECT_EQ(log.StartingWith("[ERROR]").size(), 1u) << log.Text();
    EXPECT_THAT(log.Text(), Not(HasSubstr("Tarvenix client configured")));
  }
}

TEST(PooledTransportOptions, KeepsConnectionsForEveryProcessor) {
  auto options = PooledTransportOptions();
  EXPECT_EQ(options.MaxIdleConns, 100);
  // Just a lower bound, unlike the exact total and timeout: at least two idle connections to the
  // same host have to be kept for reuse.
  EXPECT_GE(options.MaxIdleConnsPerHost, 2);
  EXPECT_EQ(options.IdleConnTimeout, std::chrono::seconds(90));
  EXPECT_FALSE(options.Proxy.has_value()) << "proxies must come from the environment";
}

// A request sent on the provider's session carries the provider's user agent,
// the bearer token and the account, and its debug dump shows no token.
TEST_F(ConfigTest, SessionRequestsCarryIdentityAndDumpsHideTheToken) {
  auto fake = fake_api::FakeTarvenix::Start();
  ASSERT_TRUE(fake) << fake.error().message();
  // Set before the session is built, because the configuration below says nothing about where the
  // fake service is.
  testing::ScopedEnv proxyEnv((*fake)->Env());
  testing::LogCapture log;

  Config config{.Token = "tok-5ecret-value", .Account = "act-42", .terraformVersion = "1.5.7"};
  auto session = config.getSession();
  ASSERT_TRUE(session) << session.error().message();
  auto client = apiclient::client::Client((*session)->Config);
  // The body repeats the token, so the dump has to hide it there as well as in the Authorization
  // header.
  auto body = nlohmann::json{{"name", "probe"}, {"token", "tok-5ecret-value"}};
  auto request = apiclient::client::NewRequest(apiclient::client::kMethodPost, "/healthCheck");
  request.SetBody(body.dump());
  auto response = client.Do(apiclient::client::Context{}, request);
  ASSERT_TRUE(response) << response.error().message();

  auto requests = (*fake)->Requests();
  ASSERT_EQ(requests.size(), 1u);
  auto const& sent = requests[0];
  EXPECT_EQ(sent.Header("Authorization"), "Bearer tok-5ecret-value");
  EXPECT_EQ(sent.Query("accountId"), "act-42");
  // The provider's entries come first, then a space and the API client's own default entry.
  EXPECT_EQ(sent.Header("User-Agent"), config.getUserAgent() + " " + apiclient::DefaultUserAgent().String());

  auto sdkLines = log.StartingWith(kSDKLogPrefix);
  EXPECT_GE(sdkLines.size(), 2u) << "a request and a response dump:\n" << log.Text();
  // Goes through the whole log, not just the dump lines found above, so a line from elsewhere that
  // shows the token fails too.
  for (auto const& entry : log.Entries()) {
    EXPECT_THAT(entry, StartsWith("[DEBUG] [tarvenix-sdk] "));
    // Looks for a piece from the middle of the token, so a dump that masks only its first
    // characters does not pass.
    EXPECT_THAT(entry, Not(HasSubstr("5ecret")));
  }
}

}  // namespace
}  // namespace tarvenix::plugin::provider
