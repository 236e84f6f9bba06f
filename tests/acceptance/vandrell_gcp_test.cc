// The GCP instance groups through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>
#include <utility>
#include <vector>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"
#include "tests/testing/fake_api/gcp_groups.h"

namespace tarvenix::acceptance {
namespace {

// Plain shutdown scripts are kept as their Base64, and task numbers as
// written: neither shows as a change.
constexpr char kGcpGroup[] = R"(resource "tarvenix_vandrell_gcp" "main" {
  name                       = "web"
  description                = "%DESCRIPTION%"
  desired_capacity           = 1
  max_size                   = 2
  instance_types_ondemand    = "n1-standard-1"
  instance_types_preemptible = ["n1-standard-1", "n1-standard-2"]
  shutdown_script            = "echo bye"
  preemptible_percentage     = 80

  labels {
    key   = "env"
    value = "prod"
  }

  scheduled_task {
    task_type       = "setCapacity"
    cron_expression = "0 1 * * *"
    target_capacity = "2"
  }

  scaling_up_policy {
    policy_name = "up"
    metric_name = "cpu"
    namespace   = "compute"
    unit        = "percent"
    threshold   = 80
    action_type = "adjustment"
    adjustment  = 1
  }
}
)";

std::string gcpGroup(std::string const& description) {
  std::string text = kGcpGroup;
  text.replace(text.find("%DESCRIPTION%"), 13, description);
  return text;
}

TARVENIX_LIFECYCLE_TABLE(
    VandrellGcpGroups,
    LifecycleCase{
        .name = "VandrellGcp",
        .address = "tarvenix_vandrell_gcp.main",
        .collections = {{.basePath = "/gcp/gce/group",
                         .wrapperKey = "group",
                         .idPrefix = "sig-",
                         .options = {.notFoundCode = "GROUP_DOESNT_EXIST"}}},
        .create = gcpGroup("web tier"),
        .updates = {{"Description", gcpGroup("web tier, second"),
                     R"({"description": "web tier, second", "capacity": {}, "scaling": {}, "scheduling": {},
                         "strategy": {}, "thirdPartiesIntegration": {},
                         "compute": {"instanceTypes": {}, "launchSpecification": {}}})"}},
        .import = ImportMode::kById});

// A group made from the GKE cluster its integration names.
constexpr char kGkeGroup[] = R"(resource "tarvenix_vandrell_gke" "main" {
  cluster_zone_name       = "us-central1-a"
  name                    = "gke"
  desired_capacity        = %DESIRED%
  instance_types_ondemand = "n1-standard-1"
  preemptible_percentage  = 50
  shutdown_script         = "echo bye"

  integration_gke {
    cluster_id  = "c-1"
    auto_update = true
  }
}
)";

std::string gkeGroup(int desired) {
  std::string text = kGkeGroup;
  text.replace(text.find("%DESIRED%"), 9, std::to_string(desired));
  return text;
}

// The GKE group's create goes through the import dry run first.
FaultRows const vandrellGkeFaultRows{{{.name = "VandrellGke",
                                       .address = "tarvenix_vandrell_gke.main",
                                       .serve = [](fake_api::FakeTarvenix& f) { fake_api::MountGcpGroups(f.Api(), f.Store()); },
                                       .create = gkeGroup(2),
                                       .createPath = "/gcp/gce/group",
                                       .itemPath = "/gcp/gce/group/{id}"}}};

// The cluster's zone is never read back: after an import one apply stores the
// configured zone and sends nothing for it, then the plan is empty.
TEST_F(AcceptanceTest, VandrellGkeCreateUpdateImportDestroy) {
  auto& groups = fake_api::MountGcpGroups(fake().Api(), fake().Store());
  write(gkeGroup(2));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto imports = requestsTo("POST", "/gcp/gce/group/gke/import");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].Query("clusterId"), "c-1");
  EXPECT_EQ(imports[0].Query("dryRun"), "true");
  EXPECT_EQ(requestsTo("POST", "/gcp/gce/group").size(), 1u);
  auto const id = stateAttribute("tarvenix_vandrell_gke.main", "id");
  ASSERT_TRUE(id && id->starts_with("sig-")) << stateShow("tarvenix_vandrell_gke.main");
  EXPECT_TRUE(groups.Get(*id).has_value());
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the create is not empty";
  EXPECT_TRUE(expectRefreshUnchanged());

  write(gkeGroup(3));
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto puts = requestsTo("PUT", "/gcp/gce/group/" + *id);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].Json(), nlohmann::json::parse(R"({"group": {"capacity": {"target": 3}, "scaling": {},
      "strategy": {}, "thirdPartiesIntegration": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}}}})"));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";

  ASSERT_TRUE(expectExit({"state", "rm", "tarvenix_vandrell_gke.main"}, 0));
  ASSERT_TRUE(expectExit({"import", "tarvenix_vandrell_gke.main", *id}, 0));
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  // The integration is never read back either: the apply sends its settings, never the cluster.
  for (auto const& put : requestsTo("PUT", "/gcp/gce/group/" + *id)) EXPECT_THAT(put.body, ::testing::Not(::testing::HasSubstr("clusterIdentifier")));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the import is not empty";

  ASSERT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), ::testing::IsEmpty());
  EXPECT_FALSE(groups.Get(*id).has_value());
}

