/*
 * Checks the provider definition as the host sees it: its attributes, the framework's own
 * validation, and the configure callback that turns attributes into a client. The configure tests
 * run against a fake service with credentials removed from the environment, so a token can come
 * only from the attributes a test passes. A successful configure is judged by the request its
 * client sends, a failed one by its error, its log and the absence of requests.
 */
#include "plugin/provider/provider.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/service.h"
#include "plugin/provider/config.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/fake_tarvenix.h"

namespace tarvenix::plugin::provider {
namespace {

namespace schema = ::tarvenix::pluginsdk::schema;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST(Provider, DeclaresThreeOptionalStringAttributes) {
  auto p = Provider();
  struct Want {
    std::string name;
    std::string description;
    bool sensitive;
  };
  std::vector<Want> const want = {
      {"account", "Tarvenix Account ID", false},
      {"feature_flags", "Tarvenix SDK Feature Flags", false},
      {"token", "Tarvenix Personal API Access Token", true},
  };
  // Comparing the sizes first makes an additional attribute fail as well, which the loop over the
  // expected names would not notice.
  ASSERT_EQ(p.schema.size(), want.size());
  for (auto const& w : want) {
    SCOPED_TRACE(w.name);
    ASSERT_EQ(p.schema.count(w.name), 1u);
    auto const& s = p.schema.at(w.name);
    EXPECT_EQ(s.type, schema::ValueType::kString);
    EXPECT_TRUE(s.optional);
    // All three attributes may be left out, because the values can also come from the environment
    // or a credentials file. For the same reason there must be no default.
    EXPECT_FALSE(s.required || s.computed || s.forceNew);
    EXPECT_TRUE(s.defaultValue.IsNil());
    EXPECT_FALSE(s.defaultFunc);
    EXPECT_EQ(s.description, w.description);
    EXPECT_EQ(s.sensitive, w.sensitive);
  }
}

TEST(Provider, DefinitionPassesTheFrameworksChecks) {
  auto p = Provider();
  auto st = schema::InternalValidate(p);
  EXPECT_TRUE(st) << st.error().message();
  EXPECT_TRUE(p.configureFunc);
}

// The configure callback, as the host calls it, with a request made through
// the configured client afterwards.
class ProviderConfigure : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = fake_api::FakeTarvenix::Start();
    ASSERT_TRUE(fake) << fake.error().message();
    fake_ = std::move(*fake);
    for (auto const& [name, v] : fake_->Env()) env_.Set(name, v);
    // Runs after the fake's variables are set, so where both name the same variable, the one
    // without credentials wins.
    for (auto const& [name, v] : testing::NoCredentialsEnvironment(home_.path().string())) env_.Set(name, v);
  }

  // Builds resource data from the raw attributes and passes it to the callback. A configuration
  // that does not fit the schema comes back through the same result, so a test needs to check just
  // one value.
  Result<std::shared_ptr<schema::Meta const>> configure(schema::Map config, std::string const& hostVersion) {
    auto d = schema::TestResourceDataRaw(provider_.schema, config);
    if (!d) return std::move(d).error();
    return provider_.configureFunc(*d, hostVersion);
  }

  schema::Provider const provider_ = Provider();
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  testing::TempDir home_;
  testing::ScopedEnv env_;
};

TEST_F(ProviderConfigure, GivesTheClientWithTheHostVersionInItsUserAgent) {
  struct Case {
    std::string hostVersion;
    std::string shown;
  };
  // The second case is a host that reports no version: the user agent then shows "0.11+compatible"
  // in place of an empty text.
  for (auto const& c : std::vector<Case>{{"1.5.7", "1.5.7"}, {"", "0.11+compatible"}}) {
    SCOPED_TRACE(c.shown);
    // Both cases share one fake, so without this the second would count the first one's request
    // too.
    fake_->Api().ClearRequests();
    auto meta = configure({{"token", "cfg-token"}, {"account", "act-7"}}, c.hostVersion);
    ASSERT_TRUE(meta) << meta.error().message();
    // The callback returns the client behind the general Meta type. The pointer is borrowed from
    // meta and is valid only as long as meta lives.
    auto const* client = dynamic_cast<Client const*>(meta->get());
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->vandrell, nullptr);

    (void)client->vandrell->CloudProviderAWS()->List(apiclient::client::Context{}, {});
    // The outcome of the List call is ignored, as only the request it sent matters here.
    auto requests = fake_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0].Header("User-Agent").value_or(""),
                StartsWith("HashiCorp/1.0 Terraform/" + c.shown + " (+https://www.terraform.io) "));
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer cfg-token");
    EXPECT_EQ(requests[0].Query("accountId"), "act-7");
  }
}

TEST_F(ProviderConfigure, FailsWithTheNoCredentialsMessage) {
  testing::LogCapture log;
  auto meta = configure({}, "1.5.7");
  ASSERT_FALSE(meta);
  // The host gets the message unchanged, with nothing put in front of it. The reason is found only
  // in the single error line of the log.
  EXPECT_EQ(meta.error().message(), ErrNoValidCredentials().message());
  EXPECT_EQ(log.StartingWith("[ERROR]").size(), 1u) << log.Text();
  EXPECT_THAT(fake_->Requests(), IsEmpty());
}

}  // namespace
}  // namespace tarvenix::plugin::provider
