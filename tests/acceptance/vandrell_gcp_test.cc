// The GCP instance groups through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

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

INSTANTIATE_TEST_SUITE_P(
    VandrellGcpGroups, ResourceLifecycle,
    ::testing::Values(LifecycleCase{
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
        .import = ImportMode::kById}),
    LifecycleName);

}  // namespace
}  // namespace tarvenix::acceptance
