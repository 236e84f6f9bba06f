// `tarvenix_quarn_gke_import` end to end: the provider binary driven as
// Terraform drives it, against the fake API's GKE import and its stateful
// "/quarn/gcp/k8s/cluster" collection.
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
using ::testing::Not;
using ::testing::StartsWith;

// Drives the GKE import resource, whose create takes two requests: the import returns a proposed
// cluster record, and the configured values are laid over it before the create is posted. SetUp
// gives the fake API the proposal for the cluster that the configurations name, so a test needs to
// script only the answers that differ. The tests then follow the merged record through create,
// update, refresh, import and delete. Several of them look at failures between the steps, where it
// matters whether a cluster already exists and whether its id is kept in the state.
constexpr char kType[] = "tarvenix_quarn_gke_import";
constexpr char kBase[] = "/quarn/gcp/k8s/cluster";
// This path lies below kBase, but requests are looked up by the exact path, so counts of POSTs to
// kBase do not include the import.
constexpr char kImport[] = "/quarn/gcp/k8s/cluster/gke/import";

// These two keys pick the cluster to import, and they must match what SetUp registers.
constexpr char kMinimal[] = R"({"cluster_name": "gke-1", "location": "us-central1"})";

// What the service proposes for gke-1: no instance types.
constexpr char kProposal[] = R"({"name": "gke-1", "controllerClusterId": "ctl-1", "gke": {"clusterName": "gke-1", "masterLocation": "us-central1"},
  "capacity": {"minimum": 0, "maximum": 5, "target": 1},
  "autoScaler": {"isEnabled": true, "isAutoConfig": false, "cooldown": 180},
  "compute": {"availabilityZones": ["us-central1-a"],
              "launchSpecification": {"sourceImage": "img-1", "rootVolumeSizeInGb": 100}}})";

// Every attribute.
constexpr char kFull[] = R"({"cluster_name": "gke-1", "location": "us-central1", "whitelist": ["n1-standard-1"],
  "backend_services": [{"service_name": "web", "location_type": "global", "scheme": "EXTERNAL",
                        "named_ports": [{"name": "http", "ports": ["80", "8080"]}]}],
  "max_size": 7, "min_size": 1, "desired_capacity": 2,
  "autoscaler": [{"is_enabled": true, "is_auto_config": false, "cooldown": 300, "auto_headroom_percentage": 10,
                  "headroom": [{"cpu_per_unit": 1000, "memory_per_unit": 2000, "gpu_per_unit": 0, "num_of_units": 2}],
                  "down": [{"evaluation_periods": 3, "max_scale_down_percentage": 12.5}],
                  "resource_limits": [{"max_vcpu": 64, "max_memory_gib": 256}]}],
  "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *",
                                 "batch_size_percentage": 0}],
                      "shutdown_hours": [{"is_enabled": true, "time_windows": ["Sat:20:00-Sun:04:00"]}]}]})";

// Each test starts with a service that can propose gke-1, so a plain apply of either configuration
// gets past the import.
class QuarnGKEImportE2E : public ResourceTest {
 protected:
  QuarnGKEImportE2E() : ResourceTest(kType) { }
  void SetUp() override {
    ResourceTest::SetUp();
    // The location and name are the lookup key. A configuration with another pair would not find
    // this proposal.
    gke().AddCluster("us-central1", "gke-1", json::parse(kProposal));
  }

  // The configuration with members replaced.
  static std::string with(std::string_view config, json const& members) {
    json out = json::parse(config);
    // Replaces whole top-level members and does not merge below them: passing an autoscaler, for
    // example, would drop all its old fields. Members that are not named stay as they are.
    out.update(members);
    return out.dump();
  }
};

