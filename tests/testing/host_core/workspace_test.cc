// The workspace driving a provider built with the SDK, in-process: the
// host's sequences for create, update, replace, destroy, import and refresh,
// and the host's verdicts when a provider answers what it must not (the
// answers are tampered with on their way back).
#include <functional>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/example_provider.h"
#include "tests/testing/host_core/workspace.h"

namespace tarvenix::testing::host_core {
namespace {

namespace schema = ::tarvenix::pluginsdk::schema;
namespace tfprotov5 = ::tarvenix::pluginsdk::tfprotov5;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using value::Type;
using value::Value;

// Every workspace call in these tests uses this type, and type() looks it up in the schema that
// was read, so the example provider has to define it.
constexpr char kType[] = "example_thing";

// Hands every call to the real server, letting a test rewrite answers.
class Tamper : public tfprotov5::ProviderServer {
 public:
  // Keeps a reference to the real server without owning it, so the inner server has to outlive
  // this wrapper.
  explicit Tamper(tfprotov5::ProviderServer& inner) : inner_(inner) {}

  // Each hook may stay empty, and the answer then passes through unchanged. `call` is 1 for the
  // first plan answer handed to the hook, 2 for the next, which lets a test rewrite the plan of
  // one phase and leave the others alone.
  std::function<void(tfprotov5::PlanResourceChangeResponse&, int call)> onPlan;
  std::function<void(tfprotov5::ApplyResourceChangeResponse&)> onApply;
  std::function<void(tfprotov5::ReadResourceResponse&)> onRead;
  int plans = 0;

  tfprotov5::GetProviderSchemaResponse GetProviderSchema() override { return inner_.GetProviderSchema(); }
  tfprotov5::PrepareProviderConfigResponse PrepareProviderConfig(
      tfprotov5::PrepareProviderConfigRequest const& r) override {
    return inner_.PrepareProviderConfig(r);
  }
  tfprotov5::UpgradeResourceStateResponse UpgradeResourceState(
      tfprotov5::UpgradeResourceStateRequest const& r) override {
    return inner_.UpgradeResourceState(r);
  }
  tfprotov5::ValidateResourceTypeConfigResponse ValidateResourceTypeConfig(
      tfprotov5::ValidateResourceTypeConfigRequest const& r) override {
    return inner_.ValidateResourceTypeConfig(r);
  }
  tfprotov5::ConfigureResponse Configure(tfprotov5::ConfigureRequest const& r) override { return inner_.Configure(r); }
  tfprotov5::ReadResourceResponse ReadResource(tfprotov5::ReadResourceRequest const& r) override {
    // As with plan and apply, the real server answers first and the hook edits its response in
    // place, so the request itself is never altered.
    auto resp = inner_.ReadResource(r);
    if (onRead) onRead(resp);
    return resp;
  }
  tfprotov5::PlanResourceChangeResponse PlanResourceChange(tfprotov5::PlanResourceChangeRequest const& r) override {
    auto resp = inner_.PlanResourceChange(r);
    if (onPlan) onPlan(resp, ++plans);
    return resp;
  }
  tfprotov5::ApplyResourceChangeResponse ApplyResourceChange(
      tfprotov5::ApplyResourceChangeRequest const& r) override {
    // The real server has already done its work when the hook runs. Rewriting the answer changes
    // what the host is told, not what the example store now holds.
    auto resp = inner_.ApplyResourceChange(r);
    if (onApply) onApply(resp);
    return resp;
  }
  tfprotov5::ImportResourceStateResponse ImportResourceState(
      tfprotov5::ImportResourceStateRequest const& r) override {
    return inner_.ImportResourceState(r);
  }
  std::string Stop() override { return inner_.Stop(); }

 private:
  tfprotov5::ProviderServer& inner_;
};

// Gives each test its own store, provider server, tampering wrapper and opened workspace, so ids
// start again at thing-1 and no hook or failure switch carries over. Tests set hooks on tamper_,
// change the remote side through store_, and drive everything through ws_.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override { open({}); }

  // Returns void because ASSERT_TRUE leaves the function with a plain return. A test may call this
  // again for other options: it replaces ws_, and the new workspace starts without state, while
  // the store and the server stay the same.
  void open(WorkspaceOptions options) {
    auto ws = Workspace::Open(tamper_, std::move(options));
    ASSERT_TRUE(ws) << ws.error().message();
    ws_ = std::move(*ws);
  }

