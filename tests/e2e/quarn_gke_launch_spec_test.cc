// `tarvenix_quarn_gke_launch_spec` and `tarvenix_quarn_gke_launch_spec_import`
// end to end: the provider binary driven as Terraform drives it, against the
// fake API's stateful "/quarn/gcp/k8s/launchSpec" collection and its import
// of node pools.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Runs two resource types through plan, apply, refresh, import and delete, and checks both what
// the fake recorded as requests and what came back as state, diagnostics and log. A test starts
// from a JSON configuration, usually variant-built with `with`, and hands it to helpers of the
// `ResourceTest` fixture. Many end by planning the same configuration again, so a value that the
// read maps back differently shows up as a change. Replies that must differ from the fake's normal
// behaviour are scripted before the call that meets them. The second fixture seeds node pools
// first, because its resource fetches a proposal from the import path and posts that proposal to
// the collection.
constexpr char kBase[] = "/quarn/gcp/k8s/launchSpec";
constexpr char kImportPath[] = "/quarn/gcp/k8s/launchSpec/import";

// Has no `autoscale_headrooms`, yet requests built from it still carry an empty `autoScale`
// object, which the expected bodies below have to include.
constexpr char kConfig[] = R"({"quarn_id": "qgc-1", "source_image": "img-1",
  "metadata": [{"key": "startup", "value": "echo hi"}]})";

// Extends `kConfig` without altering its members, so going from one to the other is purely an
// addition of labels, taints and headrooms. Its headroom sets all four numbers.
constexpr char kFull[] = R"({"quarn_id": "qgc-1", "source_image": "img-1",
  "metadata": [{"key": "startup", "value": "echo hi"}],
  "labels": [{"key": "team", "value": "core"}],
  "taints": [{"key": "dedicated", "value": "gpu", "effect": "NoSchedule"}],
  "autoscale_headrooms": [{"cpu_per_unit": 1000, "gpu_per_unit": 1, "memory_per_unit": 2000, "num_of_units": 2}]})";

// The configuration with members replaced or (null) removed.
std::string with(std::string_view config, json const& members) {
  // Works on a parsed copy, so the shared constants stay as they are. Text that is not valid JSON
  // makes `parse` throw, which fails the test.
  json out = json::parse(config);
  for (auto const& [key, value] : members.items()) {
    // Null is the signal for removal, so this helper cannot produce a member whose value is null.
    // An empty string is not null: `{"quarn_id", ""}` keeps the key with empty text, while
    // `{"labels", nullptr}` drops `labels`.
    if (value.is_null()) {
      out.erase(key);
    } else {
      // Replaces the whole top-level value without merging. A new `taints` array therefore has to
      // list every taint that the configuration should have.
      out[key] = value;
    }
  }
  return out.dump();
}

class QuarnGKELaunchSpecE2E : public ResourceTest {
 protected:
  QuarnGKELaunchSpecE2E() : ResourceTest("tarvenix_quarn_gke_launch_spec") {}
};

TEST_F(QuarnGKELaunchSpecE2E, CreateSendsTheRecordAndTheNextPlanProposesNoChange) {
  std::string const id = IdOf(create(kConfig));
  ASSERT_THAT(id, StartsWith("qgls-"));
  // Parsed JSON is compared, so key order does not matter, but an extra or missing member fails.
  // `ElementsAre` with one entry also proves that a single POST was sent.
  EXPECT_THAT(requestBodies("POST", kBase), ElementsAre(json::parse(R"({"launchSpec": {"autoScale": {},
      "metadata": [{"key": "startup", "value": "echo hi"}], "quarnId": "qgc-1", "sourceImage": "img-1"}})")));
  // The order matters: the create is followed by a read of the id it was just given, and nothing
  // else is sent.
  EXPECT_THAT(requestLines(), ElementsAre("POST " + std::string(kBase), "GET " + std::string(kBase) + "/" + id));
  EXPECT_TRUE(logged("===> launchSpec GKE read successfully: " + id + " <==="));
  EXPECT_THAT(log(), HasSubstr("===> LaunchSpec GKE create configuration: {\n"));
  EXPECT_TRUE(expectNoChanges(kConfig));
}