// With only the two keys configured, the proposal passes through to the create almost as it came.
TEST_F(QuarnGKEImportE2E, MinimalCreateSendsTheProposalAndTheNextPlanProposesNoChange) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_THAT(id, StartsWith("qgc-"));
  // The import has to come first, as the create's body is built from its answer; the last GET
  // fills the state.
  EXPECT_THAT(requestLines(), ElementsAre("POST " + std::string(kImport), "POST " + std::string(kBase),
                                          "GET " + std::string(kBase) + "/" + id));
  auto imports = fake().Api().RequestsTo("POST", kImport);
  ASSERT_EQ(imports.size(), 1u);
  // The import's arguments travel in the query, and its body is just an empty object with a line
  // end.
  EXPECT_EQ(imports[0].Query("location"), "us-central1");
  EXPECT_EQ(imports[0].Query("clusterName"), "gke-1");
  EXPECT_EQ(imports[0].body, "{}\n");
  json want = json::parse(kProposal);
  // The proposal has no instance types, yet the create sends an empty object for them. This is the
  // one difference between what was proposed and what is posted.
  want["compute"]["instanceTypes"] = json::object();
  EXPECT_THAT(requestBodies("POST", kBase), ElementsAre(json{{"cluster", want}}));
  // The controller id is not configured; it starts as controllerClusterId in the proposal and ends
  // up in the state.
  EXPECT_EQ(stored().GetAttr("cluster_controller_id").AsString(), "ctl-1");
  EXPECT_TRUE(logged("===> GKE imported cluster created successfully: " + id + " <==="));
  EXPECT_THAT(log(), HasSubstr("===> Cluster GKE import configuration: {\n"));
  // The import's keys take their turn in the create walk like every field.
  EXPECT_TRUE(logged("onCreate() -> Quarn_GKE_Import -> location"));
  EXPECT_TRUE(logged("onCreate() -> Quarn_GKE_Import -> cluster_name"));
  EXPECT_TRUE(expectNoChanges(kMinimal));
}

// Shows which side wins in the merge: a configured value replaces the proposed one, and what is
// not configured is kept.
TEST_F(QuarnGKEImportE2E, FullCreateReplacesTheProposalsPartsAndTheNextPlanProposesNoChange) {
  create(kFull);
  auto bodies = requestBodies("POST", kBase);
  ASSERT_EQ(bodies.size(), 1u);
  // The capacity goes from 0, 5 and 1 to the configured 1, 7 and 2, and the cooldown from 180 to
  // 300, while the zone, the image and the volume size come from the proposal. The ports turn from
  // strings into numbers, "80" to 80, and named_ports becomes a single object. The zeros for
  // gpuPerUnit and batchSizePercentage are sent, not dropped.
  EXPECT_EQ(bodies[0]["cluster"], json::parse(R"({"name": "gke-1", "controllerClusterId": "ctl-1",
      "gke": {"clusterName": "gke-1", "masterLocation": "us-central1"},
      "capacity": {"minimum": 1, "maximum": 7, "target": 2},
      "autoScaler": {"isEnabled": true, "isAutoConfig": false, "cooldown": 300, "autoHeadroomPercentage": 10,
                     "headroom": {"cpuPerUnit": 1000, "memoryPerUnit": 2000, "gpuPerUnit": 0, "numOfUnits": 2},
                     "down": {"evaluationPeriods": 3, "maxScaleDownPercentage": 12.5},
                     "resourceLimits": {"maxVCpu": 64, "maxMemoryGib": 256}},
      "scheduling": {"tasks": [{"isEnabled": true, "taskType": "clusterRoll", "cronExpression": "0 1 * * *",
                                "batchSizePercentage": 0}],
                     "shutdownHours": {"isEnabled": true, "timeWindows": ["Sat:20:00-Sun:04:00"]}},
      "compute": {"availabilityZones": ["us-central1-a"], "instanceTypes": {"whitelist": ["n1-standard-1"]},
                  "backendServices": [{"backendServiceName": "web", "locationType": "global", "scheme": "EXTERNAL",
                                       "namedPorts": {"name": "http", "ports": [80, 8080]}}],
                  "launchSpecification": {"sourceImage": "img-1", "rootVolumeSizeInGb": 100}}})"));
  EXPECT_TRUE(expectNoChanges(kFull));
}