  // Taken from the current workspace's schema on each call, so it needs a successful open() first.
  Type type() const { return ws_->ResourceBlock(kType)->ImpliedType(); }

  // Rewrites one attribute of an encoded object.
  tfprotov5::DynamicValue withAttr(tfprotov5::DynamicValue const& dv, std::string const& name, Value v) const {
    // The answer has to carry a non-null object as msgpack, since its attributes are read right
    // after decoding. A null object or an empty value can't be edited this way.
    auto decoded = value::DecodeMsgpack(dv.msgpack, type());
    EXPECT_TRUE(decoded);
    std::map<std::string, Value> attrs = decoded->Attributes();
    attrs[name] = std::move(v);
    // The object is rebuilt and encoded with the full resource type, so the new value has to fit
    // the attribute's type. An unknown is fine if it is typed, as the arn test does with
    // Value::Unknown(Type::String()).
    return {.msgpack = value::EncodeMsgpack(Value::Object(type().Attributes(), attrs), type())};
  }

  // Reads the stored state of instance "a", not the remote store. The result is in test notation:
  // strings keep their quotes ("\"thing-1\""), a null is the bare word null, and a map looks like
  // map{"k":"v"}.
  std::string stateAttr(std::string const& attr) const {
    auto v = ws_->StateValue(kType, "a");
    EXPECT_TRUE(v);
    return pluginsdk::schema::schematest::Text(v->GetAttr(attr));
  }

  // The members below depend on this order: the server is built from the store, the wrapper from
  // the server, and the workspace refers to the wrapper. Destruction runs backwards, so the
  // workspace goes before the provider it points to.
  std::shared_ptr<schema::schematest::Store> store_ = std::make_shared<schema::schematest::Store>();
  schema::GRPCProviderServer server_{schema::schematest::ExampleProvider(store_)};
  Tamper tamper_{server_};
  std::unique_ptr<Workspace> ws_;
};

// What the host tolerates from the example resource, as from any legacy-SDK
// resource like it: SDK defaults planned for attributes that are not
// computed, and the zero values its read handler stores for unset
// attributes ("" and false where the plan had null), which later plans keep.
auto const kLegacyQuirks = Each(AnyOf(HasSubstr("for a non-computed attribute"),
                                      HasSubstr("was null, but now cty.StringVal(\"\")"),
                                      HasSubstr("was null, but now cty.False"),
                                      HasSubstr(".secret: inconsistent values for sensitive attribute")));

// Walks one instance through its whole life. Each step starts from the state the previous one
// stored, so the steps can't be reordered, and a plan after each apply shows that the stored
// result has settled.
TEST_F(WorkspaceTest, CreateUpdateReplaceDestroy) {
  auto created = ws_->Apply(kType, "a", R"({"name":"a"})");
  ASSERT_FALSE(created.HasErrors()) << created.Text();
  EXPECT_EQ(created.change.action, Action::kCreate);
  EXPECT_THAT(created.tolerated, kLegacyQuirks);
  EXPECT_EQ(stateAttr("id"), "\"thing-1\"");
  EXPECT_EQ(stateAttr("mode"), "\"standard\"");
  EXPECT_TRUE(ws_->ExpectNoChanges(kType, "a", R"({"name":"a"})"));

  auto updated = ws_->Apply(kType, "a", R"({"name":"a","description":"d"})");
  ASSERT_FALSE(updated.HasErrors()) << updated.Text();
  EXPECT_EQ(updated.change.action, Action::kUpdate);
  EXPECT_THAT(updated.tolerated, kLegacyQuirks);
  EXPECT_EQ(stateAttr("description"), "\"d\"");
  // The id is still thing-1, which shows that the object was updated in place and not created
  // again.
  EXPECT_EQ(stateAttr("id"), "\"thing-1\"");
  EXPECT_TRUE(ws_->ExpectNoChanges(kType, "a", R"({"name":"a","description":"d"})"));

  // name forces a new object: the old one is deleted first.
  auto replaced = ws_->Apply(kType, "a", R"({"name":"b","description":"d"})");
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text();
  EXPECT_EQ(replaced.change.action, Action::kDeleteThenCreate);
  // The SDK names the changed argument and the id; only the first changes value.
  ASSERT_EQ(replaced.change.requiresReplace.size(), 2u);
  // requiresReplace holds the provider's full answer of two paths, while replacePaths drops the id
  // because its value doesn't change, leaving .name.
  ASSERT_EQ(replaced.change.replacePaths.size(), 1u);
  EXPECT_EQ(FormatCtyPath(replaced.change.replacePaths[0]), ".name");
  // A new id together with the missing thing-1 shows that both halves of the replacement reached
  // the store.
  EXPECT_EQ(stateAttr("id"), "\"thing-2\"");
  EXPECT_EQ(store_->objects.count("thing-1"), 0u);
  EXPECT_TRUE(ws_->ExpectNoChanges(kType, "a", R"({"name":"b","description":"d"})"));

  auto destroyed = ws_->Destroy(kType, "a");
  ASSERT_FALSE(destroyed.HasErrors()) << destroyed.Text();
  EXPECT_EQ(ws_->State(kType, "a"), nullptr);
  EXPECT_TRUE(store_->objects.empty());
}

TEST_F(WorkspaceTest, ImportedObjectPlansNoChange) {
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a","tags":{"k":"v"}})").HasErrors());
  // Forgets the object in state only. The remote thing-1 survives, which gives the import
  // something to find.
  ws_->RemoveState(kType, "a");

  auto imported = ws_->Import(kType, "a", "thing-1");
  ASSERT_FALSE(imported.HasErrors()) << imported.Text();
  EXPECT_EQ(stateAttr("tags"), R"(map{"k":"v"})");
  EXPECT_TRUE(ws_->ExpectNoChanges(kType, "a", R"({"name":"a","tags":{"k":"v"}})"));

  // The first import has filled this address, so a second one is refused even though the remote
  // object exists.
  auto again = ws_->Import(kType, "a", "thing-1");
  EXPECT_THAT(again.Text(), HasSubstr("Resource already managed by Terraform"));
  // The address has to be free again, or the next import would be refused as already managed
  // before the unknown id mattered.
  ws_->RemoveState(kType, "a");
  auto missing = ws_->Import(kType, "a", "thing-9");
  EXPECT_THAT(missing.Text(), HasSubstr("Cannot import non-existent remote object"));
  EXPECT_EQ(ws_->State(kType, "a"), nullptr);
}