TEST_F(QuarnGKELaunchSpecE2E, HeadroomWithOnlyItsUnitsSendsFourNumbers) {
  std::string const config = with(kConfig, {{"autoscale_headrooms", json::parse(R"([{"num_of_units": 3}])")}});
  create(config);
  auto bodies = requestBodies("POST", kBase);
  // Stops the test before `bodies[0]` is reached, since indexing an empty vector is undefined
  // behaviour.
  ASSERT_EQ(bodies.size(), 1u);
  // The three numbers missing from the configuration go out as 0 instead of being left out. With
  // only `num_of_units` set to 3, the request holds 0, 0, 0 and 3, and planning again must not
  // take those zeros for a change.
  EXPECT_EQ(bodies[0]["launchSpec"]["autoScale"],
            json::parse(R"({"headrooms": [{"cpuPerUnit": 0, "gpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 3}]})"));
  EXPECT_TRUE(expectNoChanges(config));
}

TEST_F(QuarnGKELaunchSpecE2E, TaintsDifferingOnlyInTheirEffectAreTwo) {
  // Key and value are equal in both entries, so an identity built from those two alone would merge
  // them and lose one effect.
  std::string const config = with(kConfig, {{"taints", json::parse(R"([
      {"key": "dedicated", "value": "gpu", "effect": "NoSchedule"},
      {"key": "dedicated", "value": "gpu", "effect": "NoExecute"}])")}});
  create(config);
  auto bodies = requestBodies("POST", kBase);
  ASSERT_EQ(bodies.size(), 1u);
  // The order of the two taints in the request is left open; only their presence and number are
  // checked.
  EXPECT_THAT(bodies[0]["launchSpec"]["taints"],
              UnorderedElementsAre(json::parse(R"({"key": "dedicated", "value": "gpu", "effect": "NoSchedule"})"),
                                   json::parse(R"({"key": "dedicated", "value": "gpu", "effect": "NoExecute"})")));
  EXPECT_TRUE(expectNoChanges(config));
}

TEST_F(QuarnGKELaunchSpecE2E, UpdateSendsTheChangedMembersAndNullForRemovals) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Each configuration is built from the one before it, so every step differs in one member and
  // its expected body shows that member alone, next to `autoScale`.
  std::string const image = with(kFull, {{"source_image", "img-2"}});
  std::string const noLabels = with(image, {{"labels", nullptr}});
  std::string const noHeadrooms = with(noLabels, {{"autoscale_headrooms", nullptr}});
  // `autoScale` is present in all three bodies. It is empty while the headrooms stay as they were,
  // and holds `"headrooms": null` once they are removed. Labels taken out of the configuration are
  // likewise sent as null, which tells the service to clear them, whereas an omitted key means no
  // change.
  applyUpdates(id, {
                       {"SourceImage", image, json::parse(R"({"autoScale": {}, "sourceImage": "img-2"})")},
                       {"LabelsRemoved", noLabels, json::parse(R"({"autoScale": {}, "labels": null})")},
                       {"HeadroomsRemoved", noHeadrooms, json::parse(R"({"autoScale": {"headrooms": null}})")},
                   });
}

// An empty cluster id or image leaves its key out of the request.
TEST_F(QuarnGKELaunchSpecE2E, EmptyRequiredTextsAreLeftOut) {
  create(with(kConfig, {{"quarn_id", ""}, {"source_image", ""}}));
  auto bodies = requestBodies("POST", kBase);
  ASSERT_EQ(bodies.size(), 1u);
  // `contains` tells a key that is absent from one sent as null or as empty text; comparing values
  // would blur that difference.
  EXPECT_FALSE(bodies[0]["launchSpec"].contains("quarnId"));
  EXPECT_FALSE(bodies[0]["launchSpec"].contains("sourceImage"));
}

// A refused create reports every entry of the error list, the refused
// instance profile among them, and is not sent again.
TEST_F(QuarnGKELaunchSpecE2E, RefusedCreateNamesEveryEntry) {
  fake().Api().Script("POST", kBase, 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile (x)"},
                                             {"QUOTA", "second entry"}}));
  auto created = apply(kConfig);
  std::string const error = FirstErrorWithDetail(created.diagnostics);
  EXPECT_THAT(error, StartsWith("[ERROR] failed to create launchSpec: POST "));
  EXPECT_THAT(error, HasSubstr("Invalid IAM Instance Profile (x)"));
  EXPECT_THAT(error, HasSubstr("second entry"));
  EXPECT_EQ(fake().Api().RequestsTo("POST", kBase).size(), 1u);
  EXPECT_EQ(instance(), nullptr);
}

