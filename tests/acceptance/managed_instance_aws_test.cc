// The managed instance through the real CLI: init, create, an empty plan, an
// update that sends only what changed, import by id, destroy; then the
// attributes whose removal the service keeps, and the numbers refused before
// anything is sent.
#include <string>
#include <utility>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"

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

// The service keeps what a removal does not send: the removal plans nothing,
// and the state still shows `kept`. `create` configures the attribute on top
// of the instance (nothing when the instance already holds it); `then`
// removes it.
SettleCase keptWhenRemoved(std::string name, Edit create, Edit then, std::string kept) {
  return {.name = "ManagedInstanceAws" + name + "Removed",
          .type = "ManagedInstanceAws",
          .create = std::move(create),
          .then = std::move(then),
          .check = [kept](SettleRun const& run) { EXPECT_THAT(run.state, ::testing::HasSubstr(kept)); }};
}

SettleCase removedAgain(std::string name, std::string line, std::string kept) {
  return keptWhenRemoved(std::move(name), {.add = std::move(line)}, {}, std::move(kept));
}

constexpr char kDeviceIndex[] = "device_index                = \"0\"";

SettleCase deviceIndexRefused(std::string name, std::string text) {
  return {.name = "ManagedInstanceAwsDeviceIndex" + name,
          .type = "ManagedInstanceAws",
          .create = {.replace = {{kDeviceIndex, "device_index = \"" + text + "\""}}},
          .refused = {"device_index", "whole number in plain decimal", "got \"" + text + "\""}};
}

SettleRows const managedInstanceSettles{{
    removedAgain("Region", "  region = \"us-west-2\"\n", "\"us-west-2\""),
    removedAgain("ElasticIp", "  elastic_ip = \"eipalloc-1\"\n", "\"eipalloc-1\""),
    removedAgain("PrivateIp", "  private_ip = \"10.0.0.5\"\n", "\"10.0.0.5\""),
    removedAgain("LifeCycle", "  life_cycle = \"spot\"\n", "\"spot\""),
    keptWhenRemoved("Orientation", {}, {.replace = {{"orientation           = \"balanced\"", ""}}},
                    "\"balanced\""),
    removedAgain("DrainingTimeout", "  draining_timeout = 120\n", "= 120"),
    removedAgain("OptimizationWindows", "  optimization_windows = [\"Mon:03:00-Wed:02:30\"]\n",
                 "\"Mon:03:00-Wed:02:30\""),
    removedAgain("CpuCredits", "  cpu_credits = \"unlimited\"\n", "\"unlimited\""),
    keptWhenRemoved("SecurityGroupIds", {}, {.replace = {{"security_group_ids    = [\"sg-1\"]", ""}}},
                    "\"sg-1\""),
    deviceIndexRefused("WithPlus", "+1"),
    deviceIndexRefused("WithLeadingZero", "01"),
    deviceIndexRefused("NoNumber", "abc"),
    {.name = "ManagedInstanceAwsGracePeriodNegative",
     .type = "ManagedInstanceAws",
     .create = {.replace = {{"grace_period          = 300", "grace_period = -1"}}},
     .refused = {"grace_period", "at least (0), got -1"}},
    {.name = "ManagedInstanceAwsUnhealthyDurationNegative",
     .type = "ManagedInstanceAws",
     .create = {.add = "  unhealthy_duration = -1\n"},
     .refused = {"unhealthy_duration", "at least (0), got -1"}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
