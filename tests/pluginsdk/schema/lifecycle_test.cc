// A resource declared with the framework, planned, created, read, updated,
// imported and deleted in-process through the protocol server.
#include <gtest/gtest.h>

#include <thread>

#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// Several values are chosen for what the provider does with them: user_data is stored in another
// form than configured, and the check leaves out its interval and status so that the provider has
// to supply them. Description is left out so that a later update can add it.
constexpr char kConfig[] = R"({"name":"a","user_data":"abc","ports":[80,443],"tags":{"k":"v"},
  "rule":[{"protocol":"tcp","port":22}],"check":[{"path":"/h"}],"zones":["z1"]})";

// Runs each test against a new store and a host driver on top of it. Calls through host_ take the
// protocol path, while store_ lets a test look at the objects behind the server or switch on a
// failure. Ids therefore start again at thing-1 in every test.
class Lifecycle : public ::testing::Test {
 protected:
  // Must stay declared before host_, whose initialiser uses it: members are initialised in the
  // order of their declaration.
  std::shared_ptr<Store> store_ = std::make_shared<Store>();
  HostDriver host_{store_};
};

// Walks one object through its whole life. The steps depend on each other: each one starts from
// the state the last one returned, and the import only finds thing-1 because the create and the
// update ran before it.
TEST_F(Lifecycle, CreateReadUpdateImportDelete) {
  Value config = host_.J(kConfig);
  // A null prior state is what makes this apply a create.
  auto created = host_.ApplyChange(Value::Null(host_.type()), config);
  ASSERT_TRUE(created.diagnostics.empty()) << DiagsText(created.diagnostics);
  // The plan may hold unknowns for computed members, but a finished apply has to have settled all
  // of them.
  EXPECT_FALSE(created.state.ContainsUnknown()) << Text(created.state);
  EXPECT_EQ(Text(created.state.GetAttr("id")), "\"thing-1\"");
  EXPECT_EQ(Text(created.state.GetAttr("arn")), "\"arn:example:thing-1\"");
  EXPECT_EQ(Text(created.state.GetAttr("mode")), "\"standard\"");
  EXPECT_EQ(Text(created.state.GetAttr("user_data")), "\"ABC\"");
  // The configuration gave only the path; interval 30 and status ok were filled in on the way to
  // the state.
  EXPECT_EQ(Text(created.state.GetAttr("check")), R"([{"interval":30,"path":"/h","status":"ok"}])");
  EXPECT_EQ(created.privateData, "null");
  // The handler saw the configured value of user_data, not the stored form.
  EXPECT_EQ(store_->objects["thing-1"]["user_data"], Datum("abc"));

  Value read = host_.Read(created.state);
  EXPECT_EQ(read, created.state);

  // Planning the same configuration again must change nothing, although user_data is "abc" in the
  // configuration and "ABC" in the state. If the two forms were compared as they stand, each plan
  // would show a difference.
  auto noop = host_.PlanChange(read, config);
  EXPECT_EQ(noop.planned, read);
  EXPECT_EQ(noop.requiresReplace, "");

  // Changes the description, one port, a tag, the note of the rule and the path of the check, and
  // leaves name and user_data alone. The id must stay thing-1, which shows that the object was
  // updated in place and not created anew.
  Value changed = host_.J(R"({"name":"a","description":"d","user_data":"abc","ports":[80,8080],"tags":{"k":"v2"},
    "rule":[{"protocol":"tcp","port":22,"note":"ssh"}],"check":[{"path":"/x"}],"zones":["z1"]})");
  auto updated = host_.ApplyChange(read, changed);
  ASSERT_TRUE(updated.diagnostics.empty()) << DiagsText(updated.diagnostics);
  EXPECT_EQ(Text(updated.state.GetAttr("id")), "\"thing-1\"");
  EXPECT_EQ(Text(updated.state.GetAttr("ports")), "set[80,8080]");
  EXPECT_EQ(Text(updated.state.GetAttr("description")), "\"d\"");
  EXPECT_EQ(store_->objects["thing-1"]["check"].AsList()[0]["path"], Datum("/x"));

  // An import gets nothing but the type name and the id. The state it returns holds that id, null
  // attributes such as name, and empty, not null, blocks; the read that follows fills in the rest.
  auto imported = host_.server().ImportResourceState({.typeName = "example_thing", .id = "thing-1"});
  ASSERT_TRUE(imported.diagnostics.empty()) << DiagsText(imported.diagnostics);
  ASSERT_EQ(imported.importedResources.size(), 1u);
  EXPECT_EQ(imported.importedResources[0].typeName, "example_thing");
  EXPECT_EQ(imported.importedResources[0].privateData, R"({"imported":true,"schema_version":"0"})");
  Value importedState = Decoded(imported.importedResources[0].state, host_.type());
  EXPECT_EQ(Text(importedState.GetAttr("id")), "\"thing-1\"");
  EXPECT_EQ(Text(importedState.GetAttr("name")), "null");
  EXPECT_EQ(Text(importedState.GetAttr("check")), "[]");
  EXPECT_EQ(Text(importedState.GetAttr("rule")), "set[]");
  // The private data of the import goes along with its state. The values that come back are those
  // of the update, description d and ports 80 and 8080, since the store is their only source here.
  Value refreshed = host_.Read(importedState, imported.importedResources[0].privateData);
  EXPECT_EQ(Text(refreshed.GetAttr("description")), "\"d\"");
  EXPECT_EQ(Text(refreshed.GetAttr("ports")), "set[80,8080]");

  // A null planned state asks for the delete; the configuration is null as well because nothing is
  // left to configure.
  auto deleted = host_.ApplyPlanned(updated.state, Value::Null(host_.type()), Value::Null(host_.type()), "");
  EXPECT_TRUE(deleted.diagnostics.empty()) << DiagsText(deleted.diagnostics);
  EXPECT_TRUE(deleted.state.IsNull());
  EXPECT_TRUE(store_->objects.empty());
  EXPECT_TRUE(host_.Read(updated.state).IsNull());  // gone
}

