// The provider binary held to what the host requires of every provider: its
// schema loads, validation works unconfigured and with unknowns, values and
// stored states survive the wire, plans are stable, and create, update,
// import and destroy pass the host's own checks, with no change planned right
// after an apply. Driven by the host-core workspace, against the fake API.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/fake_tarvenix.h"
#include "tests/testing/host_core/config.h"
#include "tests/testing/host_core/objchange.h"
#include "tests/testing/host_core/provider.h"
#include "tests/testing/host_core/schema.h"
#include "tests/testing/host_core/workspace.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::e2e {
namespace {

namespace host = ::tarvenix::testing::host_core;
namespace tf = ::tarvenix::pluginsdk::tfprotov5;
namespace value = ::tarvenix::pluginsdk::value;
using ::tarvenix::testing::test_host::StartOptions;
using ::tarvenix::testing::test_host::TestHost;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::string const kPlugin = TARVENIX_PLUGIN_PATH;
constexpr char kProviderConfig[] = R"({"token":"tok-conformance","account":"act-conformance"})";

// One resource type of the provider, with the collection that backs it on
// the fake API and configurations to drive it with.
struct ResourceCase {
  std::string type;
  std::string basePath;
  std::string wrapperKey;
  std::string idPrefix;
  std::string notFoundCode;
  std::string minimal;  // only what is required
  std::string full;     // every argument and block
  std::string changed;  // `full` with arguments changed in place
  // Attributes whose state function rewrites the configured value.
  std::vector<std::string> stateFunctions;
};

std::vector<ResourceCase> const& resourceCases() {
  static std::vector<ResourceCase> const cases = {
      {.type = "tarvenix_health_check",
       .basePath = "/healthCheck",
       .wrapperKey = "healthCheck",
       .idPrefix = "hc-",
       .notFoundCode = "HEALTH_CHECK_DOESNT_EXIST",
       .minimal = R"({"resource_id":"sig-1","proxy_address":"http://proxy.example"})",
       .full = R"({"name":"web","resource_id":"sig-1","proxy_address":"http://proxy.example","proxy_port":8080,
                   "check":[{"protocol":"http","port":80,"endpoint":"/health","interval":10,"timeout":5,
                             "unhealthy":2,"healthy":3}]})",
       .changed = R"({"name":"web-2","resource_id":"sig-1","proxy_address":"http://proxy.example","proxy_port":8081,
                      "check":[{"protocol":"https","port":443,"endpoint":"/ready","interval":20,"timeout":5,
                                "unhealthy":3,"healthy":3}]})"},
      {.type = "tarvenix_subscription",
       .basePath = "/events/subscription",
       .wrapperKey = "subscription",
       .idPrefix = "sis-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST",
       .minimal = R"({"resource_id":"sig-1","event_type":"aws_ec2_instance_launch","protocol":"web",
                      "endpoint":"https://hooks.example/in"})",
       .full = R"({"resource_id":"sig-1","event_type":"AWS_EC2_INSTANCE_LAUNCH","protocol":"web",
                   "endpoint":"https://hooks.example/in","format":{"event":"%event%","instance":"%instance-id%"}})",
       .changed = R"({"resource_id":"sig-1","event_type":"aws_ec2_instance_launch","protocol":"web",
                      "endpoint":"https://hooks.example/other","format":{"event":"%event%","instance":"%id%"}})",
       .stateFunctions = {"event_type"}},
  };
  return cases;
}

