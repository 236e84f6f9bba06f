// What the end-to-end tests share: the built plugin started as the host
// starts it, on a machine without credentials of its own and reaching only
// the fake Tarvenix API; the provider's resource types with the collections
// that serve them there; and fixtures that hold the fake, one plugin process
// and a host-core workspace configured over it, so that every plan and apply
// is held to the host's own rules:
//
//   class HealthCheckE2E : public ResourceTest {
//    protected:
//     HealthCheckE2E() : ResourceTest("tarvenix_health_check") {}
//   };
//   TEST_F(HealthCheckE2E, CreateThenNoChanges) {
//     auto created = apply(R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example"})");
//     ASSERT_FALSE(created.HasErrors()) << created.Text() << log();
//     EXPECT_TRUE(expectNoChanges(R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example"})"));
//   }
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/azure_groups.h"
#include "tests/testing/fake_api/fake_tarvenix.h"
#include "tests/testing/fake_api/group_sub_paths.h"
#include "tests/testing/fake_api/quarn_gke.h"
#include "tests/testing/host_core/provider.h"
#include "tests/testing/host_core/workspace.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::e2e {

namespace host = ::tarvenix::testing::host_core;
namespace tf = ::tarvenix::pluginsdk::tfprotov5;
namespace value = ::tarvenix::pluginsdk::value;
using ::tarvenix::testing::test_host::Environment;
using ::tarvenix::testing::test_host::StartOptions;
using ::tarvenix::testing::test_host::TestHost;

// The built provider binary.
std::string const& PluginPath();

// The provider block the fixture's workspaces are configured with.
inline constexpr char kProviderConfig[] = R"({"token":"tok-e2e","account":"act-e2e"})";

// A plugin environment without any credentials: `home` as the home
// directory and none of the variables the credential chain and the feature
// flags read.
Environment CleanEnvironment(std::string const& home);
// The clean environment with the fake's variables on top: the plugin reaches
// the fake when it talks to the real service, and nothing else.
StartOptions FakeStartOptions(fake_api::FakeTarvenix const& fake, std::string const& home);
// The plugin started with these options; null, and a failed expectation,
// when it does not start.
std::unique_ptr<TestHost> StartPlugin(StartOptions options = {});

// A resource type of the provider and the collection that serves it on the
// fake API. Types of one base path share its collection (mounted once, with
// the options of the first of them).
struct ResourceType {
  std::string type;
  std::string basePath;    // "/healthCheck"
  std::string wrapperKey;  // "healthCheck"
  std::string idPrefix;    // "hc-"
  std::string notFoundCode;
  // Attributes whose state function rewrites the configured value.
  std::vector<std::string> stateFunctions;
  // Optional and computed blocks: left out of the configuration, the legacy
  // SDK plans each as unknown (or as the block it holds), which the host
  // tolerates from such a provider.
  std::vector<std::string> computedBlocks;
  // Not empty for a type that lives under a record of the collection and
  // takes that record's id: the path below the record ("/suspension").
  std::string subPath;
  // Mounts the collection together with the sub-paths its resource uses;
  // null: a plain collection from the members above.
  fake_api::Collection& (*mount)(fake_api::FakeApi& api, fake_api::CollectionStore& store) = nullptr;
};

std::vector<ResourceType> const& ResourceTypes();
// The entry of ResourceTypes() for the type; a failed expectation and an
// empty entry when there is none.
ResourceType const& ResourceTypeOf(std::string_view type);

// What the host tolerates from a resource on the legacy SDK, as it does from
// every such resource: the apply answers "", 0 or false for unset optional
// arguments where the plan had null, and later plans keep those stored
// values; a state function's form is planned instead of the configured one.
// Matches a list of tolerated problems that holds nothing else.
::testing::Matcher<std::vector<std::string>> LegacyQuirks(ResourceType const& type);

// The first error diagnostic's summary, "" when there is none.
std::string FirstError(tf::Diagnostics const& diags);
// The same with its detail: an error of several lines (an error list of the
// service, one entry a line) shows its first line as the summary.
std::string FirstErrorWithDetail(tf::Diagnostics const& diags);

// terraform apply of the configuration to type.name, and a test failure for
// every problem the host found beyond the legacy quirks.
host::ApplyResult ApplyChecked(host::Workspace& ws, std::string const& type, std::string const& name,
                               std::string_view config);
// A plan of the configuration that changes nothing: no diagnostics at all,
// no problems beyond the legacy quirks, a no-op whose planned object is
// exactly the prior one, and no replacement paths.
::testing::AssertionResult ExpectNoChanges(host::Workspace& ws, std::string const& type, std::string const& name,
                                           std::string_view config);