// The handler fails after it has set the id. The response then carries both the error and a state,
// so the object stays known to the host, and no unknown of the plan may be left in that state.
TEST_F(Lifecycle, CreateFailingAfterSetIdKeepsTheObject) {
  store_->failCreateAfterId = true;
  auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(kConfig));
  EXPECT_EQ(DiagsText(created.diagnostics), "ERROR: [ERROR] Timed out when creating thing: thing-1");
  EXPECT_EQ(Text(created.state.GetAttr("id")), "\"thing-1\"");
  EXPECT_FALSE(created.state.ContainsUnknown());
}

// A create whose own read finds nothing keeps the id it set and fails naming
// it: the host taints the object instead of leaking it.
TEST_F(Lifecycle, CreateWhoseReadFindsNothingKeepsTheId) {
  struct Case {
    std::string name;
    Store::CreateRead read;
    std::string wantError;
  };
  // The order of the cases counts: they share one store, whose ids run on, so the first create
  // makes thing-1 and the second thing-2, and the expected messages name them.
  std::vector<Case> const cases = {
      {"Gone", Store::CreateRead::kGone,
       "ERROR: created example_thing thing-1, but the service did not report it back: the remote side answered "
       "without the thing"},
      {"IdCleared", Store::CreateRead::kCleared,
       "ERROR: created example_thing thing-2, but the service did not report it back: the read found nothing"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    store_->createRead = c.read;
    auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(kConfig));
    EXPECT_EQ(DiagsText(created.diagnostics), c.wantError);
    // The configured values are kept next to the id, so the state describes the object that was
    // asked for and not just its id.
    EXPECT_EQ(Text(created.state.GetAttr("name")), "\"a\"");
    EXPECT_FALSE(created.state.GetAttr("id").IsNull()) << Text(created.state);
  }
  // Outside a create, a read that finds nothing drops the object.
  store_->createRead = Store::CreateRead::kFinds;
  auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(kConfig));
  ASSERT_TRUE(created.diagnostics.empty()) << DiagsText(created.diagnostics);
  // Emptying the store behind the server stands for an object removed on the remote side.
  store_->objects.clear();
  EXPECT_TRUE(host_.Read(created.state).IsNull());
}