TEST_F(WorkspaceTest, FailedCreateKeepsATaintedObjectThatIsReplacedNextTime) {
  // Makes the create fail after the object has its id, so there is a remote object the host must
  // not lose track of.
  store_->failCreateAfterId = true;
  auto created = ws_->Apply(kType, "a", R"({"name":"a"})");
  EXPECT_THAT(created.Text(), HasSubstr("Timed out when creating thing: thing-1"));
  ASSERT_NE(ws_->State(kType, "a"), nullptr);
  EXPECT_TRUE(ws_->State(kType, "a")->tainted);
  EXPECT_EQ(stateAttr("id"), "\"thing-1\"");

  store_->failCreateAfterId = false;
  // The configuration is the same as before and the create no longer fails, so the taint is what
  // turns this plan into a replacement.
  auto plan = ws_->Plan(kType, "a", R"({"name":"a"})");
  ASSERT_FALSE(plan.HasErrors()) << plan.Text();
  EXPECT_EQ(plan.change.action, Action::kDeleteThenCreate);
  auto replaced = ws_->Apply(kType, "a", R"({"name":"a"})");
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text();
  // Planning stored nothing, so the apply still started from the tainted thing-1. Its success
  // stores thing-2 without the mark.
  EXPECT_FALSE(ws_->State(kType, "a")->tainted);
  EXPECT_EQ(stateAttr("id"), "\"thing-2\"");
}

TEST_F(WorkspaceTest, RefreshForgetsWhatTheRemoteSideLost) {
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a"})").HasErrors());
  // Simulates deletion outside Terraform: the state still names thing-1, but reading it finds
  // nothing.
  store_->objects.clear();
  auto plan = ws_->Plan(kType, "a", R"({"name":"a"})");
  ASSERT_FALSE(plan.HasErrors()) << plan.Text();
  EXPECT_EQ(plan.change.action, Action::kCreate);
  EXPECT_NE(ws_->State(kType, "a"), nullptr) << "plan must not store anything";
  // Unlike the plan above, Refresh stores what it read, and a vanished object removes the state
  // entry.
  ASSERT_FALSE(ws_->Refresh(kType, "a").HasErrors());
  EXPECT_EQ(ws_->State(kType, "a"), nullptr);
}

