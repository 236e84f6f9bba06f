// The GKE cluster import and its launch specs through the real CLI, in the
// lifecycle of lifecycle_test.cc: init, create, an empty plan, an update that
// sends only what changed (or replaces), import, destroy.
#include <string>

#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"
#include "tests/testing/fake_api/quarn_gke.h"

namespace tarvenix::acceptance {
namespace {

using json = nlohmann::json;

// What the service proposes for the GKE cluster gke-1.
void serveGKE(fake_api::FakeTarvenix& fake) {
  auto gke = fake_api::FakeGKE::Mount(fake.Api());
  gke->AddCluster("us-central1", "gke-1", json::parse(R"({"name": "gke-1",
      "gke": {"clusterName": "gke-1", "masterLocation": "us-central1"},
      "capacity": {"minimum": 0, "maximum": 5, "target": 1},
      "autoScaler": {"isEnabled": true, "isAutoConfig": false, "cooldown": 180},
      "compute": {"launchSpecification": {"sourceImage": "img-1"}}})"));
}

// What the service proposes for the node pools pool-a and pool-b of qgc-1.
void serveNodePools(fake_api::FakeTarvenix& fake) {
  auto gke = fake_api::FakeGKE::Mount(fake.Api());
  gke->AddNodePool("qgc-1", "pool-a", json::parse(R"({"quarnId": "qgc-1", "sourceImage": "img-a",
      "metadata": [{"key": "startup", "value": "echo a"}]})"));
  gke->AddNodePool("qgc-1", "pool-b", json::parse(R"({"quarnId": "qgc-1", "sourceImage": "img-b"})"));
}

std::string gkeLaunchSpec(std::string const& image) {
  return R"(resource "tarvenix_quarn_gke_launch_spec" "main" {
  quarn_id     = "qgc-1"
  source_image = ")" +
         image + R"("

  metadata {
    key   = "startup"
    value = "echo hi"
  }

  labels {
    key   = "team"
    value = "core"
  }

  taints {
    key    = "dedicated"
    value  = "gpu"
    effect = "NoSchedule"
  }

  autoscale_headrooms {
    num_of_units = 2
  }
}
)";
}

std::string gkeLaunchSpecImport(std::string const& pool) {
  return R"(resource "tarvenix_quarn_gke_launch_spec_import" "main" {
  quarn_id       = "qgc-1"
  node_pool_name = ")" +
         pool + R"("
}
)";
}

// `backend_services` is never read back, so an imported cluster could not
// hold it: it is not set.
std::string gkeImport(int maxSize) {
  return R"(resource "tarvenix_quarn_gke_import" "main" {
  cluster_name = "gke-1"
  location     = "us-central1"
  whitelist    = ["n1-standard-1"]
  max_size     = )" +
         std::to_string(maxSize) + R"(

  autoscaler {
    cooldown = 300
    headroom {
      num_of_units = 2
    }
  }

  scheduled_task {
    tasks {
      is_enabled      = true
      task_type       = "clusterRoll"
      cron_expression = "0 1 * * *"
    }
  }
}
)";
}

TARVENIX_LIFECYCLE_TABLE(
    QuarnGKE,
    LifecycleCase{
        .name = "QuarnGkeImport",
        .address = "tarvenix_quarn_gke_import.main",
        .collections = {{.basePath = fake_api::kQuarnGKEClustersPath,
                         .wrapperKey = "cluster",
                         .idPrefix = "qgc-",
                         .options = {.notFoundCode = "CLUSTER_DOESNT_EXIST"}}},
        .create = gkeImport(7),
        .updates = {{"MaxSize", gkeImport(8),
                     R"({"autoScaler": {}, "capacity": {"maximum": 8},
                         "compute": {"instanceTypes": {}, "launchSpecification": {}}})"}},
        .import = ImportMode::kById,
        .serve = serveGKE},
      LifecycleCase{
        .name = "QuarnGkeLaunchSpec",
        .address = "tarvenix_quarn_gke_launch_spec.main",
        .collections = {{.basePath = fake_api::kQuarnGKELaunchSpecsPath,
                         .wrapperKey = "launchSpec",
                         .idPrefix = "qgls-",
                         .options = {.notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"}}},
        .create = gkeLaunchSpec("img-1"),
        .updates = {{"SourceImage", gkeLaunchSpec("img-2"), R"({"autoScale": {}, "sourceImage": "img-2"})"}},
        .import = ImportMode::kById},
      // The node pool is in no record: the import names it after the id.
      LifecycleCase{
        .name = "QuarnGkeLaunchSpecImport",
        .address = "tarvenix_quarn_gke_launch_spec_import.main",
        .collections = {{.basePath = fake_api::kQuarnGKELaunchSpecsPath,
                         .wrapperKey = "launchSpec",
                         .idPrefix = "qgls-",
                         .options = {.notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"}}},
        .create = gkeLaunchSpecImport("pool-a"),
        .updates = {{.name = "NodePool", .config = gkeLaunchSpecImport("pool-b"), .replaces = true}},
        .import = ImportMode::kById,
        .serve = serveNodePools,
        .importSuffix = ":pool-b"});

SettleRows const quarnGKESettles{{
    // The empty window is never sent; the next plans are empty all the same.
    {.name = "QuarnGkeImportTimeWindowsWithAnEmptyEntry",
     .type = "QuarnGkeImport",
     .create = {.replace = {{"  scheduled_task {\n", R"(  scheduled_task {
    shutdown_hours {
      is_enabled   = true
      time_windows = ["Sat:20:00-Sun:04:00", "", "Sun:20:00-Mon:04:00"]
    }
)"}}},
     .check =
         [](SettleRun const& run) {
           int creates = 0;
           for (auto const& r : run.requests) {
             if (r.method != "POST" || r.path != fake_api::kQuarnGKEClustersPath) continue;
             ++creates;
             EXPECT_EQ(json::parse(r.body)["cluster"]["scheduling"]["shutdownHours"]["timeWindows"],
                       json::parse(R"(["Sat:20:00-Sun:04:00", "Sun:20:00-Mon:04:00"])"));
           }
           EXPECT_EQ(creates, 1);
         }},
    // Named ports go out only with a location type other than "regional".
    {.name = "QuarnGkeImportNamedPortsNeverSent",
     .type = "QuarnGkeImport",
     .create = {.add = R"(
  backend_services {
    service_name  = "regional-web"
    location_type = "regional"
    named_ports {
      name  = "http"
      ports = ["80"]
    }
  }
  backend_services {
    service_name = "untyped-web"
    named_ports {
      name  = "http"
      ports = ["80"]
    }
  }
)"},
     .refused = {"named_ports set with location_type \"regional\"", "named_ports set without location_type"}},
    {.name = "QuarnGkeImportNegativeCooldown",
     .type = "QuarnGkeImport",
     .create = {.replace = {{"cooldown = 300", "cooldown = -1"}}},
     .refused = {"cooldown to be at least (0), got -1"}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