// An imported state is marked in its private data until an apply changes it:
// the plans carry the mark, the update sees it, a failed update keeps it and
// a successful one drops it.
TEST_F(Lifecycle, TheFirstApplyAfterAnImportKnowsIt) {
  auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(kConfig));
  ASSERT_TRUE(created.diagnostics.empty()) << DiagsText(created.diagnostics);
  auto imported = host_.server().ImportResourceState({.typeName = "example_thing", .id = "thing-1"});
  ASSERT_EQ(imported.importedResources.size(), 1u);
  // The mark lives only in the private data, so the test has to hand it on by itself, first to the
  // read and then to the plan.
  std::string const mark = imported.importedResources[0].privateData;
  // The imported state has little more than an id; reading it first gives the plan a full prior
  // state to compare with.
  Value const state = host_.Read(Decoded(imported.importedResources[0].state, host_.type()), mark);
  Value const changed = host_.J(R"({"name":"b"})");

  auto plan = host_.PlanChange(state, changed, mark);
  EXPECT_NE(plan.plannedPrivate.find(R"("imported":true)"), std::string::npos) << plan.plannedPrivate;
  store_->failUpdate = true;
  auto failed = host_.ApplyPlanned(state, plan.planned, changed, plan.plannedPrivate);
  EXPECT_FALSE(failed.diagnostics.empty());
  EXPECT_NE(failed.privateData.find(R"("imported":true)"), std::string::npos) << failed.privateData;

  store_->failUpdate = false;
  // The retry applies the same plan but takes its private data from the failed response, which
  // shows that what a failure returns is enough for the next attempt to know the import.
  auto applied = host_.ApplyPlanned(state, plan.planned, changed, failed.privateData);
  ASSERT_TRUE(applied.diagnostics.empty()) << DiagsText(applied.diagnostics);
  EXPECT_EQ(applied.privateData.find("imported"), std::string::npos) << applied.privateData;

  // A state no import made: the update is not the first after one.
  auto later = host_.PlanChange(applied.state, host_.J(R"({"name":"c"})"), applied.privateData);
  EXPECT_TRUE(host_.ApplyPlanned(applied.state, later.planned, host_.J(R"({"name":"c"})"), later.plannedPrivate)
                  .diagnostics.empty());
  // One entry for each call of the update, the refused one included: the failure and its retry
  // both see the mark, and the later update, made from the private data of the successful apply,
  // does not.
  EXPECT_EQ(store_->updatesAfterImport, (std::vector<bool>{true, true, false}));
}

