// The built provider binary driven the way Terraform drives it: started with
// the host's environment, reached over gRPC, configured, and sending its
// requests to a fake Tarvenix API on loopback.
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/provider/config.h"
#include "plugin/provider/provider.h"
#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/server/handshake.h"
#include "pluginsdk/value/value.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/fake_tarvenix.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::e2e {
namespace {

using ::tarvenix::testing::test_host::RunUntilExit;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
namespace schema = ::tarvenix::pluginsdk::schema;

// The configure test collects every stderr line that contains this text anywhere, then requires
// the one it found to begin with it. A failure line with something in front of the level is thus
// still counted, but fails the check.
constexpr char kFailedLine[] = "[ERROR] Failed to instantiate Tarvenix client";

// The provider's configuration as the host sends it: one object with the
// three attributes, null where not configured.
tf::DynamicValue providerConfig(std::optional<std::string> token, std::optional<std::string> account,
                                std::optional<std::string> featureFlags = std::nullopt) {
  // An unset argument becomes a null of string type, not an empty string, so a test can send ""
  // and "not configured" as different things.
  auto str = [](std::optional<std::string> const& v) {
    return v ? value::Value::String(*v) : value::Value::Null(value::Type::String());
  };
  // The same map types the object and the encoding below, so an attribute added here also needs
  // its value in the object.
  std::map<std::string, value::Type> types = {
      {"token", value::Type::String()}, {"account", value::Type::String()}, {"feature_flags", value::Type::String()}};
  auto object = value::Value::Object(types, {{"token", str(token)}, {"account", str(account)},
                                             {"feature_flags", str(featureFlags)}});
  return tf::DynamicValue{.msgpack = value::EncodeMsgpack(object, value::Type::Object(types))};
}

std::string describe(tf::Diagnostics const& diags) {
  std::string out;
  // The debug format quotes each text and escapes its line breaks, so a detail of several lines
  // still takes one line of the failure message. No diagnostics give an empty string.
  for (auto const& d : diags) out += fmt::format("{:?} / {:?}\n", d.summary, d.detail);
  return out;
}

// Ends the plugin as the host does and waits until its stderr has closed, so
// that every line it wrote is in StderrLines().
void stopAndDrain(TestHost& host) {
  // A failed shutdown is recorded without returning, so the exit is still waited for.
  EXPECT_TRUE(host.Shutdown());
  auto exit = host.WaitForExit();
  // A fatal failure leaves only this helper: the drain below is skipped, but the calling test goes
  // on.
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(exit->exitCode, 0);
  // Returns once stderr is closed, since no line holds this text.
  (void)host.WaitForStderr("\x01 no such line \x01", std::chrono::milliseconds(20000));
}

// ---- start-up ----

TEST(PluginBinary, RunByHandExplainsAndExitsOne) {
  StartOptions options;
  // Without the cookie the binary takes itself to be run by a person. The explanation must go to
  // stderr, leaving stdout empty.
  options.sendCookie = false;
  auto run = RunUntilExit(PluginPath(), options);
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exit.exitCode, 1);
  EXPECT_THAT(run->stdoutText, IsEmpty());
  EXPECT_THAT(run->stderrText, HasSubstr("This binary is a plugin"));
}

// The parameter says whether host and plugin use mutual TLS.
class PluginHandshake : public ::testing::TestWithParam<bool> {};

TEST_P(PluginHandshake, AnnouncesItselfAndServesTheSchema) {
  StartOptions options;
  options.useMTLS = GetParam();
  auto host = StartPlugin(options);
  ASSERT_TRUE(host);
  std::string const& text = host->HandshakeText();
  // The whole text has to match, so even a trailing line break fails. The last field takes base64
  // without '=' padding and may be empty: "1|5|unix|/tmp/p|grpc|" matches.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(1\|5\|(tcp|unix)\|[^|]+\|grpc\|[A-Za-z0-9+/]*)"))) << text;
  // The pattern accepts a filled or an empty last field in both modes, so the mode is checked
  // here. The subtraction gives the length of what follows the last '|': for "...|grpc|abc" it is
  // 3, far too short for a certificate.
  if (GetParam()) {
    EXPECT_GT(text.size() - text.rfind('|') - 1, 50u) << "the certificate field is missing";
  } else {
    EXPECT_EQ(text.back(), '|');
  }
  auto schemaResponse = host->GetSchema();
  ASSERT_TRUE(schemaResponse) << schemaResponse.error().message();
  EXPECT_THAT(schemaResponse->diagnostics, IsEmpty()) << describe(schemaResponse->diagnostics);
  stopAndDrain(*host);
}