// An update starts from the previous state and not from the proposal, so no proposed value shows
// up in its bodies.
TEST_F(QuarnGKEImportE2E, UpdatesSendOnlyWhatChanged) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Keeps the max_size of the first step. Going back to 7 would put a capacity change into the
  // body that is meant to show the removal alone.
  json withoutServices = json::parse(with(kFull, {{"max_size", 8}}));
  withoutServices.erase("backend_services");
  // The steps build on each other. Removed backend services are sent as null, whereas min_size
  // going from 1 to 0 is sent as 0. Groups without a change remain as empty objects, and
  // scheduling does not appear at all.
  applyUpdates(id, {
                       {"MaxSizeAlone", with(kFull, {{"max_size", 8}}),
                        json::parse(R"({"autoScaler": {}, "capacity": {"maximum": 8},
                                        "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
                       {"BackendServicesRemoved", withoutServices.dump(),
                        json::parse(R"({"autoScaler": {}, "capacity": {},
                                        "compute": {"backendServices": null, "instanceTypes": {},
                                                    "launchSpecification": {}}})")},
                       {"SizeTo0", with(withoutServices.dump(), {{"min_size", 0}}),
                        json::parse(R"({"autoScaler": {}, "capacity": {"minimum": 0},
                                        "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
                   });
}

// Taking these two out of the configuration is no change, unlike backend_services, whose removal
// sends null. The cluster therefore keeps its whitelist and tasks.
TEST_F(QuarnGKEImportE2E, RemovingAConfiguredWhitelistOrTaskPlansNothing) {
  create(kFull);
  json removed = json::parse(kFull);
  removed.erase("whitelist");
  removed.erase("scheduled_task");
  EXPECT_TRUE(expectNoChanges(removed.dump()));
}

// The location and the cluster name are used by the import at creation, so a later change is
// refused instead of being sent or leading to a replacement.
TEST_F(QuarnGKEImportE2E, ImportKeysCannotChange) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  fake().Api().ClearRequests();
  auto moved = apply(with(kMinimal, {{"location", "europe-west1"}}));
  EXPECT_EQ(FirstError(moved.diagnostics), "field [location] is immutable, cannot be changed post creation");
  // Looks for a PUT only, because the refresh may still read the cluster.
  EXPECT_THAT(fake().Api().RequestsTo("PUT", std::string(kBase) + "/" + id), IsEmpty());
}

TEST_F(QuarnGKEImportE2E, PortThatIsNoNumberFailsBeforeAnyRequest) {
  // The schema takes ports as strings, so a word passes as a value and is caught only when it is
  // turned into a number.
  auto created = apply(with(kMinimal, json::parse(R"({"backend_services": [{"service_name": "web",
      "location_type": "global", "named_ports": [{"name": "http", "ports": ["eighty"]}]}]})")));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("to be a whole number in plain decimal"));
  // The message quotes the offending value, which tells the user which port to correct.
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("got \"eighty\""));
  // No cluster may be created from a port list that could not be converted.
  EXPECT_THAT(fake().Api().RequestsTo("POST", kBase), IsEmpty());
  EXPECT_EQ(instance(), nullptr);
}

