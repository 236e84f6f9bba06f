/*
 * Runs the provider binary under a test host against a fake of the service's API and supplies the
 * checks the end-to-end tests share. ResourceTypes() is the table behind them: SetUp mounts one
 * collection per base path from it, the update, refresh and delete checks take their paths from
 * it, and LegacyQuirks turns its patterns into the plan messages a type may produce. The fake
 * starts before the plugin process, whose environment points at it; the provider wraps that
 * process and the workspace opens on the provider. The checks then compare the state, the recorded
 * requests and the fake's store.
 */
#include "tests/e2e/e2e_fixture.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/dornetta_scalers.h"
#include "tests/testing/fake_api/gcp_groups.h"
#include "tests/testing/fake_api/quarn_clusters.h"
#include "tests/testing/fake_api/quarn_gke.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {

using ::testing::HasSubstr;

std::string const& PluginPath() {
  static std::string const path = TARVENIX_PLUGIN_PATH;
  return path;
}

Environment CleanEnvironment(std::string const& home) { return plugin::testing::NoCredentialsEnvironment(home); }

// Lays the fake's variables over the clean environment. In this order the fake's value wins when
// both set the same name, which keeps the plugin pointed at the fake.
StartOptions FakeStartOptions(fake_api::FakeTarvenix const& fake, std::string const& home) {
  StartOptions options;
  options.extraEnv = CleanEnvironment(home);
  for (auto const& [name, v] : fake.Env()) options.extraEnv[name] = v;
  return options;
}

// A failed start is recorded as a test failure and yields null. EXPECT is used because ASSERT
// cannot leave a function that returns a value, so the caller has to check the pointer, as SetUp
// does before it dereferences process_.
std::unique_ptr<TestHost> StartPlugin(StartOptions options) {
  auto started = TestHost::Start(PluginPath(), std::move(options));
  EXPECT_TRUE(started) << started.error().message();
  return started ? std::move(*started) : nullptr;
}