INSTANTIATE_TEST_SUITE_P(Tls, PluginHandshake, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "MutualTls" : "Plaintext"; });

// ---- schema ----

TEST(PluginSchema, ListsTheProviderAttributesAndEveryResourceType) {
  auto host = StartPlugin({});
  ASSERT_TRUE(host);
  auto got = host->GetSchema();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_THAT(got->diagnostics, IsEmpty()) << describe(got->diagnostics);

  struct Want {
    std::string description;
    bool sensitive;
  };
  std::map<std::string, Want> const want = {
      {"token", {"Tarvenix Personal API Access Token", true}},
      {"account", {"Tarvenix Account ID", false}},
      {"feature_flags", {"Tarvenix SDK Feature Flags", false}},
  };
  auto const& block = got->provider.block;
  EXPECT_THAT(block.blockTypes, IsEmpty());
  // Equal counts, together with the lookup of each name below, rule out both a lacking and an
  // extra attribute.
  ASSERT_EQ(block.attributes.size(), want.size());
  for (auto const& attr : block.attributes) {
    SCOPED_TRACE(attr.name);
    auto it = want.find(attr.name);
    // Has to be fatal, since the checks below dereference the iterator.
    ASSERT_NE(it, want.end());
    // The type arrives as JSON, so the quotes are part of the expected text.
    EXPECT_EQ(attr.type, "\"string\"");
    EXPECT_EQ(attr.description, it->second.description);
    EXPECT_TRUE(attr.optional);
    EXPECT_FALSE(attr.required);
    EXPECT_FALSE(attr.computed);
    EXPECT_EQ(attr.sensitive, it->second.sensitive);
  }

  // Every type of the provider's resource table is served, and no other.
  std::set<std::string> served, registered;
  for (auto const& [name, s] : got->resourceSchemas) served.insert(name);
  // The expected names come from the provider linked into the test, so a newly registered resource
  // needs no edit here.
  for (auto const& [name, r] : plugin::provider::Provider().resourcesMap) registered.insert(name);
  EXPECT_EQ(served, registered);
  EXPECT_THAT(got->dataSourceSchemas, IsEmpty());
  stopAndDrain(*host);
}

// ---- configure ----

struct ConfigureCase {
  // Also the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  std::string name;
  std::optional<std::string> token, account, featureFlags;  // the provider block
  Environment env;                                          // on top of a clean one
  std::optional<std::string> credentialsFile;               // $HOME/.tarvenix/credentials
  bool ok;
};

// Lets GoogleTest show a case by its name; without it the struct would be printed as raw bytes.
void PrintTo(ConfigureCase const& c, std::ostream* os) { *os << c.name; }

class PluginConfigure : public ::testing::TestWithParam<ConfigureCase> {};