// A failed import ends the create early, and the wording of the error depends on whether the
// service knows the cluster.
TEST_F(QuarnGKEImportE2E, ImportErrors) {
  // The expected text is used in two ways: as the start of the error for OtherCode and as a part
  // of it for the other case.
  struct Case {
    std::string name;
    Reply reply;
    std::string error;
  };
  std::vector<Case> const cases = {
      {"UnknownClusterAmongOthers",
       Reply::ApiErrors(400, {{"WARN", "first"}, {"CLUSTER_DOESNT_EXIST", "no such GKE cluster"}}),
       "CLUSTER_DOESNT_EXIST: no such GKE cluster"},
      {"OtherCode", Reply::ApiErrors(400, {{"GKE_UNREACHABLE", "try later"}}),
       "quarn GKE: import failed to read group: POST "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    fake().Api().Script("POST", kImport, 1, c.reply);
    auto created = apply(kMinimal);
    std::string const error = FirstError(created.diagnostics);
    // The case is chosen by its name, so renaming it in the table means renaming it here too.
    if (c.name == "OtherCode") {
      EXPECT_THAT(error, StartsWith(c.error));
      EXPECT_THAT(error, HasSubstr("GKE_UNREACHABLE: try later"));
    } else {
      EXPECT_THAT(error, HasSubstr(c.error));
      // For an unknown cluster the matching entry is picked out of the list: the unrelated first
      // one is left out, and the general import prefix is not added.
      EXPECT_THAT(error, Not(HasSubstr("first")));
      EXPECT_THAT(error, Not(HasSubstr("import failed")));
    }
    // Without a proposal there is nothing to post, so the create must not be reached.
    EXPECT_THAT(fake().Api().RequestsTo("POST", kBase), IsEmpty());
    EXPECT_EQ(instance(), nullptr);
  }
}

// Whatever the error, the create is sent once and its error names every
// entry of the list.
TEST_F(QuarnGKEImportE2E, CreateIsSentOnceWhateverItsError) {
  // The two texts are handled alike: neither the profile message nor a plain request to try again
  // leads to a second attempt.
  for (auto const& message : {std::string("Invalid IAM Instance Profile (x)"), std::string("try again")}) {
    SCOPED_TRACE(message);
    // Both rounds share one fake API. Without this the second round would count two POSTs.
    fake().Api().ClearRequests();
    fake().Api().Script("POST", kBase, 1,
                        Reply::ApiErrors(400, {{"InvalidParameterValue", message}, {"QUOTA", "second entry"}}));
    auto created = apply(kMinimal);
    std::string const error = FirstErrorWithDetail(created.diagnostics);
    EXPECT_THAT(error, StartsWith("[ERROR] failed to create GKE imported cluster: POST "));
    EXPECT_THAT(error, HasSubstr(message));
    // Here the later entry of the list has to appear as well, unlike in the import error, which
    // names only the entry that matched.
    EXPECT_THAT(error, HasSubstr("second entry"));
    EXPECT_EQ(fake().Api().RequestsTo("POST", kBase).size(), 1u);
    EXPECT_EQ(instance(), nullptr);
  }
}

// The import succeeds and the create gets an empty list. No id means no read and no state.
TEST_F(QuarnGKEImportE2E, CreateAnsweredWithoutARecordKeepsNoIdAndReadsNothing) {
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array()));
  auto created = apply(kMinimal);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create GKE imported cluster: "));
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(requestLines(), ElementsAre("POST " + std::string(kImport), "POST " + std::string(kBase)));
}

// The cluster exists once the service answered with its id: a creation time
// that fails the check fails the create, but the id stays (tainted), and the
// next apply replaces that cluster rather than making a second one beside it.
TEST_F(QuarnGKEImportE2E, CreateAnsweredWithABadTimeKeepsTheIdAndTheNextApplyReplacesIt) {
  // The scripted answer below only claims a cluster, so the record with the same id is put into
  // the store by hand. The later replacement then has something to delete.
  store().Insert({{"id", "qgc-badtime1"}});
  // The id is usable and only the time is not, so the failure comes after the cluster is known to
  // exist.
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array({{{"id", "qgc-badtime1"}, {"createdAt", "yesterday"}}})));
  auto created = apply(kMinimal);
  std::string const error = FirstError(created.diagnostics);
  EXPECT_THAT(error, StartsWith("[ERROR] failed to create GKE imported cluster: "));
  EXPECT_THAT(error, HasSubstr("parsing time \"yesterday\" as RFC 3339"));
  // Stops before the pointer is used in the next lines if no instance was kept.
  ASSERT_NE(instance(), nullptr) << created.Text();
  EXPECT_TRUE(instance()->tainted);
  EXPECT_EQ(IdOf(stored()), "qgc-badtime1");

  // The configuration is unchanged; it is the taint that makes this apply do anything. No answer
  // is scripted for it, so the fake creates the new cluster itself.
  auto replaced = apply(kMinimal);
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text() << log();
  EXPECT_EQ(replaced.change.action, host::Action::kDeleteThenCreate);
  EXPECT_EQ(fake().Api().RequestsTo("DELETE", std::string(kBase) + "/qgc-badtime1").size(), 1u);
  // One record was put in and one was created, so a count of 1 means the old cluster really went.
  EXPECT_EQ(store().All().size(), 1u) << "only the replacement is left";
}