TEST_F(QuarnGKELaunchSpecE2E, CreateAnsweredWithoutARecordKeepsNoIdAndReadsNothing) {
  // The reply is a success with an empty list, so the failure comes from the missing record and
  // not from an error status.
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array()));
  auto created = apply(kConfig);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create launchSpec: "));
  EXPECT_EQ(instance(), nullptr);
  // With no id to ask for, the read that normally follows a create must not happen.
  EXPECT_THAT(requestLines(), ElementsAre("POST " + std::string(kBase)));
}

// The create's own read finds nothing: the id stays, tainted, and the next
// apply replaces the launch spec; an update whose read fails keeps what it
// sent.
TEST_F(QuarnGKELaunchSpecE2E, CreateWhoseReadFindsNothingKeepsTheId) {
  // The count is passed as a lambda so that it is taken whenever the helper asks, not once before
  // the create has run.
  expectCreateKeptWhenItsReadFindsNothing("tarvenix_quarn_gke_launch_spec", kConfig, std::string(kBase) + "/{id}",
                                          Reply::Ok(json::array()),
                                          "created tarvenix_quarn_gke_launch_spec {id}, but the service did not "
                                          "report it back: the service answered without the launch spec",
                                          [&] { return store().All().size(); });
}

TEST_F(QuarnGKELaunchSpecE2E, UpdateWhoseReadFailsKeepsWhatWasSent) {
  // The update adds labels, taints and headrooms, so the state that was sent can be told apart
  // from the state before it.
  expectUpdateKeptWhenItsReadFails("tarvenix_quarn_gke_launch_spec", kConfig, kFull, std::string(kBase) + "/{id}");
}

TEST_F(QuarnGKELaunchSpecE2E, ImportByIdThenNoChanges) {
  std::string const id = IdOf(create(kFull));
  // Only Terraform's side forgets the launch spec; the fake still holds it, so the import has to
  // rebuild the state from the service. `kFull` makes that cover the nested lists too.
  workspace().RemoveState("tarvenix_quarn_gke_launch_spec", kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_TRUE(expectNoChanges(kFull));
}

TEST_F(QuarnGKELaunchSpecE2E, RefreshDropsOnlyALaunchSpecTheServiceDoesNotHold) {
  create(kConfig);
  // The last value of each case says whether the resource is dropped. The first case puts the
  // not-found code second, so the whole error list has to be searched. The last uses a code that
  // differs only by `ECS_` in the middle, so codes must match in full; there the refresh fails and
  // the resource stays.
  expectRefreshes(
      "failed to read GKE launchSpec: GET ",
      {
          {"NotFoundAmongOthers",
           Reply::ApiErrors(400, {{"WARN", "x"}, {"CANT_GET_QUARN_LAUNCH_SPEC", "no such launch spec"}}), true},
          {"NoItems", Reply::Ok(json::array()), true},
          {"OtherCode", Reply::ApiErrors(400, {{"CANT_GET_QUARN_ECS_LAUNCH_SPEC", "wrong family"}}), false},
      });
}

TEST_F(QuarnGKELaunchSpecE2E, DeleteAndARefusedDelete) {
  std::string const id = IdOf(create(kConfig));
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete launchSpecId: DELETE ");
  ASSERT_TRUE(logged("===> launchSpec GKE deleted successfully: " + id + " <==="));
  // Expects the logged request to be indented by two spaces and to hold the id as its only member.
  EXPECT_THAT(log(), HasSubstr("===> launchSpec GKE delete configuration: {\n  \"launchSpecId\": \"" + id + "\"\n}"));
}

// ---- the import of a node pool ------------------------------------------------------

constexpr char kPool[] = R"({"quarn_id": "qgc-1", "node_pool_name": "pool-a"})";

// What the service proposes for pool-a.
constexpr char kProposal[] = R"({"quarnId": "qgc-1", "sourceImage": "img-pool",
  "metadata": [{"key": "startup", "value": "echo pool"}], "labels": [{"key": "pool", "value": "a"}],
  "autoScale": {"headrooms": [{"cpuPerUnit": 500, "numOfUnits": 1}]}})";