TEST_P(PluginConfigure, FindsCredentialsOrFailsWithOneErrorLine) {
  auto const& c = GetParam();
  // Declared before the host, so it is destroyed after it.
  plugin::testing::TempDir home;
  if (c.credentialsFile) home.Write(".tarvenix/credentials", *c.credentialsFile);
  StartOptions options;
  options.extraEnv = CleanEnvironment(home.path().string());
  // Assigning by key lets a case replace an entry of the clean environment as well as add one.
  for (auto const& [name, v] : c.env) options.extraEnv[name] = v;
  auto host = StartPlugin(options);
  ASSERT_TRUE(host);

  auto got = host->Configure({.terraformVersion = "1.5.7", .config = providerConfig(c.token, c.account, c.featureFlags)});
  // Holds for the failing cases too: refused credentials come back as a diagnostic in a successful
  // call, not as a call error.
  ASSERT_TRUE(got) << got.error().message();
  // Must come before the log is read, or lines still on their way would be missed. It also
  // requires exit code 0 when configure was refused.
  stopAndDrain(*host);

  std::vector<std::string> failures;
  for (auto const& line : host->StderrLines())
    if (line.find(kFailedLine) != std::string::npos) failures.push_back(line);
  if (c.ok) {
    EXPECT_THAT(got->diagnostics, IsEmpty()) << describe(got->diagnostics);
    EXPECT_THAT(failures, IsEmpty());
    // No time to wait is needed: stderr is already closed, so the line is either there or will
    // never come.
    EXPECT_TRUE(host->WaitForStderr("[INFO] Tarvenix client configured", std::chrono::milliseconds(0)));
  } else {
    ASSERT_EQ(got->diagnostics.size(), 1u) << describe(got->diagnostics);
    auto const& diag = got->diagnostics[0];
    EXPECT_EQ(diag.severity, tf::Severity::kError);
    // The message's first line is the summary, the rest its detail.
    EXPECT_EQ(diag.summary, "No valid credentials found for Tarvenix Provider.");
    // Rebuilds the error's text from its parts: two line breaks, the summary, one line break, the
    // detail. This shows that nothing was lost in the split.
    EXPECT_EQ("\n\n" + diag.summary + "\n" + diag.detail, plugin::provider::ErrNoValidCredentials().message());
    ASSERT_EQ(failures.size(), 1u) << host->StderrText();
    EXPECT_THAT(failures[0], StartsWith(kFailedLine));
  }
  // Whatever the source, the token never reaches the log.
  for (auto const& secret : {"cfg-token", "env-token", "file-token"})
    EXPECT_THAT(host->StderrText(), Not(HasSubstr(secret)));
}

// The token is one of the strings the test above searches the log for, so the two must change
// together.
std::string const kCredentialsFile = "[default]\ntoken = file-token\naccount = act-file\n";

// The last four cases share one setup: the account in the configuration, the token in the
// environment. They succeed only when merging is on, and the attribute wins over the environment
// variable: "MergeCredentialsChain=false" beats a variable that turns it on. Only success or
// failure is compared, not which account was used.
INSTANTIATE_TEST_SUITE_P(
    Sources, PluginConfigure,
    ::testing::Values(
        ConfigureCase{"TokenInConfiguration", "cfg-token", "act-cfg", std::nullopt, {}, std::nullopt, true},
        ConfigureCase{"TokenInEnvironment", std::nullopt, std::nullopt, std::nullopt,
                      {{"TARVENIX_TOKEN", "env-token"}, {"TARVENIX_ACCOUNT", "act-env"}}, std::nullopt, true},
        ConfigureCase{"TokenInCredentialsFile", std::nullopt, std::nullopt, std::nullopt, {}, kCredentialsFile,
                      true},
        ConfigureCase{"NoCredentials", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, false},
        // Only the account configured: without merging, the configuration
        // answers first with no token and configure fails.
        ConfigureCase{"OnlyAccountWithoutMerging", std::nullopt, "act-cfg", std::nullopt,
                      {{"TARVENIX_TOKEN", "env-token"}}, std::nullopt, false},
        ConfigureCase{"OnlyAccountMergingFromAttribute", std::nullopt, "act-cfg", "MergeCredentialsChain",
                      {{"TARVENIX_TOKEN", "env-token"}}, std::nullopt, true},
        ConfigureCase{"OnlyAccountMergingFromEnvironment", std::nullopt, "act-cfg", std::nullopt,
                      {{"TARVENIX_TOKEN", "env-token"}, {"TARVENIX_FEATURE_FLAGS", "MergeCredentialsChain"}},
                      std::nullopt, true},
        ConfigureCase{"AttributeTurnsMergingOffAgain", std::nullopt, "act-cfg", "MergeCredentialsChain=false",
                      {{"TARVENIX_TOKEN", "env-token"}, {"TARVENIX_FEATURE_FLAGS", "MergeCredentialsChain"}},
                      std::nullopt, false}),
    [](auto const& info) { return info.param.name; });

// ---- requests ----

// A resource type of the table that can be imported, and its state with only
// the id set: reading it makes the provider ask the API for the object.
struct ReadProbe {
  std::string typeName;
  tf::DynamicValue state;
};