// A failed update hands back the prior state but for what the handler
// committed, so that the next plan shows the rest again. Once the last write
// the update sent was accepted, the change is on the remote side: the state
// records all of it unless the handler says otherwise.
TEST_F(Lifecycle, FailedUpdateKeepsWhatWasNotCommitted) {
  // The fields from commit to keepNothing, apart from the want members, are copied into the
  // store's switches. An empty writes list means that no outcome of a write is given for the case.
  struct Case {
    std::string name;
    std::vector<std::string> commit;
    bool commitAll = false;
    std::string wantDescription;
    std::string wantPorts;
    std::vector<bool> writes = {};
    bool keepNothing = false;
  };
  // Only the last write decides: {false, true} keeps the whole change and {true, false} none of
  // it. What the handler says goes before that: with {true}, keepNothing still leaves the prior
  // state, and naming description keeps that attribute but not the new ports.
  std::vector<Case> const cases = {
      {"NothingCommitted", {}, false, "\"\"", "set[80,443]"},
      {"OneAttributeCommitted", {"description"}, false, "\"d\"", "set[80,443]"},
      {"PartialModeTurnedOff", {}, true, "\"d\"", "set[80,8080]"},
      {"LastWriteAccepted", {}, false, "\"d\"", "set[80,8080]", {false, true}},
      {"LastWriteRefused", {}, false, "\"\"", "set[80,443]", {true, false}},
      {"LastWriteAcceptedButTheHandlerKeepsNothing", {}, false, "\"\"", "set[80,443]", {true}, true},
      {"LastWriteAcceptedButTheHandlerNamesWhatItCommitted", {"description"}, false, "\"d\"", "set[80,443]",
       {true}},
  };
  auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(kConfig));
  ASSERT_TRUE(created.diagnostics.empty()) << DiagsText(created.diagnostics);
  // Differs from kConfig in two places only, the added description and port 8080 in place of 443,
  // so these two attributes tell how much of the change a failed update recorded.
  Value changed = host_.J(R"({"name":"a","description":"d","user_data":"abc","ports":[80,8080],"tags":{"k":"v"},
    "rule":[{"protocol":"tcp","port":22}],"check":[{"path":"/h"}],"zones":["z1"]})");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // All the switches are set on each turn because the store outlives the case; one left over
    // from the case before would change the outcome.
    store_->failUpdate = true;
    store_->commitOnFailure = c.commit;
    store_->commitAll = c.commitAll;
    store_->writesBeforeFailure = c.writes;
    store_->keepNothing = c.keepNothing;
    bool const allKept = c.wantPorts == "set[80,8080]";
    auto failed = host_.ApplyChange(created.state, changed);
    EXPECT_EQ(DiagsText(failed.diagnostics), "ERROR: failed to update thing: refused");
    EXPECT_EQ(Text(failed.state.GetAttr("id")), "\"thing-1\"");
    EXPECT_EQ(Text(failed.state.GetAttr("description")), c.wantDescription);
    EXPECT_EQ(Text(failed.state.GetAttr("ports")), c.wantPorts);
    // With nothing kept, the whole state can be compared with the prior one, which also covers the
    // attributes not checked by name.
    if (c.commit.empty() && !allKept) {
      EXPECT_EQ(failed.state, created.state) << Text(failed.state);
    }
    // The next plan shows what the state does not hold.
    store_->failUpdate = false;
    auto again = host_.PlanChange(failed.state, changed);
    EXPECT_EQ(Text(again.planned.GetAttr("ports")), "set[80,8080]");
    // The plan equals the failed state exactly when the whole change was recorded. After a partial
    // commit the description agrees but the ports still differ, so the plan is not empty.
    EXPECT_EQ(again.planned == failed.state, allKept) << Text(again.planned);
  }
}

// Unset lists and maps that the remote side answers empty stay null on read,
// as the apply left them: a refresh right after the apply finds no change.
TEST_F(Lifecycle, ReadAfterTheApplyKeepsUnsetCollectionsNull) {
  // Only the name is configured, so tags and zones are null in the created state and the read must
  // not turn them into empty collections.
  auto created = host_.ApplyChange(Value::Null(host_.type()), host_.J(R"({"name":"a"})"));
  ASSERT_TRUE(created.diagnostics.empty()) << DiagsText(created.diagnostics);
  EXPECT_EQ(Text(created.state.GetAttr("tags")), "null");
  Value refreshed = host_.Read(created.state);
  EXPECT_EQ(Text(refreshed), Text(created.state));
  EXPECT_EQ(Text(refreshed.GetAttr("zones")), "null");
}