TEST_F(WorkspaceTest, StaleStateIsUpgradedFirst) {
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a"})").HasErrors());
  // A copy, so the private data and schema version stay those of the real apply and the attributes
  // alone become stale. Its remote object still exists for the refresh to read.
  Instance stale = *ws_->State(kType, "a");
  // An attribute an older schema had, and a number written as a string.
  stale.attributesJSON = R"({"id":"thing-1","name":"a","size":"10","priority":-1,"removed":"x"})";
  ws_->SetState(kType, "a", stale);
  // Passes only if the upgrade drops `removed` and turns "10" into the number 10, which equals the
  // default for size, and the refresh fills in what the stale JSON left out.
  EXPECT_TRUE(ws_->ExpectNoChanges(kType, "a", R"({"name":"a"})"));

  // Version 3 is above the provider's own schema version. State can be upgraded but not
  // downgraded, so the plan stops with an error.
  stale.schemaVersion = 3;
  ws_->SetState(kType, "a", stale);
  EXPECT_THAT(ws_->Plan(kType, "a", R"({"name":"a"})").Text(),
              HasSubstr("Resource instance managed by newer provider version"));
}

TEST_F(WorkspaceTest, ConfigurationErrorsStopBeforeTheProvider) {
  // Two different mistakes are tried: first a value for arn, which a configuration may not set,
  // then alias and description together, which exclude each other.
  auto plan = ws_->Plan(kType, "a", R"({"name":"a","arn":"x"})");
  EXPECT_THAT(plan.Text(), HasSubstr("Value for unconfigurable attribute"));
  EXPECT_EQ(tamper_.plans, 0);
  auto invalid = ws_->Plan(kType, "a", R"({"name":"a","alias":"x","description":"y"})");
  EXPECT_THAT(invalid.Text(), HasSubstr("conflicts with"));
  EXPECT_EQ(tamper_.plans, 0);
}

// ---- what the host refuses -------------------------------------------------------

TEST_F(WorkspaceTest, UnknownsLeftAfterApplyAreErrorsAndStoredAsNull) {
  tamper_.onApply = [&](tfprotov5::ApplyResourceChangeResponse& r) {
    r.newState = withAttr(*r.newState, "arn", Value::Unknown(Type::String()));
  };
  auto created = ws_->Apply(kType, "a", R"({"name":"a"})");
  // The create itself worked, so the object is kept but tainted. The unknown arn can't be written
  // to state and becomes null there.
  EXPECT_THAT(created.Text(), HasSubstr("the provider still indicated an unknown value for example_thing.a.arn"));
  ASSERT_NE(ws_->State(kType, "a"), nullptr);
  EXPECT_TRUE(ws_->State(kType, "a")->tainted);
  EXPECT_EQ(stateAttr("arn"), "null");
}

TEST_F(WorkspaceTest, NullAfterCreateIsAnErrorAndNothingIsStored) {
  tamper_.onApply = [&](tfprotov5::ApplyResourceChangeResponse& r) {
    // The byte 0xc0 is nil in msgpack, so this is a readable null object, unlike the empty value
    // in the test for old hosts. The explicit length makes a one-byte string.
    r.newState = tfprotov5::DynamicValue{.msgpack = std::string("\xc0", 1)};
  };
  auto created = ws_->Apply(kType, "a", R"({"name":"a"})");
  EXPECT_THAT(created.Text(), HasSubstr("After applying a Create plan, the provider returned a null object"));
  EXPECT_EQ(ws_->State(kType, "a"), nullptr);
}

TEST_F(WorkspaceTest, FinalPlanMustKeepTheSavedPlan) {
  // The apply walk's plan is the second plan request.
  tamper_.onPlan = [&](tfprotov5::PlanResourceChangeResponse& r, int call) {
    // Holds for a plain create, which takes one plan request per phase. A replacement asks twice
    // in each phase, so call 2 would then still belong to the first plan.
    if (call == 2) r.plannedState = withAttr(*r.plannedState, "description", Value::String("late"));
  };
  auto created = ws_->Apply(kType, "a", R"({"name":"a"})");
  EXPECT_THAT(created.Text(), AllOf(HasSubstr("Provider produced inconsistent final plan"),
                                    HasSubstr("for .description: was null, but now cty.StringVal(\"late\")")));
  EXPECT_TRUE(store_->objects.empty()) << "nothing may be applied";
}