// Takes the first resource in the table's order that has both an importer and a read function. An
// empty result makes the request test skip itself.
std::optional<ReadProbe> findReadProbe() {
  auto provider = plugin::provider::Provider();
  for (auto const& [name, resource] : provider.resourcesMap) {
    if (!resource.importer || !resource.readFunc) continue;
    // The type derived from the schema serves for both the object and its encoding, so the state
    // has every attribute the provider expects: "probe-1" for the id and a typed null for each
    // other one.
    auto type = schema::CoreConfigSchema(resource).ImpliedType();
    std::map<std::string, value::Value> attrs;
    for (auto const& [attr, attrType] : type.Attributes())
      attrs.emplace(attr, attr == "id" ? value::Value::String("probe-1") : value::Value::Null(attrType));
    return ReadProbe{name, tf::DynamicValue{.msgpack = value::EncodeMsgpack(
                                                value::Value::Object(type.Attributes(), attrs), type)}};
  }
  return std::nullopt;
}

// The parameter is the Terraform version the host reports; it may be empty.
class PluginRequests : public ::testing::TestWithParam<std::string> {};

TEST_P(PluginRequests, CarryIdentityAndKeepTheTokenOutOfTheLog) {
  auto probe = findReadProbe();
  if (!probe) GTEST_SKIP() << "no importable resource type is registered yet";
  // Started before the plugin, whose options need it, and destroyed after the host.
  auto fake = fake_api::FakeTarvenix::Start();
  ASSERT_TRUE(fake) << fake.error().message();
  plugin::testing::TempDir home;
  auto host = StartPlugin(FakeStartOptions(**fake, home.path().string()));
  ASSERT_TRUE(host);

  std::string const hostVersion = GetParam();
  auto configured = host->Configure({.terraformVersion = hostVersion,
                                     .config = providerConfig("tok-5ecret-value", "act-42")});
  ASSERT_TRUE(configured) << configured.error().message();
  ASSERT_THAT(configured->diagnostics, IsEmpty()) << describe(configured->diagnostics);

  auto read = host->ReadResource({.typeName = probe->typeName, .currentState = probe->state});
  // Only the call has to succeed. The answer's diagnostics are not checked, because the test is
  // about the requests sent.
  ASSERT_TRUE(read) << read.error().message();
  stopAndDrain(*host);

  auto requests = (*fake)->Requests();
  // Without this check the loop below would pass with nothing to look at.
  ASSERT_FALSE(requests.empty()) << host->StderrText();
  // A host that reports no version is shown as "0.11+compatible", so the header then begins
  // "HashiCorp/1.0 Terraform/0.11+compatible".
  std::string const shownVersion = hostVersion.empty() ? "0.11+compatible" : hostVersion;
  for (auto const& sent : requests) {
    SCOPED_TRACE(sent.String());
    EXPECT_EQ(sent.Header("Authorization"), "Bearer tok-5ecret-value");
    EXPECT_EQ(sent.Query("accountId"), "act-42");
    // An absent header becomes "" and fails the match. The comparison stops after "tarvenix-sdk/",
    // leaving the SDK's version open.
    EXPECT_THAT(sent.Header("User-Agent").value_or(""),
                StartsWith("HashiCorp/1.0 Terraform/" + shownVersion +
                           " (+https://www.terraform.io) terraform-plugin-sdk-cpp/1.0.0"
                           " Terraform Provider Tarvenix/v2-1.27.0 tarvenix-sdk/"));
  }
  std::string const log = host->StderrText();
  // Shows that the SDK's debug output did reach the log; otherwise the check for the token below
  // would prove little.
  EXPECT_THAT(log, HasSubstr("[DEBUG] [tarvenix-sdk] "));
  // Searches for a fragment of the token, so a partly masked one is caught too.
  EXPECT_THAT(log, Not(HasSubstr("5ecret")));
}

// Test names allow neither dots nor an empty suffix, so both values are given names of their own.
INSTANTIATE_TEST_SUITE_P(HostVersions, PluginRequests, ::testing::Values("1.5.7", ""),
                         [](auto const& info) { return info.param.empty() ? "NoVersion" : "Version157"; });

}  // namespace
}  // namespace tarvenix::e2e
