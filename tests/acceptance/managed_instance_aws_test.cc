// The managed instance through the real CLI: init, create, an empty plan, an
// update that sends only what changed, import by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// Plain user data is kept as its Base64 and shows no change. No instance
// profile (a create that names one waits 5 s first), and none of the
// integrations, which are never read back and so cannot survive an import.
constexpr char kInstance[] = R"(resource "tarvenix_managed_instance_aws" "main" {
  name                  = "mi"
  description           = "%DESCRIPTION%"
  product               = "Linux/UNIX"
  subnet_ids            = ["subnet-1"]
  vpc_id                = "vpc-1"
  instance_types        = ["t3.micro", "t3.small"]
  preferred_type        = "t3.micro"
  image_id              = "ami-1"
  key_pair              = "kp"
  security_group_ids    = ["sg-1"]
  user_data             = "echo hello"
  persist_block_devices = true
  fall_back_to_od       = true
  orientation           = "balanced"
  grace_period          = 300

  tags {
    key   = "env"
    value = "prod"
  }

  network_interface {
    device_index                = "0"
    associate_public_ip_address = true
  }

  scheduled_task {
    task_type       = "pause"
    cron_expression = "0 1 * * *"
  }
}
)";

std::string instance(std::string const& description) {
  std::string text = kInstance;
  text.replace(text.find("%DESCRIPTION%"), 13, description);
  return text;
}

TARVENIX_LIFECYCLE_TABLE(
    ManagedInstances,
    LifecycleCase{
        .name = "ManagedInstanceAws",
        .address = "tarvenix_managed_instance_aws.main",
        .collections = {{.basePath = "/aws/ec2/managedInstance",
                         .wrapperKey = "managedInstance",
                         .idPrefix = "smi-",
                         .options = {.notFoundCode = "MANAGED_INSTANCE_DOESNT_EXIST"}}},
        .create = instance("one instance"),
        .updates = {{"Description", instance("one instance, second"),
                     R"({"description": "one instance, second", "compute": {"launchSpecification": {"instanceTypes": {}}},
                         "healthCheck": {}, "integrations": {}, "scheduling": {}, "strategy": {}})"}},
        .import = ImportMode::kById});

}  // namespace
}  // namespace tarvenix::acceptance