// Seeds two node pools for every test. The proposal for `pool-b` has its own image and no other
// settings, so a launch spec made from it cannot be mistaken for one made from `pool-a`.
class QuarnGKELaunchSpecImportE2E : public ResourceTest {
 protected:
  QuarnGKELaunchSpecImportE2E() : ResourceTest("tarvenix_quarn_gke_launch_spec_import") {}
  void SetUp() override {
    // This override hides the base version, which would not run without the explicit call.
    ResourceTest::SetUp();
    gke().AddNodePool("qgc-1", "pool-a", json::parse(kProposal));
    gke().AddNodePool("qgc-1", "pool-b", json::parse(R"({"quarnId": "qgc-1", "sourceImage": "img-b"})"));
  }
};

TEST_F(QuarnGKELaunchSpecImportE2E, CreatesTheProposalVerbatimAndTheNextPlanProposesNoChange) {
  std::string const id = IdOf(create(kPool));
  ASSERT_THAT(id, StartsWith("qgls-"));
  auto imports = fake().Api().RequestsTo("POST", kImportPath);
  ASSERT_EQ(imports.size(), 1u);
  // The node pool is named in the query alone; the body is just an empty JSON object and a
  // newline.
  EXPECT_EQ(imports[0].Query("quarnId"), "qgc-1");
  EXPECT_EQ(imports[0].Query("nodePoolName"), "pool-a");
  EXPECT_EQ(imports[0].body, "{}\n");
  // The proposal's headroom keeps its two numbers. Nothing is filled up with zeros here, unlike a
  // headroom written in the other resource's configuration.
  EXPECT_THAT(requestBodies("POST", kBase), ElementsAre(json{{"launchSpec", json::parse(kProposal)}}));
  // The import has to come first, because its answer is the body of the create.
  EXPECT_THAT(requestLines(), ElementsAre("POST " + std::string(kImportPath), "POST " + std::string(kBase),
                                          "GET " + std::string(kBase) + "/" + id));
  // Both fields take their turn in the walks, with nothing to do.
  for (std::string const line : {"onCreate() -> Quarn_GKE_Launch_Spec_Import -> quarn_id",
                                 "onCreate() -> Quarn_GKE_Launch_Spec_Import -> node_pool_name",
                                 "onRead() -> Quarn_GKE_Launch_Spec_Import -> node_pool_name"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_TRUE(expectNoChanges(kPool));
}

TEST_F(QuarnGKELaunchSpecImportE2E, UnknownNodePoolCreatesNothing) {
  // `pool-z` is not among the seeded pools, so the fake itself refuses the import.
  auto created = apply(with(kPool, {{"node_pool_name", "pool-z"}}));
  std::string const error = FirstError(created.diagnostics);
  EXPECT_THAT(error, HasSubstr("GROUP_DOESNT_EXIST: no node pool pool-z in qgc-1"));
  // An unknown group is reported with its own code and without the general prefix, which the
  // second half of this test expects for a different code.
  EXPECT_THAT(error, ::testing::Not(HasSubstr("import failed")));
  EXPECT_THAT(fake().Api().RequestsTo("POST", kBase), IsEmpty());
  EXPECT_EQ(instance(), nullptr);

  // `pool-a` does exist, so the scripted error alone makes this import fail. The first apply left
  // no instance, which makes this one a create again.
  fake().Api().Script("POST", kImportPath, 1, Reply::ApiErrors(400, {{"GKE_UNREACHABLE", "try later"}}));
  auto wrapped = apply(kPool);
  EXPECT_THAT(FirstError(wrapped.diagnostics), StartsWith("quarn GKE: import failed to read group: POST "));
}

TEST_F(QuarnGKELaunchSpecImportE2E, NodePoolChangeReplacesTheLaunchSpec) {
  std::string const id = IdOf(create(kPool));
  ASSERT_FALSE(id.empty());
  // Forgets the first create's requests; otherwise its POST would appear in the bodies checked
  // below.
  fake().Api().ClearRequests();
  std::string const other = with(kPool, {{"node_pool_name", "pool-b"}});
  auto replaced = apply(other);
  ASSERT_THAT(replaced.diagnostics, IsEmpty()) << replaced.Text() << log();
  EXPECT_EQ(replaced.change.action, host::Action::kDeleteThenCreate);
  EXPECT_EQ(fake().Api().RequestsTo("DELETE", std::string(kBase) + "/" + id).size(), 1u);
  EXPECT_THAT(requestBodies("POST", kBase),
              ElementsAre(json::parse(R"({"launchSpec": {"quarnId": "qgc-1", "sourceImage": "img-b"}})")));
  EXPECT_NE(IdOf(stored()), id);
  EXPECT_TRUE(expectNoChanges(other));
}

TEST_F(QuarnGKELaunchSpecImportE2E, ImportByIdAndNodePoolPlansNothing) {
  std::string const id = IdOf(create(kPool));
  workspace().RemoveState("tarvenix_quarn_gke_launch_spec_import", kName);
  // The part after the colon supplies the node pool name, so the state matches `kPool` in full.
  auto imported = importId(id + ":pool-a");
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_EQ(IdOf(stored()), id);
  EXPECT_TRUE(expectNoChanges(kPool));
}

TEST_F(QuarnGKELaunchSpecImportE2E, ImportByIdAloneFillsTheClusterAndPlansAReplacement) {
  std::string const id = IdOf(create(kPool));
  workspace().RemoveState("tarvenix_quarn_gke_launch_spec_import", kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_EQ(stored().GetAttr("quarn_id").AsString(), "qgc-1");
  auto planned = plan(kPool);
  ASSERT_THAT(planned.diagnostics, IsEmpty()) << planned.Text();
  // The id alone yields the cluster but no node pool name. The configuration's `pool-a` is then a
  // difference, and a changed node pool name means replacement.
  EXPECT_EQ(planned.change.action, host::Action::kDeleteThenCreate);
}

TEST_F(QuarnGKELaunchSpecImportE2E, ImportIdWithoutALaunchSpecIsRefused) {
  auto imported = importId(":pool-a");
  EXPECT_THAT(FirstError(imported.diagnostics), HasSubstr("names no launch spec"));
  // The id is empty before the colon, and the refusal comes before any request is sent.
  EXPECT_THAT(fake().Api().Requests(), IsEmpty());
}

// Nothing to update here: every argument replaces the launch spec.
TEST_F(QuarnGKELaunchSpecImportE2E, CreateWhoseReadFindsNothingKeepsTheId) {
  expectCreateKeptWhenItsReadFindsNothing("tarvenix_quarn_gke_launch_spec_import", kPool,
                                          std::string(kBase) + "/{id}", Reply::Ok(json::array()),
                                          "created tarvenix_quarn_gke_launch_spec_import {id}, but the service did "
                                          "not report it back: the service answered without the launch spec",
                                          [&] { return store().All().size(); });
}

TEST_F(QuarnGKELaunchSpecImportE2E, RefreshAndDelete) {
  std::string const id = IdOf(create(kPool));
  // `GROUP_DOESNT_EXIST` means a missing node pool during the import step, but on a read of the
  // launch spec it does not count as not found, so the resource is kept.
  expectRefreshes("failed to read GKE launchSpec: GET ",
                  {{"NotFound", Reply::ApiErrors(400, {{"CANT_GET_QUARN_LAUNCH_SPEC", "gone"}}), true},
                   {"OtherCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "wrong code"}}), false}});
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete launchSpecId: DELETE ");
}

TEST_F(QuarnGKELaunchSpecImportE2E, CreateAnsweredWithoutARecordKeepsNoId) {
  // Scripted for the collection and not for the import path: the proposal is fetched normally and
  // the failure arises in the second request.
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array()));
  auto created = apply(kPool);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create launchSpec: "));
  EXPECT_EQ(instance(), nullptr);
}

}  // namespace
}  // namespace tarvenix::e2e