// The fake API with a collection mounted for every resource type, one
// plugin process started against it, and a workspace (a 1.5.7 host)
// configured over that process with kProviderConfig.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Ends the plugin before the fake goes away.
  void TearDown() override;

  // A new workspace over the plugin process, for a host of this version
  // ("": one of the 0.12 era); it replaces the fixture's workspace and
  // configures the process again.
  ::testing::AssertionResult openWorkspace(std::string const& terraformVersion);

  host::Workspace& workspace() { return *workspace_; }
  TestHost& process() { return *process_; }
  host::HostedProvider& provider() { return *provider_; }
  fake_api::FakeTarvenix& fake() { return *fake_; }
  // The collection that serves the resource type.
  fake_api::Collection& collection(std::string const& type);
  // The AWS groups' suspended processes and Beanstalk environments.
  fake_api::FakeSuspensions& suspensions() { return *suspensions_; }
  fake_api::FakeBeanstalk& beanstalk() { return *beanstalk_; }
  // The GKE clusters and node pools the GKE imports propose records for.
  fake_api::FakeGKE& gke() { return *gke_; }
  // Another plugin process with the same environment, not configured.
  std::unique_ptr<TestHost> startAnother() const;
  // "METHOD path" of each request the fake API received so far.
  std::vector<std::string> requestLines() const;
  // The bodies of the requests of one method to exactly this path, as JSON.
  std::vector<nlohmann::json> requestBodies(std::string_view method, std::string_view path) const;
  // The plugin's log so far.
  std::string log() const;
  // Waits (a few seconds at most) until the plugin has written a log line
  // holding `needle`: its stderr is read by another thread, so a line logged
  // just before an answer may arrive after it.
  ::testing::AssertionResult logged(std::string_view needle);

  // ApplyChecked and ExpectNoChanges on the fixture's workspace.
  host::ApplyResult apply(std::string const& type, std::string const& name, std::string_view config) {
    return ApplyChecked(workspace(), type, name, config);
  }
  ::testing::AssertionResult expectNoChanges(std::string const& type, std::string const& name,
                                             std::string_view config) {
    return ExpectNoChanges(workspace(), type, name, config);
  }

  // The create of `config` as type.main whose own closing read (the next GET
  // of `readPattern`) the service answers with `reply`: it fails with an
  // error matching `wantError` ("{id}" in it stands for the new id), keeps
  // the new id tainted, and the next apply replaces the object; each step
  // leaves `objects()` (what the service holds of the type) one more than
  // before the create.
  void expectCreateKeptWhenItsReadFindsNothing(std::string const& type, std::string const& config,
                                               std::string const& readPattern, fake_api::Reply reply,
                                               std::string const& wantError,
                                               std::function<size_t()> const& objects);
  // The update of type.main from `before` to `after` whose closing read (the
  // first GET of `readPattern` after the update's first write) fails: what
  // the write sent is on the service, so the state holds it (every attribute
  // the update's plan changes holds its planned value, from `after`), and
  // the next plan is empty and sends nothing.
  void expectUpdateKeptWhenItsReadFails(std::string const& type, std::string const& before,
                                        std::string const& after, std::string const& readPattern);

  // An object of the resource type from state JSON (absent attributes
  // null), and the object the workspace stores for type.name (null: none).
  value::Value object(std::string const& type, std::string_view json);
  value::Value stored(std::string const& type, std::string const& name);

 private:
  plugin::testing::TempDir home_;
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  std::map<std::string, fake_api::Collection*> collections_;
  std::shared_ptr<fake_api::FakeSuspensions> suspensions_;
  std::shared_ptr<fake_api::FakeBeanstalk> beanstalk_;
  std::shared_ptr<fake_api::FakeGKE> gke_;
  std::unique_ptr<TestHost> process_;
  std::unique_ptr<host::HostedProvider> provider_;
  std::unique_ptr<host::Workspace> workspace_;
};

// PluginTest around one resource instance, <type>.main, for the tests of
// one resource type.
class ResourceTest : public PluginTest {
 protected:
  explicit ResourceTest(std::string type) : type_(std::move(type)) {}

  using PluginTest::apply;
  using PluginTest::expectNoChanges;
  using PluginTest::object;
  using PluginTest::stored;

  static constexpr char kName[] = "main";

  host::ApplyResult apply(std::string_view config) { return apply(type_, kName, config); }
  ::testing::AssertionResult expectNoChanges(std::string_view config) { return expectNoChanges(type_, kName, config); }
  value::Value object(std::string_view json) { return object(type_, json); }
  value::Value stored() { return stored(type_, kName); }
  host::PlanResult plan(std::string_view config) { return workspace().Plan(type_, kName, config); }
  host::Outcome refresh() { return workspace().Refresh(type_, kName); }
  host::ApplyResult destroy() { return workspace().Destroy(type_, kName); }
  host::Outcome importId(std::string const& id) { return workspace().Import(type_, kName, id); }
  // The instance as the state file holds it (null when there is none), and
  // the instance put back as it was.
  host::Instance const* instance() { return workspace().State(type_, kName); }
  void setInstance(host::Instance saved) { workspace().SetState(type_, kName, std::move(saved)); }
  // The collection that serves the type.
  fake_api::Collection& store() { return collection(type_); }

  // Applies the configuration to a new object, expecting no diagnostics at
  // all; the object's state.
  value::Value create(std::string_view config);

  // One configuration of a sequence applied to an existing object, and the
  // partial record its update must send (without the wrapper key).
  struct UpdateStep {
    std::string name;
    std::string config;
    nlohmann::json wantBody;
  };
  // Applies each step in turn to the object with this id: each must update
  // it in place with exactly one PUT of the step's partial record, keep the
  // id, store what it answered, and leave nothing to change for the next
  // plan. The state after the last step.
  value::Value applyUpdates(std::string const& id, std::vector<UpdateStep> const& steps);

  // A refresh of the stored object whose read the service answers with
  // `reply`: either the object is gone (no diagnostics, no object left) or
  // the refresh fails with an error that starts with the resource's read
  // error and keeps the object.
  struct RefreshCase {
    std::string name;
    fake_api::Reply reply;
    bool dropped;
  };
  void expectRefreshes(std::string const& readError, std::vector<RefreshCase> const& cases);

  // A destroy of the stored object that the service refuses fails with an
  // error starting with refusedError and keeps the object; the next one
  // deletes it at the service and from the state.
  void expectRefusedThenDeleted(std::string const& refusedError);

  // The state's id; "" when it has none.
  static std::string IdOf(value::Value const& state);

 private:
  std::string type_;
};

}  // namespace tarvenix::e2e