// What a cluster adds to the group the service proposes for it: all of it
// left out of the configuration.
nlohmann::json const kClusterParts = nlohmann::json::parse(R"({
  "compute": {"launchSpecification": {"labels": [{"key": "pool", "value": "default"}],
                                      "metadata": [{"key": "cluster-name", "value": "c-1"}],
                                      "serviceAccount": "nodes@example.iam", "startupScript": "echo node"},
              "instanceTypes": {"custom": [{"memoryGiB": 16, "vCPU": 4}]}},
  "strategy": {"drainingTimeout": 300, "fallbackToOd": true, "onDemandCount": 1, "preemptiblePercentage": 70},
  "scaling": {"up": [{"policyName": "cluster-up", "metricName": "cpu", "namespace": "compute", "unit": "percent",
                      "threshold": 80, "action": {"type": "adjustment", "adjustment": 1}}]}})");

void serveCluster(fake_api::FakeTarvenix& f) { fake_api::RouteGkeCluster(f.Api(), kClusterParts); }

std::pair<std::string, std::string> const kNoPreemptiblePercentage{"  preemptible_percentage  = 50\n", ""};
std::pair<std::string, std::string> const kClusterIDOnly{
    "  integration_gke {\n    cluster_id  = \"c-1\"\n    auto_update = true\n  }\n", "  cluster_id = \"c-1\"\n"};

// The group holds what the cluster filled in.
void holdsTheClusterParts(SettleRun const& run) {
  for (char const* text : {"pool", "cluster-name", "nodes@example.iam", "echo node", "cluster-up"})
    EXPECT_THAT(run.state, ::testing::HasSubstr(text));
  for (char const* number : {"draining_timeout *= 300", "preemptible_percentage *= 70", "memory_gib *= 16"})
    EXPECT_THAT(run.state, ::testing::ContainsRegex(number));
}

// An adjustment without `action_type` is refused with one message by
// `validate`, and by the apply when the value is unknown until then.
std::string const kAdjustmentWithoutType =
    "scaling_up_policy: adjustment set without action_type: a scaling action is sent only with its action_type; "
    "set action_type or remove adjustment";

