// `tarvenix_vandrell_gke` end to end: a group made from a GKE cluster through
// the fake API's import dry run, then created, read, updated and deleted as a
// GCP group.
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/vandrell_aws_configs.h"
#include "tests/e2e/vandrell_gcp_configs.h"
#include "tests/testing/fake_api/gcp_groups.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vandrell_aws::Patched;

constexpr char kType[] = "tarvenix_vandrell_gke";
constexpr char kPath[] = "/gcp/gce/group";
constexpr char kImportPath[] = "/gcp/gce/group/gke/import";

// The parts every update body holds: no scheduling, the resource has no tasks.
constexpr char kEmptyParts[] = R"({"capacity": {}, "scaling": {}, "strategy": {}, "thirdPartiesIntegration": {},
  "compute": {"instanceTypes": {}, "launchSpecification": {}}})";

// Lets each update step state just the keys it expects to change; the parts in kEmptyParts are
// handed over with them, so a step need not spell those out.
json updateBody(json const& changed) { return vandrell_gcp::UpdateBody(changed, kEmptyParts); }

// The cluster id from the GKE integration only.
constexpr char kMinimal[] = R"({"cluster_zone_name": "us-central1-a", "name": "gke", "desired_capacity": 2,
  "integration_gke": [{"cluster_id": "c-2"}]})";

// Both cluster ids, the node image, the machine types and the share.
constexpr char kBoth[] = R"({"cluster_id": "c-1", "cluster_zone_name": "us-central1-a", "name": "gke",
  "desired_capacity": 2, "node_image": "cos", "instance_types_ondemand": "n1-standard-1",
  "instance_types_preemptible": ["n1-standard-1"], "preemptible_percentage": 50,
  "integration_gke": [{"cluster_id": "c-2", "auto_update": true}]})";

// What the cluster itself brings to the proposal.
json seededCluster() {
  // The values are picked to differ from the test configurations, so a merged body shows which
  // side won. The target is 5 here against the configured 2, and the identifier is `seeded`
  // against `c-1`. Labels, tags and interfaces have no counterpart in kBoth, which shows what
  // becomes of parts the configuration leaves out.
  return json::parse(R"({"capacity": {"target": 5},
    "compute": {"launchSpecification": {"labels": [{"key": "gke", "value": "yes"}], "tags": ["gke-node"],
                                        "networkInterfaces": [{"network": "gke-net"}]}},
    "thirdPartiesIntegration": {"gke": {"clusterIdentifier": "seeded", "location": "us-central1"}}})");
}

class VandrellGKEE2E : public ResourceTest {
 protected:
  VandrellGKEE2E() : ResourceTest(kType) {}

  // The create fails with `want` at the start of its error, having sent
  // exactly the requests listed.
  void expectCreateFails(std::string const& config, std::string const& want, std::vector<std::string> const& lines) {
    // Drops requests recorded by earlier applies, because the final check compares the whole list.
    // Callers run this helper in loops, where leftovers of one case would fail the next.
    fake().Api().ClearRequests();
    auto created = apply(config);
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith(want)) << created.Text();
    // A failed create must leave no instance in the state, so the helper suits only tests that
    // have not created one before.
    EXPECT_EQ(instance(), nullptr);
    // Vector equality checks order and count as well: a repeated request or one sent after the
    // failure breaks the test.
    EXPECT_EQ(requestLines(), lines);
  }

  json onlyBody(std::string const& method, std::string const& path) {
    // The size check is non-fatal because ASSERT macros cannot be used in a function that returns
    // a value. With no request, the null JSON returned lets a caller index into it and fail on a
    // comparison instead of reading past an empty vector.
    auto bodies = requestBodies(method, path);
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? json() : bodies[0];
  }
};

