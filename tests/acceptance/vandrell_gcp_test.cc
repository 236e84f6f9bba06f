// The GCP instance groups through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"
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

}  // namespace
}  // namespace tarvenix::acceptance