SettleRows const vandrellGcpSettles{{
    // What the cluster fills and the configuration leaves out stays as the
    // service holds it, with and without the GKE integration.
    {.name = "VandrellGkeClusterFillsTheRest",
     .type = "VandrellGke",
     .create = {.replace = {kNoPreemptiblePercentage}},
     .check = holdsTheClusterParts,
     .serve = serveCluster},
    {.name = "VandrellGkeClusterFillsTheRestWithoutIntegration",
     .type = "VandrellGke",
     .create = {.replace = {kNoPreemptiblePercentage, kClusterIDOnly}},
     .check = holdsTheClusterParts,
     .serve = serveCluster},
    // A later change sends only itself: nothing the cluster filled as null or 0.
    {.name = "VandrellGkeUpdateKeepsTheClusterParts",
     .type = "VandrellGke",
     .create = {.replace = {kNoPreemptiblePercentage}},
     .then = Edit{.replace = {kNoPreemptiblePercentage, {"desired_capacity        = 2", "desired_capacity        = 3"}}},
     .check =
         [](SettleRun const& run) {
           std::vector<nlohmann::json> puts;
           for (auto const& r : run.requests)
             if (r.method == "PUT") puts.push_back(r.Json());
           ASSERT_EQ(puts.size(), 1u);
           EXPECT_EQ(puts[0], nlohmann::json::parse(R"({"group": {"capacity": {"target": 3}, "scaling": {},
               "strategy": {}, "thirdPartiesIntegration": {},
               "compute": {"instanceTypes": {}, "launchSpecification": {}}}})"));
           holdsTheClusterParts(run);
         },
     .serve = serveCluster},
    // The service keeps a strategy number that is left out.
    {.name = "VandrellGcpDrainingTimeoutRemoved",
     .type = "VandrellGcp",
     .create = {.add = "  draining_timeout = 120\n  ondemand_count = 1\n"},
     .then = Edit{}},
    // Numbers that would be left out of the request, and number texts.
    {.name = "VandrellGcpNegativeMinSize",
     .type = "VandrellGcp",
     .create = {.add = "  min_size = -1\n"},
     .refused = {"min_size", "at least (0)", "got -1"}},
    {.name = "VandrellGkeNegativeMaxSize",
     .type = "VandrellGke",
     .create = {.add = "  max_size = -2\n"},
     .refused = {"max_size", "at least (0)", "got -2"}},
    {.name = "VandrellGcpNegativePolicyNumbers",
     .type = "VandrellGcp",
     .create = {.replace = {{"threshold   = 80", "threshold   = -80\n    cooldown    = -60"},
                            {"adjustment  = 1", "adjustment  = -1"}}},
     .refused = {"threshold to be at least (0), got -80", "cooldown to be at least (0), got -60",
                 "adjustment to be at least (0), got -1"}},
    {.name = "VandrellGcpPolicyAdjustmentWithoutType",
     .type = "VandrellGcp",
     .create = {.replace = {{"action_type = \"adjustment\"\n", ""}}},
     .refused = {kAdjustmentWithoutType}},
    {.name = "VandrellGcpPolicyAdjustmentWithoutTypeKnownAtApply",
     .type = "VandrellGcp",
     .create = {.replace = {{"resource \"tarvenix_vandrell_gcp\"",
                             "resource \"terraform_data\" \"later\" {}\n\nresource \"tarvenix_vandrell_gcp\""},
                            {"action_type = \"adjustment\"\n", ""},
                            {"adjustment  = 1", "adjustment  = length(terraform_data.later.id)"}}},
     .refused = {kAdjustmentWithoutType},
     .refusedBy = "apply"},
    {.name = "VandrellGcpTaskNumberNotPlain",
     .type = "VandrellGcp",
     .create = {.replace = {{"target_capacity = \"2\"", "target_capacity = \"+2\""}}},
     .refused = {"target_capacity", "whole number in plain decimal", "\"+2\""}},
    {.name = "VandrellGcpDiskSizeNoNumber",
     .type = "VandrellGcp",
     .create = {.add = "  disk {\n    initialize_params {\n      source_image = \"debian-12\"\n"
                       "      disk_size_gb = \"20GB\"\n    }\n  }\n"},
     .refused = {"disk_size_gb", "whole number in plain decimal", "\"20GB\""}},
    {.name = "VandrellGcpDiskSizeNegative",
     .type = "VandrellGcp",
     .create = {.add = "  disk {\n    initialize_params {\n      source_image = \"debian-12\"\n"
                       "      disk_size_gb = \"-20\"\n    }\n  }\n"},
     .refused = {"disk_size_gb", "at least (0)", "-20"}},
}};

// The cluster a group is made from, and its location, stay what they were:
// a change or removal of the GKE integration fails before anything is sent,
// and the next plan still shows it.
TEST_F(AcceptanceTest, VandrellGkeIntegrationClusterIsFixed) {
  fake_api::MountGcpGroups(fake().Api(), fake().Store());
  std::string const created = gkeGroup(2);
  write(created);
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  struct Case {
    std::string name;
    Edit edit;
    std::string named;
  };
  std::string const cluster = "    cluster_id  = \"c-1\"\n";
  std::string const block = "  integration_gke {\n" + cluster + "    auto_update = true\n  }\n";
  for (auto const& c : std::vector<Case>{
           {"OtherCluster", {.replace = {{cluster, "    cluster_id  = \"c-2\"\n"}}}, "integration_gke.cluster_id"},
           {"Location", {.replace = {{cluster, cluster + "    location    = \"us-east1\"\n"}}},
            "integration_gke.location"},
           {"Removed", {.replace = {{block, ""}}}, "field [integration_gke] is immutable"},
       }) {
    SCOPED_TRACE(c.name);
    write(WithEdit(created, "tarvenix_vandrell_gke.main", c.edit));
    fake().Api().ClearRequests();
    auto applied = terraform({"apply"});
    EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
    EXPECT_THAT(applied.Flat(), ::testing::HasSubstr(c.named));
    EXPECT_THAT(applied.Flat(), ::testing::HasSubstr("is immutable, cannot be changed post creation"));
    EXPECT_THAT(requestsTo("PUT", "/gcp/gce/group/" + stateAttribute("tarvenix_vandrell_gke.main", "id").value_or("")),
                ::testing::IsEmpty());
    EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 2)) << "the refused change is planned again";
  }
  write(created);
  EXPECT_TRUE(expectExit({"destroy"}, 0));
}

}  // namespace
}  // namespace tarvenix::acceptance