TEST_F(WorkspaceTest, InvalidPlanIsAnErrorWithoutTheLegacyTypeSystem) {
  // Withdraws the provider's legacy mark and leaves the plan itself alone. size is not configured,
  // so its default of 10 is planned, a finding that kLegacyQuirks otherwise lets through.
  tamper_.onPlan = [](tfprotov5::PlanResourceChangeResponse& r, int) { r.legacyTypeSystem = false; };
  auto plan = ws_->Plan(kType, "a", R"({"name":"a"})");
  EXPECT_THAT(plan.Text(), AllOf(HasSubstr("Provider produced invalid plan"),
                                 HasSubstr("example_thing.a.size: planned value cty.NumberIntVal(10) for a "
                                           "non-computed attribute")));
}

TEST_F(WorkspaceTest, UnexpectedNewValueIsToleratedOnlyFromTheLegacySDK) {
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a"})").HasErrors());
  // The rounds build on each other: the first sets description to "d" and the second drops it
  // again, so both have an update to apply.
  for (bool legacy : {true, false}) {
    SCOPED_TRACE(legacy);
    tamper_.onApply = [&](tfprotov5::ApplyResourceChangeResponse& r) {
      // The store has received the planned description by now. Only the answer claims "other", and
      // the mark set next decides whether the host logs the mismatch or fails.
      r.newState = withAttr(*r.newState, "description", Value::String("other"));
      r.legacyTypeSystem = legacy;
    };
    auto updated = ws_->Apply(kType, "a", legacy ? R"({"name":"a","description":"d"})" : R"({"name":"a"})");
    std::string problem = ".description: was cty.StringVal(\"" + std::string(legacy ? "d" : "other") +
                          "\"), but now cty.StringVal(\"other\")";
    if (legacy) {
      EXPECT_FALSE(updated.HasErrors()) << updated.Text();
      EXPECT_THAT(updated.tolerated, ::testing::Contains(HasSubstr(problem)));
    } else {
      EXPECT_THAT(updated.Text(), HasSubstr("Provider produced inconsistent result after apply"));
    }
  }
}

TEST_F(WorkspaceTest, RequiresReplaceOnANonExistentPathIsAnError) {
  // The path is added to whatever the provider already answered. It is checked against the schema,
  // so it fails even for a create, where nothing could be replaced.
  tamper_.onPlan = [](tfprotov5::PlanResourceChangeResponse& r, int) {
    r.requiresReplace.push_back({tfprotov5::AttributeName{"nope"}});
  };
  auto plan = ws_->Plan(kType, "a", R"({"name":"a"})");
  EXPECT_THAT(plan.Text(), HasSubstr("has indicated \"requires replacement\" on example_thing.a for a non-existent "
                                     "attribute path cty.Path{cty.GetAttrStep{Name:\"nope\"}}"));
}

TEST_F(WorkspaceTest, EmptyMsgpackIsUnreadableForOldHosts) {
  // Replaces the workspace from SetUp with one simulating a 0.12 host, which is what an empty
  // version selects.
  open({.terraformVersion = ""});
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a"})").HasErrors());
  // Set after the apply, because the plan needs a stored object before it sends a read. The
  // answer's msgpack has no bytes at all, so decoding hits the end of input at once.
  tamper_.onRead = [](tfprotov5::ReadResourceResponse& r) { r.newState = tfprotov5::DynamicValue{}; };
  EXPECT_THAT(ws_->Plan(kType, "a", R"({"name":"a"})").Text(), HasSubstr("during refresh: EOF"));
}

TEST_F(WorkspaceTest, ExpectNoChangesExplainsADiff) {
  ASSERT_FALSE(ws_->Apply(kType, "a", R"({"name":"a"})").HasErrors());
  auto verdict = ws_->ExpectNoChanges(kType, "a", R"({"name":"a","description":"d"})");
  EXPECT_FALSE(verdict);
  // The old value is "" and not null, although description was never configured, because the read
  // handler stores the zero value and the diff starts from the refreshed object.
  EXPECT_THAT(verdict.message(), AllOf(StartsWith("plan of example_thing.a is Update, not NoOp"),
                                       HasSubstr("description: cty.StringVal(\"\") => cty.StringVal(\"d\")")));
}

}  // namespace
}  // namespace tarvenix::testing::host_core