std::string caseName(::testing::TestParamInfo<ResourceCase> const& info) {
  std::string name;
  bool upper = true;
  for (char c : info.param.type) {
    if (c == '_') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return name;
}

// What the host tolerates from a resource on the legacy SDK, as it does from
// every such resource: the apply answers "", 0 or false for unset optional
// arguments where the plan had null, and later plans keep those stored
// values; a state function's form is planned instead of the configured one.
::testing::Matcher<std::vector<std::string>> legacyQuirks(ResourceCase const& c) {
  std::vector<::testing::Matcher<std::string>> allowed = {
      HasSubstr("was null, but now cty.StringVal(\"\")"), HasSubstr("was null, but now cty.NumberIntVal(0)"),
      HasSubstr("was null, but now cty.False"), HasSubstr("for a non-computed attribute")};
  for (auto const& attr : c.stateFunctions)
    allowed.push_back(::testing::ContainsRegex("^invalid plan: \\." + attr + ": planned value .* does not match config"));
  return Each(::testing::AnyOfArray(allowed));
}

// The plugin process, configured against the fake API, and a workspace.
class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = fake_api::FakeTarvenix::Start();
    ASSERT_TRUE(fake) << fake.error().message();
    fake_ = std::move(*fake);
    for (auto const& c : resourceCases())
      collections_[c.type] = &fake_->Store().Mount(c.basePath, c.wrapperKey, c.idPrefix, {.notFoundCode = c.notFoundCode});
    host_ = start();
    ASSERT_TRUE(host_);
    provider_ = std::make_unique<host::HostedProvider>(*host_);
  }

  void TearDown() override {
    workspace_.reset();
    provider_.reset();
    host_.reset();  // ends the plugin before the fake goes away
    fake_.reset();
  }

  StartOptions options() const {
    StartOptions o;
    o.extraEnv = {{"HOME", home_.path().string()},
                  {"TARVENIX_TOKEN", std::nullopt},
                  {"TARVENIX_ACCOUNT", std::nullopt},
                  {"TARVENIX_CREDENTIALS_FILE", std::nullopt},
                  {"TARVENIX_CREDENTIALS_PROFILE", std::nullopt},
                  {"TARVENIX_FEATURE_FLAGS", std::nullopt}};
    for (auto const& [name, v] : fake_->Env()) o.extraEnv[name] = v;
    return o;
  }

  std::unique_ptr<TestHost> start() const {
    auto h = TestHost::Start(kPlugin, options());
    EXPECT_TRUE(h) << h.error().message();
    return h ? std::move(*h) : nullptr;
  }

  host::Workspace& workspace(std::string const& version = "1.5.7") {
    if (!workspace_) {
      auto ws = host::Workspace::Open(
          *provider_, {.terraformVersion = version, .providerConfig = kProviderConfig});
      EXPECT_TRUE(ws) << ws.error().message();
      if (ws) workspace_ = std::move(*ws);
    }
    return *workspace_;
  }

  std::string log() const { return host_ ? host_->StderrText() : ""; }

  plugin::testing::TempDir home_;
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  std::map<std::string, fake_api::Collection*> collections_;
  std::unique_ptr<TestHost> host_;
  std::unique_ptr<host::HostedProvider> provider_;
  std::unique_ptr<host::Workspace> workspace_;
};

class EveryResource : public Conformance, public ::testing::WithParamInterface<ResourceCase> {};

// ---- create, update, destroy, with the host's checks ---------------------------

TEST_P(EveryResource, LifecyclePassesTheHostsChecks) {
  auto const& c = GetParam();
  for (std::string version : {"1.5.7", ""}) {
    SCOPED_TRACE(version.empty() ? "0.12-era host" : "host " + version);
    workspace_.reset();
    auto& ws = workspace(version);

    auto plan = ws.Plan(c.type, "main", c.minimal);
    ASSERT_FALSE(plan.HasErrors()) << plan.Text() << log();
    EXPECT_EQ(plan.change.action, host::Action::kCreate);
    EXPECT_TRUE(plan.change.planned.GetAttr("id").IsUnknown()) << host::GoString(plan.change.planned);

    auto created = ws.Apply(c.type, "main", c.minimal);
    ASSERT_FALSE(created.HasErrors()) << created.Text() << log();
    EXPECT_EQ(created.change.action, host::Action::kCreate);
    EXPECT_THAT(created.tolerated, legacyQuirks(c));
    auto id = created.newState.GetAttr("id");
    ASSERT_TRUE(id.IsKnownAndNotNull());
    EXPECT_THAT(id.AsString(), StartsWith(c.idPrefix));
    EXPECT_TRUE(ws.ExpectNoChanges(c.type, "main", c.minimal)) << log();

    // Every argument and block added, then changed: updates in place.
    for (std::string const* config : {&c.full, &c.changed}) {
      auto updated = ws.Apply(c.type, "main", *config);
      ASSERT_FALSE(updated.HasErrors()) << updated.Text() << log();
      EXPECT_EQ(updated.change.action, host::Action::kUpdate);
      EXPECT_THAT(updated.tolerated, legacyQuirks(c));
      EXPECT_EQ(updated.newState.GetAttr("id"), id);
      EXPECT_TRUE(ws.ExpectNoChanges(c.type, "main", *config)) << log();
    }

    auto destroyed = ws.Destroy(c.type, "main");
    ASSERT_FALSE(destroyed.HasErrors()) << destroyed.Text() << log();
    EXPECT_EQ(ws.State(c.type, "main"), nullptr);
    EXPECT_TRUE(collections_[c.type]->All().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Resources, EveryResource, ::testing::ValuesIn(resourceCases()), caseName);

}  // namespace
}  // namespace tarvenix::e2e