TEST_F(Lifecycle, ReadOfAMissingObjectIsNull) {
  Value state = host_.J(R"({"id":"thing-9","name":"a"})");
  // Calls the server directly, since the raw bytes and the private data of the response are under
  // test here.
  auto resp = host_.server().ReadResource(
      {.typeName = "example_thing", .currentState = DV(state, host_.type()), .privateData = R"({"p":1})"});
  EXPECT_TRUE(resp.diagnostics.empty());
  // The single byte 0xc0 is nil in MessagePack, so a missing object is a null state without an
  // error. The private data comes back as it was sent.
  EXPECT_EQ(resp.newState->msgpack, std::string("\xc0", 1));
  EXPECT_EQ(resp.privateData, R"({"p":1})");
}

TEST_F(Lifecycle, ReadErrorKeepsTheStateUnset) {
  store_->failRead = true;
  Value state = host_.J(R"({"id":"thing-1","name":"a"})");
  auto resp = host_.server().ReadResource({.typeName = "example_thing", .currentState = DV(state, host_.type())});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: failed to read thing: boom");
  // A failed read leaves the new state out altogether. A null state would mean that the object is
  // gone, as in the test above, and the host would drop it.
  EXPECT_FALSE(resp.newState.has_value());
}

TEST_F(Lifecycle, HandlersOfAnUnconfiguredProviderFail) {
  // This server is built without a call to Configure. Planning still works on it, and its plan is
  // fed to the apply, where the failure is expected.
  GRPCProviderServer server(ExampleProvider(store_));
  Value config = host_.J(kConfig);
  auto plan = server.PlanResourceChange({.typeName = "example_thing",
                                         .priorState = DV(Value::Null(host_.type()), host_.type()),
                                         .proposedNewState = DV(ProposedNew(host_.block(), Value(), config), host_.type()),
                                         .config = DV(config, host_.type())});
  auto resp = server.ApplyResourceChange({.typeName = "example_thing",
                                          .priorState = DV(Value::Null(host_.type()), host_.type()),
                                          .plannedState = plan.plannedState,
                                          .config = DV(config, host_.type()),
                                          .plannedPrivate = plan.plannedPrivate});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: the provider is not configured");
  // Nothing was created, so the state after the failed create is null like the prior one.
  EXPECT_EQ(resp.newState->msgpack, std::string("\xc0", 1));
}

TEST_F(Lifecycle, ConcurrentCallsShareOneServer) {
  constexpr int kThreads = 8;
  std::vector<std::string> ids(kThreads);
  // Holds int and not bool because std::vector<bool> packs its elements into shared words, and
  // threads writing neighbouring elements would race. With int, each thread writes a slot of its
  // own.
  std::vector<int> noChange(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value since the loop goes on changing t while the threads run;
    // everything else is shared by reference and outlives the join below.
    threads.emplace_back([&, t] {
      Value config = host_.J(std::string(R"({"name":"n)") + std::to_string(t) + R"(","ports":[1,2,3],
        "rule":[{"protocol":"tcp","port":22}],"check":[{"path":"/h"}]})");
      auto created = host_.ApplyChange(Value::Null(host_.type()), config);
      Value read = host_.Read(created.state);
      noChange[t] = host_.PlanChange(read, config).planned == read;
      ids[t] = read.GetAttr("id").IsNull() ? "" : read.GetAttr("id").AsString();
    });
  }
  for (auto& th : threads) th.join();
  std::sort(ids.begin(), ids.end());
  // std::unique only finds equal neighbours, hence the sort before it. It returns the end when no
  // id was handed out twice.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(noChange[t]) << t;
  EXPECT_EQ(store_->objects.size(), static_cast<size_t>(kThreads));
}

TEST(LifecycleVariants, ImportWithoutImporterFails) {
  auto store = std::make_shared<Store>();
  Provider p = ExampleProvider(store);
  // Taking the importer off before the server is built leaves the rest of the resource as it was,
  // so the message can only come from the lack of an importer.
  p.resourcesMap["example_thing"].importer.reset();
  GRPCProviderServer server(std::move(p));
  auto resp = server.ImportResourceState({.typeName = "example_thing", .id = "x"});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: resource example_thing doesn't support import");
  EXPECT_TRUE(resp.importedResources.empty());
}