// The create's own read finds nothing: the id stays, tainted, and the next
// apply replaces the cluster; an update whose read fails keeps what it sent.
TEST_F(QuarnGKEImportE2E, CreateWhoseReadFindsNothingKeepsTheId) {
  // The {id} in the path and in the message stands for the id that is known only once the create
  // has run. The last argument lets the helper count the clusters that the service holds.
  expectCreateKeptWhenItsReadFindsNothing(kType, kMinimal, std::string(kBase) + "/{id}", Reply::Ok(json::array()),
                                          "created tarvenix_quarn_gke_import {id}, but the service did not report it "
                                          "back: the service answered without the cluster",
                                          [&] { return store().All().size(); });
}

TEST_F(QuarnGKEImportE2E, UpdateWhoseReadFailsKeepsWhatWasSent) {
  // The two configurations differ only in max_size, 7 and then 8, so that is the value which has
  // to survive the failed read.
  expectUpdateKeptWhenItsReadFails(kType, kFull, with(kFull, {{"max_size", 8}}), std::string(kBase) + "/{id}");
}

TEST_F(QuarnGKEImportE2E, ImportByIdThenNoChanges) {
  json config = json::parse(kFull);
  config.erase("backend_services");  // never read back
  std::string const id = IdOf(create(config.dump()));
  // Only the state is dropped; the cluster stays in the service for the import to find by its id.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_TRUE(expectNoChanges(config.dump()));
}

TEST_F(QuarnGKEImportE2E, RefreshDropsOnlyAClusterTheServiceDoesNotHold) {
  create(kMinimal);
  // The mirror image of the ECS resource: CLUSTER_DOESNT_EXIST means gone here, even as the second
  // entry, while CANT_GET_QUARN_CLUSTER is an error that keeps the cluster in the state. An empty
  // list counts as gone for both.
  expectRefreshes("failed to read GKE cluster: GET ",
                  {
                      {"NotFoundAmongOthers",
                       Reply::ApiErrors(400, {{"WARN", "x"}, {"CLUSTER_DOESNT_EXIST", "no such cluster"}}), true},
                      {"NoItems", Reply::Ok(json::array()), true},
                      {"OtherCode", Reply::ApiErrors(400, {{"CANT_GET_QUARN_CLUSTER", "wrong family"}}), false},
                  });
}

TEST_F(QuarnGKEImportE2E, DeleteAndARefusedDelete) {
  std::string const id = IdOf(create(kMinimal));
  // The refusal comes first and must carry this prefix; after it the same cluster is deleted for
  // good.
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete GKE cluster: DELETE ");
  ASSERT_TRUE(logged("===> GKE Cluster deleted successfully: " + id + " <==="));
  // What is logged for the delete is the id and nothing else of the cluster.
  EXPECT_THAT(log(), HasSubstr("===> GKE Cluster delete configuration: {\n  \"clusterId\": \"" + id + "\"\n}"));
}

}  // namespace
}  // namespace tarvenix::e2e