// One row per resource type. Rows may share a base path, and the first row of a path decides how
// its collection is mounted. A row without mount gets a plain collection built from its wrapper
// key, id prefix and not-found code. stateFunctions and computedBlocks are regular expression
// fragments, put unescaped into the patterns of LegacyQuirks, so literal brackets and dots in a
// nested path need a backslash here.
std::vector<ResourceType> const& ResourceTypes() {
  static std::vector<ResourceType> const types = {
      {.type = "tarvenix_vandrell_aws",
       .basePath = std::string(fake_api::kAwsGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .stateFunctions = {"user_data", "shutdown_script"},
       .mount = fake_api::MountAwsGroups},
      {.type = "tarvenix_vandrell_gcp",
       .basePath = std::string(fake_api::kGcpGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .stateFunctions = {"shutdown_script"},
       .mount = fake_api::MountGcpGroups},
      // What the cluster's proposal fills is computed on this type.
      {.type = "tarvenix_vandrell_gke",
       .basePath = std::string(fake_api::kGcpGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .stateFunctions = {"shutdown_script"},
       .computedBlocks = {"labels", "metadata", "scaling_up_policy", "scaling_down_policy", "instance_types_custom"},
       .mount = fake_api::MountGcpGroups},
      {.type = "tarvenix_vandrell_aws_beanstalk",
       .basePath = std::string(fake_api::kAwsGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .mount = fake_api::MountAwsGroups},
      {.type = "tarvenix_vandrell_azure",
       .basePath = std::string(fake_api::kAzureGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .stateFunctions = {"user_data", "shutdown_script", "custom_data",
                          R"(network\[0\]\.additional_ip_configs\[[0-9]+\]\.private_ip_version)"},
       .computedBlocks = {"login"},
       .mount = fake_api::MountAzureGroups},
      {.type = "tarvenix_health_check",
       .basePath = "/healthCheck",
       .wrapperKey = "healthCheck",
       .idPrefix = "hc-",
       .notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"},
      {.type = "tarvenix_subscription",
       .basePath = "/events/subscription",
       .wrapperKey = "subscription",
       .idPrefix = "sis-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST",
       .stateFunctions = {"event_type"}},
      {.type = "tarvenix_quarn_aws",
       .basePath = std::string(fake_api::kQuarnClustersPath),
       .wrapperKey = "cluster",
       .idPrefix = "qc-",
       .notFoundCode = "CLUSTER_DOESNT_EXIST",
       .stateFunctions = {"user_data"},
       .mount = fake_api::MountQuarnClusters},
      {.type = "tarvenix_quarn_aws_launch_spec",
       .basePath = "/quarn/aws/k8s/launchSpec",
       .wrapperKey = "launchSpec",
       .idPrefix = "qls-",
       .notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC",
       .stateFunctions = {"user_data"}},
      {.type = "tarvenix_vandrell_aws_suspension",
       .basePath = std::string(fake_api::kAwsGroupsPath),
       .wrapperKey = "group",
       .idPrefix = "sig-",
       .notFoundCode = "GROUP_DOESNT_EXIST",
       .subPath = "/suspension",
       .mount = fake_api::MountAwsGroups},
      {.type = "tarvenix_quarn_ecs",
       .basePath = std::string(fake_api::kQuarnECSClustersPath),
       .wrapperKey = "cluster",
       .idPrefix = "ecs-",
       .notFoundCode = "CANT_GET_QUARN_CLUSTER",
       .stateFunctions = {"user_data"},
       .mount = fake_api::MountQuarnECSClusters},
      {.type = "tarvenix_quarn_ecs_launch_spec",
       .basePath = "/quarn/aws/ecs/launchSpec",
       .wrapperKey = "launchSpec",
       .idPrefix = "ols-",
       .notFoundCode = "CANT_GET_QUARN_ECS_LAUNCH_SPEC",
       .stateFunctions = {"user_data"}},
      // The load balancer: an id it does not hold answers an error list.
      {.type = "tarvenix_lumexa_balancer",
       .basePath = "/loadBalancer/balancer",
       .wrapperKey = "balancer",
       .idPrefix = "lb-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST"},
      {.type = "tarvenix_lumexa_deployment",
       .basePath = "/loadBalancer/deployment",
       .wrapperKey = "deployment",
       .idPrefix = "dp-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST"},
      {.type = "tarvenix_lumexa_listener",
       .basePath = "/loadBalancer/listener",
       .wrapperKey = "listener",
       .idPrefix = "ls-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST",
       .stateFunctions = {"protocol", R"(tls_config\[.*\]\.(min|max)_version)"}},
      {.type = "tarvenix_lumexa_routing_rule",
       .basePath = "/loadBalancer/routingRule",
       .wrapperKey = "routingRule",
       .idPrefix = "rr-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST"},
      {.type = "tarvenix_lumexa_target",
       .basePath = "/loadBalancer/target",
       .wrapperKey = "target",
       .idPrefix = "t-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST"},
      {.type = "tarvenix_lumexa_target_set",
       .basePath = "/loadBalancer/targetSet",
       .wrapperKey = "targetSet",
       .idPrefix = "ts-",
       .notFoundCode = "RESOURCE_DOESNT_EXIST",
       .stateFunctions = {"protocol", R"(health_check\[.*\]\.protocol)"}},
      {.type = "tarvenix_quarn_gke_import",
       .basePath = fake_api::kQuarnGKEClustersPath,
       .wrapperKey = "cluster",
       .idPrefix = "qgc-",
       .notFoundCode = "CLUSTER_DOESNT_EXIST",
       .computedBlocks = {"autoscaler", "scheduled_task"}},
      {.type = "tarvenix_quarn_gke_launch_spec",
       .basePath = fake_api::kQuarnGKELaunchSpecsPath,
       .wrapperKey = "launchSpec",
       .idPrefix = "qgls-",
       .notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"},
      {.type = "tarvenix_quarn_gke_launch_spec_import",
       .basePath = fake_api::kQuarnGKELaunchSpecsPath,
       .wrapperKey = "launchSpec",
       .idPrefix = "qgls-",
       .notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"},
      // The service has no not-found code for a scaler: the fake's code is
      // one more error to the provider.
      {.type = "tarvenix_dornetta_aws",
       .basePath = std::string(fake_api::kDornettaScalersPath),
       .wrapperKey = "dornetta",
       .idPrefix = "dor-",
       .notFoundCode = "DORNETTA_DOESNT_EXIST",
       .mount = fake_api::MountDornettaScalers},
      {.type = "tarvenix_managed_instance_aws",
       .basePath = "/aws/ec2/managedInstance",
       .wrapperKey = "managedInstance",
       .idPrefix = "smi-",
       .notFoundCode = "MANAGED_INSTANCE_DOESNT_EXIST",
       .stateFunctions = {"user_data", "shutdown_script"}},
  };
  return types;
}


// Linear search by exact name. An unknown type records a failure and gives an empty static entry,
// so the returned reference stays valid and the caller goes on with empty paths and keys.
ResourceType const& ResourceTypeOf(std::string_view type) {
  for (auto const& rt : ResourceTypes())
    if (rt.type == type) return rt;
  ADD_FAILURE() << "no resource type " << type << " in the e2e table";
  static ResourceType const none;
  return none;
}

::testing::Matcher<std::vector<std::string>> LegacyQuirks(ResourceType const& type) {
  // Messages that do not fail a test. Each tolerated message has to match at least one entry, and
  // an empty list passes. The entries here apply to all types; those appended below depend on the
  // type's row.
  std::vector<::testing::Matcher<std::string>> allowed = {
      HasSubstr("was null, but now cty.StringVal(\"\")"), HasSubstr("was null, but now cty.NumberIntVal(0)"),
      HasSubstr("was null, but now cty.False"), HasSubstr("for a non-computed attribute"),
      // The same for a sensitive attribute, whose values the host does not show.
      HasSubstr("inconsistent values for sensitive attribute"),
      // A block written without arguments plans its nested block sets as null.
      HasSubstr("attribute representing a set of nested blocks must be empty to indicate no blocks, not null")};
  // The pattern is anchored at the start of the message and the path, so user_data allows a
  // message about .user_data but not one about a nested block's user_data, which needs its full
  // path in the table.
  for (auto const& attr : type.stateFunctions)
    allowed.push_back(
        ::testing::ContainsRegex("^invalid plan: \\." + attr + ": planned value .* does not match config"));
  // Such a block may be planned as unknown, or as exactly one block where the host counts
  // otherwise; a disagreeing planned count of 2 still fails.
  for (auto const& attr : type.computedBlocks)
    allowed.push_back(::testing::ContainsRegex(
        "^invalid plan: \\." + attr +
        ": (attribute representing nested block must not be unknown itself|block count in plan \\(1\\) disagrees)"));
  return ::testing::Each(::testing::AnyOfArray(allowed));
}

// Warnings are skipped. Without an error the result is empty, so a caller that matches a non-empty
// prefix also fails when the operation unexpectedly succeeds.
std::string FirstError(tf::Diagnostics const& diags) {
  for (auto const& d : diags)
    if (d.severity == tf::Severity::kError) return d.summary;
  return {};
}

std::string FirstErrorWithDetail(tf::Diagnostics const& diags) {
  for (auto const& d : diags)
    if (d.severity == tf::Severity::kError) return d.summary + "\n" + d.detail;
  return {};
}

host::ApplyResult ApplyChecked(host::Workspace& ws, std::string const& type, std::string const& name,
                               std::string_view config) {
  auto applied = ws.Apply(type, name, config);
  EXPECT_THAT(applied.tolerated, LegacyQuirks(ResourceTypeOf(type))) << applied.Text();
  return applied;
}

::testing::AssertionResult ExpectNoChanges(host::Workspace& ws, std::string const& type, std::string const& name,
                                           std::string_view config) {
  // The checks go from the broadest to the narrowest: diagnostics of whatever severity, then
  // tolerated messages outside the quirks, then the change itself. A warning alone is therefore
  // enough to fail.
  auto plan = ws.Plan(type, name, config);
  std::string const addr = type + "." + name;
  if (!plan.diagnostics.empty())
    return ::testing::AssertionFailure() << "plan of " << addr << " has diagnostics:\n" << plan.Text();
  if (auto quirks = LegacyQuirks(ResourceTypeOf(type)); !quirks.Matches(plan.tolerated))
    return ::testing::AssertionFailure() << "plan of " << addr << " breaks the host's rules:\n" << plan.Text();
  auto const& c = plan.change;
  if (c.action != host::Action::kNoOp || !(c.planned == c.prior) || !c.requiresReplace.empty())
    return ::testing::AssertionFailure() << "plan of " << addr << " is " << host::ActionName(c.action) << " with "
                                         << c.requiresReplace.size() << " paths requiring replacement\n  prior:   "
                                         << host::GoString(c.prior) << "\n  planned: " << host::GoString(c.planned);
  return ::testing::AssertionSuccess();
}

// ---- PluginTest ----------------------------------------------------------------

void PluginTest::SetUp() {
  // The fake comes first because startAnother builds the plugin's environment from it. The ASSERTs
  // end SetUp early, before a later line can dereference what failed to start.
  auto started = fake_api::FakeTarvenix::Start();
  ASSERT_TRUE(started) << started.error().message();
  fake_ = std::move(*started);
  // Types of one base path share its collection, mounted once.
  std::map<std::string, fake_api::Collection*> byPath;
  for (auto const& rt : ResourceTypes()) {
    // operator[] gives null for a path seen for the first time, and mounted is a reference into
    // the map, so assigning to it below records the collection. tarvenix_vandrell_aws mounts the
    // AWS groups path this way, and the beanstalk and suspension types later get the same pointer.
    auto& mounted = byPath[rt.basePath];
    if (mounted == nullptr)
      mounted = rt.mount ? &rt.mount(fake_->Api(), fake_->Store())
                         : &fake_->Store().Mount(rt.basePath, rt.wrapperKey, rt.idPrefix,
                                                 {.notFoundCode = rt.notFoundCode});
    collections_[rt.type] = mounted;
  }
  suspensions_ = fake_api::FakeSuspensions::Mount(fake_->Api(), fake_->Store(), std::string(fake_api::kAwsGroupsPath));
  beanstalk_ = fake_api::FakeBeanstalk::Mount(fake_->Api(), fake_->Store(), std::string(fake_api::kAwsGroupsPath));
  gke_ = fake_api::FakeGKE::Mount(fake_->Api());
  process_ = startAnother();
  ASSERT_TRUE(process_);
  provider_ = std::make_unique<host::HostedProvider>(*process_);
  ASSERT_TRUE(openWorkspace("1.5.7"));
}

// Goes from user to used: the workspace sits on the provider and the provider on the process, and
// the process has to end before the fake it talks to. GoogleTest runs this even after SetUp
// stopped early, which works because resetting an empty pointer does nothing.
void PluginTest::TearDown() {
  workspace_.reset();
  provider_.reset();
  process_.reset();
  suspensions_.reset();
  beanstalk_.reset();
  gke_.reset();
  fake_.reset();
}

::testing::AssertionResult PluginTest::openWorkspace(std::string const& terraformVersion) {
  // Lets go of the old workspace first, so a failed open leaves workspace_ empty. Callers have to
  // assert the result before they use the workspace.
  workspace_.reset();
  auto ws =
      host::Workspace::Open(*provider_, {.terraformVersion = terraformVersion, .providerConfig = kProviderConfig});
  if (!ws) return ::testing::AssertionFailure() << ws.error().message() << log();
  workspace_ = std::move(*ws);
  return ::testing::AssertionSuccess();
}

// Throws std::out_of_range for a type without a row in ResourceTypes(). Types that share a base
// path get the same collection, so objects made through one show up for the others.
fake_api::Collection& PluginTest::collection(std::string const& type) { return *collections_.at(type); }

std::unique_ptr<TestHost> PluginTest::startAnother() const {
  return StartPlugin(FakeStartOptions(*fake_, home_.path().string()));
}

std::vector<std::string> PluginTest::requestLines() const { return fake_->Api().RequestLines(); }

std::vector<nlohmann::json> PluginTest::requestBodies(std::string_view method, std::string_view path) const {
  return fake_->Api().BodiesTo(method, path);
}

std::string PluginTest::log() const { return process_ ? process_->StderrText() : ""; }

::testing::AssertionResult PluginTest::logged(std::string_view needle) {
  if (process_ && process_->WaitForStderr(needle, std::chrono::seconds(10))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no log line holds \"" << needle << "\" in:\n" << log();
}

// Builds the value that a JSON object means for this type; the schema's implied type drives the
// decoding. An unknown type gives a default Value, and JSON that does not fit gives a null of the
// implied type, both with a recorded failure.
value::Value PluginTest::object(std::string const& type, std::string_view json) {
  auto const* block = workspace().ResourceBlock(type);
  if (block == nullptr) {
    ADD_FAILURE() << "the schema has no resource type " << type;
    return {};
  }
  auto v = value::DecodeJSON(json, block->ImpliedType());
  EXPECT_TRUE(v) << (v ? "" : v.error().message()) << "\n" << json;
  return v ? *v : value::Value::Null(block->ImpliedType());
}

value::Value PluginTest::stored(std::string const& type, std::string const& name) {
  auto v = workspace().StateValue(type, name);
  EXPECT_TRUE(v) << v.error().message();
  return v ? *v : value::Value();
}

// ---- ResourceTest --------------------------------------------------------------

value::Value ResourceTest::create(std::string_view config) {
  // Expects a create action, so an object left over in the state fails here and not later as an
  // odd update. The expectations do not stop the test, and the new state is returned even after a
  // failed apply.
  auto created = apply(config);
  EXPECT_THAT(created.diagnostics, ::testing::IsEmpty()) << created.Text() << log();
  EXPECT_EQ(created.change.action, host::Action::kCreate);
  return created.newState;
}

// Applies the steps one on top of the other to the existing object. Each is checked in its
// request, the returned state, the saved state and the next plan. Without steps the stored state
// is returned.
value::Value ResourceTest::applyUpdates(std::string const& id, std::vector<UpdateStep> const& steps) {
  auto const& rt = ResourceTypeOf(type_);
  value::Value state = stored();
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    fake().Api().ClearRequests();
    auto updated = apply(step.config);
    EXPECT_THAT(updated.diagnostics, ::testing::IsEmpty()) << updated.Text() << log();
    if (updated.HasErrors()) break;
    EXPECT_EQ(updated.change.action, host::Action::kUpdate);
    auto puts = fake().Api().RequestsTo("PUT", rt.basePath + "/" + id);
    EXPECT_EQ(puts.size(), 1u);
    if (!puts.empty()) {
      // nlohmann::json reads a list of pairs that start with a string as an object, so for the
      // wrapper key dornetta this expects one member, dornetta, holding wantBody.
      EXPECT_EQ(puts[0].Json(), nlohmann::json({{rt.wrapperKey, step.wantBody}}));
    }
    state = updated.newState;
    EXPECT_EQ(IdOf(state), id);
    EXPECT_EQ(stored(), state) << host::GoString(stored());
    EXPECT_TRUE(expectNoChanges(step.config));
  }
  return state;
}

// Scripts one odd answer to the read per case and refreshes. A dropped case must lose the instance
// without diagnostics; the others must report readError and keep the object. The saved instance is
// put back before each case and at the end, so the cases do not depend on one another.
void ResourceTest::expectRefreshes(std::string const& readError, std::vector<RefreshCase> const& cases) {
  ASSERT_NE(instance(), nullptr);
  host::Instance const saved = *instance();
  std::string const id = IdOf(stored());
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    setInstance(saved);
    fake().Api().Script("GET", ResourceTypeOf(type_).basePath + "/{id}", 1, c.reply);
    auto refreshed = refresh();
    if (c.dropped) {
      EXPECT_THAT(refreshed.diagnostics, ::testing::IsEmpty()) << refreshed.Text();
      EXPECT_EQ(instance(), nullptr);
    } else {
      EXPECT_THAT(FirstError(refreshed.diagnostics), ::testing::StartsWith(readError));
      EXPECT_EQ(IdOf(stored()), id) << "a failed read keeps the object";
    }
  }
  setInstance(saved);
}

void ResourceTest::expectRefusedThenDeleted(std::string const& refusedError) {
  std::string const id = IdOf(stored());
  // An empty id would script the bare collection path with a trailing slash, and the refusal would
  // never be met.
  ASSERT_FALSE(id.empty());
  // One refusal is scripted, so the first destroy fails and the second one reaches the collection.
  fake().Api().Script("DELETE", ResourceTypeOf(type_).basePath + "/" + id, 1,
                      fake_api::Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto refused = destroy();
  EXPECT_THAT(FirstError(refused.diagnostics), ::testing::StartsWith(refusedError));
  EXPECT_THAT(FirstError(refused.diagnostics), HasSubstr("INTERNAL_ERROR: try again later"));
  EXPECT_EQ(IdOf(stored()), id);
  EXPECT_TRUE(store().Get(id).has_value());

  auto destroyed = destroy();
  EXPECT_THAT(destroyed.diagnostics, ::testing::IsEmpty()) << destroyed.Text();
  EXPECT_EQ(instance(), nullptr);
  EXPECT_FALSE(store().Get(id).has_value());
}

std::string ResourceTest::IdOf(value::Value const& state) {
  if (!state.IsKnownAndNotNull()) return {};
  auto id = state.GetAttr("id");
  return id.IsKnownAndNotNull() ? id.AsString() : std::string();
}

}  // namespace tarvenix::e2e

namespace tarvenix::e2e {
namespace {

// True when `stored` holds every value that `planned` knows: a null or
// unknown planned value holds anything (what the apply fills in, or an unset
// optional argument the legacy SDK stores as "", 0 or false); lists hold
// element by element, sets each planned element in some stored one, maps
// and objects member by member; other values are equal.
bool Holds(value::Value const& stored, value::Value const& planned) {
  // The relation goes one way: a null plan accepts a stored value of 5, but a null stored value
  // does not satisfy a planned 5, which the next line refuses.
  if (planned.IsNull() || planned.IsUnknown()) return true;
  // The kinds have to agree before the switch, because it picks the accessor by the planned kind
  // and uses it on both values.
  if (!stored.IsKnownAndNotNull() || stored.type().kind() != planned.type().kind()) return false;
  switch (planned.type().kind()) {
    case value::Kind::kList: {
      auto const& want = planned.Elements();
      auto const& have = stored.Elements();
      if (want.size() != have.size()) return false;
      for (size_t i = 0; i < want.size(); ++i)
        if (!Holds(have[i], want[i])) return false;
      return true;
    }
    // Set elements have no position, and one with an unknown member cannot be found by equality,
    // so each planned element is tried against the stored ones.
    case value::Kind::kSet: {
      auto const& have = stored.Elements();
      if (planned.Elements().size() != have.size()) return false;
      return std::all_of(planned.Elements().begin(), planned.Elements().end(), [&](value::Value const& want) {
        return std::any_of(have.begin(), have.end(), [&](value::Value const& h) { return Holds(h, want); });
      });
    }
    case value::Kind::kMap: {
      auto const& have = stored.MapElements();
      if (planned.MapElements().size() != have.size()) return false;
      for (auto const& [key, want] : planned.MapElements()) {
        auto it = have.find(key);
        if (it == have.end() || !Holds(it->second, want)) return false;
      }
      return true;
    }
    // No size check here: attributes that just the stored object has are ignored.
    case value::Kind::kObject:
      for (auto const& [name, want] : planned.Attributes()) {
        auto const* have = stored.Attribute(name);
        if (have == nullptr || !Holds(*have, want)) return false;
      }
      return true;
    default:
      return stored == planned;
  }
}

}  // namespace

void PluginTest::expectCreateKeptWhenItsReadFindsNothing(std::string const& type, std::string const& config,
                                                         std::string const& readPattern, fake_api::Reply reply,
                                                         std::string const& wantError,
                                                         std::function<size_t()> const& objects) {
  size_t const before = objects();
  // This answer takes the place of the read that follows the create: the service has the object,
  // but the provider cannot see it.
  fake().Api().Script("GET", readPattern, 1, std::move(reply));
  auto created = apply(type, "main", config);
  auto const* instance = workspace().State(type, "main");
  // The instance must survive in the state although the read found nothing, or the object could no
  // longer be deleted.
  ASSERT_NE(instance, nullptr) << created.Text();
  EXPECT_TRUE(instance->tainted);
  auto const id = workspace().StateValue(type, "main")->GetAttr("id");
  ASSERT_TRUE(id.IsKnownAndNotNull());
  std::string want = wantError;
  // wantError is a regular expression for the whole message. Its first {id} is replaced by the
  // real id, known only after the create; 4 is the length of {id}.
  if (auto at = want.find("{id}"); at != std::string::npos) want.replace(at, 4, id.AsString());
  EXPECT_THAT(FirstError(created.diagnostics), ::testing::MatchesRegex(want)) << created.Text();
  EXPECT_EQ(objects(), before + 1);

  // The taint makes the same configuration plan a replacement. Starting from 0 objects, the count
  // goes to 1 with the first create, to 0 with the delete and back to 1, which is why before + 1
  // holds again.
  auto replaced = apply(type, "main", config);
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text() << log();
  EXPECT_EQ(replaced.change.action, host::Action::kDeleteThenCreate);
  EXPECT_EQ(objects(), before + 1) << "the object of the first create is deleted";
  EXPECT_TRUE(expectNoChanges(type, "main", config));
}

void PluginTest::expectUpdateKeptWhenItsReadFails(std::string const& type, std::string const& before,
                                                  std::string const& after, std::string const& readPattern) {
  // Lists the requests other than GETs, so reads in between do not disturb the comparison at the
  // end.
  auto const writes = [&] {
    std::vector<std::string> out;
    for (auto const& line : requestLines())
      if (!line.starts_with("GET ")) out.push_back(line);
    return out;
  };
  ASSERT_FALSE(apply(type, "main", before).HasErrors()) << log();
  value::Value const prior = stored(type, "main");
  fake().Api().ClearRequests();
  // The failure has to hit the read after the update. If it hit a read before it, the update would
  // never be sent.
  fake().Api().ScriptAfterAWrite("GET", readPattern, 1,
                                 fake_api::Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto updated = apply(type, "main", after);
  EXPECT_THAT(FirstError(updated.diagnostics), ::testing::HasSubstr("try again later")) << updated.Text();
  // The state records what the update sent: every attribute the plan changes
  // holds the value planned from the new configuration (the next refresh
  // reads back what it can; what the service never reports would otherwise
  // be sent again).
  value::Value const now = stored(type, "main");
  ASSERT_TRUE(now.IsKnownAndNotNull()) << updated.Text();
  size_t changed = 0;
  for (auto const& [name, planned] : updated.change.planned.Attributes()) {
    // Skips what the update does not change. With a prior 1, a planned 2 is checked, while a
    // planned 1, null or unknown is skipped because the prior value already holds it.
    if (name == "id" || Holds(prior.GetAttr(name), planned)) continue;
    ++changed;
    EXPECT_TRUE(Holds(now.GetAttr(name), planned))
        << "." << name << " is stored as " << host::GoString(now.GetAttr(name)) << "; the update sent "
        << host::GoString(planned) << " (before: " << host::GoString(prior.GetAttr(name)) << ")";
  }
  // Without a changed attribute the loop checks nothing, and the test would pass for no reason.
  EXPECT_GT(changed, 0u) << "the update changes nothing";
  auto const sent = writes();
  EXPECT_FALSE(sent.empty()) << "the update sent nothing";
  EXPECT_TRUE(expectNoChanges(type, "main", after));
  // The list of writes must be the same before and after the plan; further GETs are fine, a second
  // PUT is not.
  EXPECT_EQ(writes(), sent) << "the next plan sent something";
}

}  // namespace tarvenix::e2e