TEST(LifecycleVariants, UpdateWithoutUpdateHandlerFails) {
  auto store = std::make_shared<Store>();
  Provider p = ExampleProvider(store);
  p.resourcesMap["example_thing"].updateFunc = nullptr;
  GRPCProviderServer server(std::move(p));
  (void)server.Configure({.config = std::nullopt});
  // The driver has a provider of its own that still has its update handler. It only makes the
  // plan; the apply below goes to the server without one.
  HostDriver host(store);
  Value prior = host.J(R"({"id":"t1","name":"a","size":10,"priority":-1,"check":[],"rule":[]})");
  Value config = host.J(R"({"name":"a","description":"d"})");
  auto plan = host.PlanChange(prior, config);
  auto resp = server.ApplyResourceChange({.typeName = "example_thing",
                                          .priorState = DV(prior, host.type()),
                                          .plannedState = DV(plan.planned, host.type()),
                                          .config = DV(config, host.type()),
                                          .plannedPrivate = plan.plannedPrivate});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: doesn't support update");
  // The state handed back has the prior null and not the planned "d", so the next plan will show
  // the change again.
  EXPECT_EQ(Text(Decoded(resp.newState, host.type()).GetAttr("description")), "null");
}

TEST(LifecycleVariants, ConfigureErrorIsADiagnostic) {
  Provider p = ExampleProvider(std::make_shared<Store>());
  p.configureFunc = [](ResourceData const& d, std::string const& version) -> Result<std::shared_ptr<Meta const>> {
    // The handler puts the version it was given into its message, so the diagnostic also proves
    // that the host's version reaches it. The leading blank lines do not show in the summary.
    return Errorf("\n\nNo valid credentials found (token {}, host {}).", d.GetString("token"), version);
  };
  GRPCProviderServer server(std::move(p));
  Type t = Type::Object({{"token", Type::String()}});
  auto resp = server.Configure({.terraformVersion = "0.13.7", .config = DV(FromJSON(R"({"token":"x"})", t), t)});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: No valid credentials found (token x, host 0.13.7).");
  EXPECT_EQ(server.meta(), nullptr);
  // The version is recorded even though configuring failed, while the provider's meta stays null.
  EXPECT_EQ(server.terraformVersion(), "0.13.7");
}

// The host prints the summary after "Error: " and the detail below it: the
// summary is the error's first non-empty line.
TEST(LifecycleVariants, ErrorSummaryIsTheFirstNonEmptyLine) {
  struct Case {
    std::string message, summary, detail;
  };
  // Blank lines before the summary, between it and the detail, and at the end are dropped, and so
  // are carriage returns at the line break. A message of nothing but line breaks has no line to
  // choose and becomes the summary unchanged.
  std::vector<Case> const cases = {
      {"one line", "one line", ""},
      {"\n\nNo credentials.\nPlease see\nthe guide.\n", "No credentials.", "Please see\nthe guide."},
      {"first\r\n\r\nsecond", "first", "second"},
      {"\n\n", "\n\n", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    Provider p = ExampleProvider(std::make_shared<Store>());
    p.configureFunc = [&c](ResourceData const&, std::string const&) -> Result<std::shared_ptr<Meta const>> {
      return Error(c.message);
    };
    GRPCProviderServer server(std::move(p));
    Type t = Type::Object({{"token", Type::String()}});
    auto resp = server.Configure({.config = DV(FromJSON(R"({"token":"x"})", t), t)});
    // Stops this test when the count is wrong, because the next lines index the first diagnostic.
    ASSERT_EQ(resp.diagnostics.size(), 1u);
    EXPECT_EQ(resp.diagnostics[0].summary, c.summary);
    EXPECT_EQ(resp.diagnostics[0].detail, c.detail);
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