TEST_F(VandrellGKEE2E, ImportsTheClusterThenCreatesTheMergedGroup) {
  // The proposal has to be in place before the apply, since the create asks for it in its first
  // request.
  fake_api::RouteGkeCluster(fake().Api(), seededCluster());
  auto created = apply(kBoth);
  ASSERT_FALSE(created.HasErrors()) << created.Text() << log();
  // The deprecated top-level `cluster_id` is reported although the apply has no errors, so it is a
  // warning and does not stop the create.
  EXPECT_THAT(created.Text(), HasSubstr("Please define cluster_id under integration_gke"));
  std::string const id = IdOf(created.newState);
  ASSERT_THAT(id, StartsWith("sig-"));

  auto imports = fake().Api().RequestsTo("POST", kImportPath);
  ASSERT_EQ(imports.size(), 1u);
  // kBoth names `c-1` at the top level and `c-2` in the integration block; the top-level one is
  // used for the import.
  EXPECT_EQ(imports[0].Query("clusterId"), "c-1");
  EXPECT_EQ(imports[0].Query("zone"), "us-central1-a");
  EXPECT_EQ(imports[0].Query("dryRun"), "true");
  // Compared as raw text, so key order, the absence of spaces and the closing newline all count;
  // the create body below is compared as parsed JSON, where they don't. The layout differs too:
  // `instanceTypes` and `preemptiblePercentage` sit directly under `group` here, but under
  // `compute` and `strategy` in the create.
  EXPECT_EQ(imports[0].body,
            R"({"group":{"capacity":{"maximum":0,"minimum":0,"target":2},"instanceTypes":{"ondemand":"n1-standard-1",)"
            R"("preemptible":["n1-standard-1"]},"name":"gke","nodeImage":"cos","preemptiblePercentage":50}})"
            "\n");

  // The configuration over the proposal: the configured target, the cluster
  // id of `cluster_id`; the labels and interfaces the cluster brought stay,
  // its tags go (no tags configured).
  EXPECT_EQ(onlyBody("POST", kPath), json::parse(R"({"group": {
    "name": "gke", "nodeImage": "cos",
    "capacity": {"maximum": 0, "minimum": 0, "target": 2},
    "compute": {"instanceTypes": {"ondemand": "n1-standard-1", "preemptible": ["n1-standard-1"]},
                "launchSpecification": {"labels": [{"key": "gke", "value": "yes"}], "tags": null, "ipForwarding": false,
                                        "networkInterfaces": [{"network": "gke-net"}]}},
    "strategy": {"preemptiblePercentage": 50},
    "thirdPartiesIntegration": {"gke": {"clusterIdentifier": "c-1", "autoUpdate": true,
                                        "autoScale": {"isEnabled": false, "isAutoConfig": false}}}}})"));
  // The import comes first because its proposal is the base of the create body, and the create
  // ends by reading the new group back by its id.
  EXPECT_THAT(requestLines(), ElementsAre(std::string("POST ") + kImportPath, std::string("POST ") + kPath,
                                          "GET " + std::string(kPath) + "/" + id));
  // Merging leaves its own log lines, one per field, with the field's group in the middle. The two
  // checked here belong to different groups, `Vandrell_GKE` and `Vandrell_GCP_Strategy`.
  EXPECT_TRUE(logged("onMerge() -> Vandrell_GKE -> name"));
  EXPECT_TRUE(logged("onMerge() -> Vandrell_GCP_Strategy -> preemptible_percentage"));
  // The deprecated `cluster_id` warns on every plan; nothing else is said.
  auto planned = plan(kBoth);
  EXPECT_FALSE(planned.HasErrors()) << planned.Text();
  // The integration block still says `c-2` while the group was created with `c-1`; that difference
  // must not show up as a change to apply.
  EXPECT_EQ(planned.change.action, host::Action::kNoOp) << planned.Text() << log();
}

// kMinimal has no top-level `cluster_id`, so `c-2` must be taken from the integration block both
// for the import query and for the identifier in the create body.
TEST_F(VandrellGKEE2E, ClusterIdFromTheIntegration) {
  auto state = create(kMinimal);
  ASSERT_FALSE(IdOf(state).empty());
  auto imports = fake().Api().RequestsTo("POST", kImportPath);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].Query("clusterId"), "c-2");
  EXPECT_EQ(onlyBody("POST", kPath)["group"]["thirdPartiesIntegration"]["gke"]["clusterIdentifier"], "c-2");
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

TEST_F(VandrellGKEE2E, WithoutAClusterIdNothingIsSent) {
  // An empty id counts the same as a missing one. The second case keeps `auto_update` in the
  // block, so the block itself is not empty and only the id can be the cause.
  for (auto const& config : {Patched(kMinimal, {{"integration_gke", nullptr}}),
                             Patched(kMinimal, {{"integration_gke", {{{"cluster_id", ""}, {"auto_update", true}}}}})}) {
    // The empty request list shows that the id is checked before the import is attempted.
    expectCreateFails(config, "cluster_id is required", {});
  }
}

TEST_F(VandrellGKEE2E, ImportFailures) {
  std::string const importLine = std::string("POST ") + kImportPath;
  // Three ways for the import to fail. A reply holding `GROUP_DOESNT_EXIST` gives an error that
  // starts at the request itself, other codes get the `GKE:IMPORT` prefix, and a successful reply
  // with no items is an error of its own.
  for (auto const& [name, reply, want] : std::vector<std::tuple<std::string, Reply, std::string>>{
           {"NotFound", Reply::ApiErrors(400, {{"CLUSTER_LOCKED", "busy"}, {"GROUP_DOESNT_EXIST", "no such cluster"}}),
            "POST "},
           {"Other", Reply::ApiErrors(400, {{"CLUSTER_LOCKED", "busy"}}), "GKE:IMPORT failed to read group: POST "},
           {"NoGroup", Reply::Ok(json::array()), "[ERROR] Failed to import group. Does the GKE cluster exist?"},
       }) {
    SCOPED_TRACE(name);
    fake().Api().Script("POST", kImportPath, 1, reply);
    // Only the import line is expected: whatever the reason, a failed import must stop the create
    // before anything is posted to kPath.
    expectCreateFails(kMinimal, want, {importLine});
  }
  // The not-found entry alone is the error.
  fake().Api().Script("POST", kImportPath, 1,
                      Reply::ApiErrors(400, {{"CLUSTER_LOCKED", "busy"}, {"GROUP_DOESNT_EXIST", "no such cluster"}}));
  // Applied directly because expectCreateFails compares just the start of the message, and here
  // the part after `POST ` matters.
  auto created = apply(kMinimal);
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("GROUP_DOESNT_EXIST: no such cluster"));
  // `CLUSTER_LOCKED` stands first in the reply, so its absence shows that the entry is chosen by
  // its code and not by its position.
  EXPECT_THAT(FirstError(created.diagnostics), ::testing::Not(HasSubstr("CLUSTER_LOCKED")));
}

// A proposal without any part gets what the configuration writes into.
TEST_F(VandrellGKEE2E, SparseProposal) {
  // The proposal holds nothing but a name, so `compute`, `strategy` and `scaling` do not exist yet
  // when the configured values are written below them.
  fake().Api().Script("POST", kImportPath, 1, Reply::Ok(json::array({{{"name", "proposed"}}})));
  std::string const config = Patched(kMinimal, {
      {"labels", {{{"key", "env"}, {"value", "prod"}}}},
      {"tags", {"web"}},
      {"disk", {{{"initialize_params", {{{"source_image", "cos"}}}}}}},
      {"gpu", {{{"count", 1}, {"type", "t4"}}}},
      {"instance_types_ondemand", "n1-standard-1"},
      {"preemptible_percentage", 10},
      {"scaling_up_policy", {{{"policy_name", "up"}, {"metric_name", "cpu"}, {"namespace", "compute"},
                              {"unit", "percent"}, {"threshold", 80}}}},
  });
  auto state = create(config);
  ASSERT_FALSE(IdOf(state).empty());
  json const group = onlyBody("POST", kPath)["group"];
  EXPECT_EQ(group["name"], "gke");
  // Only the target is configured; the two limits are still sent, as zeros.
  EXPECT_EQ(group["capacity"], json::parse(R"({"maximum": 0, "minimum": 0, "target": 2})"));
  EXPECT_EQ(group["compute"]["launchSpecification"]["labels"], json::parse(R"([{"key": "env", "value": "prod"}])"));
  EXPECT_EQ(group["compute"]["gpu"], json::parse(R"({"count": 1, "type": "t4"})"));
  EXPECT_EQ(group["compute"]["instanceTypes"]["ondemand"], "n1-standard-1");
  EXPECT_EQ(group["strategy"]["preemptiblePercentage"], 10);
  EXPECT_EQ(group["scaling"]["up"][0]["policyName"], "up");
  // No tasks are configured, so the key must be missing altogether, not present and empty.
  EXPECT_FALSE(group.contains("scheduling")) << group.dump();
}

TEST_F(VandrellGKEE2E, Updates) {
  // Each step patches the configuration of the step before it, so it differs from the stored state
  // by its own attribute alone. After `max_size` becomes 4, the later bodies no longer mention the
  // maximum.
  std::string config = kMinimal;
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  std::vector<UpdateStep> steps;
  config = Patched(config, {{"max_size", 4}});
  steps.push_back({"MaxSize", config, updateBody({{"capacity", {{"maximum", 4}}}})});
  // The block is given whole, with `c-2` repeated so that the cluster does not change; the
  // expected body therefore has no cluster identifier. `isAutoConfig` is sent as false although it
  // is not configured.
  config = Patched(config, {{"integration_gke", {{{"cluster_id", "c-2"}, {"auto_update", true},
                                                   {"autoscale_is_enabled", true}}}}});
  steps.push_back({"Integration", config,
                   updateBody({{"thirdPartiesIntegration",
                                {{"gke", {{"autoUpdate", true}, {"autoScale", {{"isEnabled", true}, {"isAutoConfig", false}}}}}}}})});
  config = Patched(config, {{"node_image", "cos-2"}});
  steps.push_back({"NodeImage", config, updateBody({{"nodeImage", "cos-2"}})});
  applyUpdates(id, steps);

  // Without this the updates sent by the steps above would be found by the check for PUT requests
  // below.
  fake().Api().ClearRequests();
  auto moved = apply(Patched(config, {{"cluster_zone_name", "europe-west1-b"}}));
  EXPECT_EQ(FirstError(moved.diagnostics), "field [cluster_zone_name] is immutable, cannot be changed post creation");
  EXPECT_TRUE(fake().Api().RequestsTo("PUT", std::string(kPath) + "/" + id).empty());
}

TEST_F(VandrellGKEE2E, MovingTheClusterIdIntoTheIntegrationFails) {
  std::string const id = IdOf(apply(kBoth).newState);
  ASSERT_FALSE(id.empty());
  fake().Api().ClearRequests();
  // The cluster meant is still `c-1`, only written in the other place. Removing the top-level
  // attribute nevertheless counts as changing an immutable field, and no update is sent.
  auto moved = apply(Patched(kBoth, {{"cluster_id", nullptr}, {"integration_gke", {{{"cluster_id", "c-1"}}}}}));
  EXPECT_EQ(FirstError(moved.diagnostics), "field [cluster_id] is immutable, cannot be changed post creation");
  EXPECT_TRUE(fake().Api().RequestsTo("PUT", std::string(kPath) + "/" + id).empty());
}

// After an import the state knows no cluster: the first apply stores the
// configured one without sending anything for it, then nothing changes.
TEST_F(VandrellGKEE2E, ImportThenOneApply) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // Only the state entry goes; the group must still exist in the fake API for the import by id to
  // find it.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  auto applied = apply(kMinimal);
  EXPECT_FALSE(applied.HasErrors()) << applied.Text() << log();
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

TEST_F(VandrellGKEE2E, RejectedCreateSendsOneCreateAndKeepsNoId) {
  // Scripted before expectCreateFails, which clears the recorded requests but relies on this reply
  // still being in place. The two lines expected below mean that the rejected create is neither
  // retried nor followed by a read.
  fake().Api().Script("POST", kPath, 1, Reply::ApiErrors(400, {{"INVALID_GROUP", "bad group"}}));
  expectCreateFails(kMinimal, "Failed to create GKE group: POST ",
                    {std::string("POST ") + kImportPath, std::string("POST ") + kPath});
}

TEST_F(VandrellGKEE2E, RefreshAndDelete) {
  create(kMinimal);
  // Both replies have status 400, so the error code alone separates a group that is gone from a
  // read that failed.
  expectRefreshes("failed to read group: ",
                  {{"NotFound", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}), true},
                   {"OtherCode", Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}), false}});
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete group: ");
}

}  // namespace
}  // namespace tarvenix::e2e
