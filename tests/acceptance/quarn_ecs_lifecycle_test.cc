// The ECS cluster and its launch spec through the real CLI, in the lifecycle
// of lifecycle_test.cc: init, create, an empty plan, an update that sends only
// what changed, import, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// The update policy is never read back, so an imported cluster could not
// hold one, and an instance profile makes the create wait: neither is set.
std::string ecsCluster(int desiredCapacity) {
  return R"(resource "tarvenix_quarn_ecs" "main" {
  name               = "ecs"
  region             = "us-west-2"
  cluster_name       = "prod"
  subnet_ids         = ["s-1", "s-2"]
  security_group_ids = ["sg-1"]
  user_data          = "#!/bin/sh"
  desired_capacity   = )" +
         std::to_string(desiredCapacity) + R"(

  tags {
    key   = "team"
    value = "core"
  }

  autoscaler {
    cooldown   = 300
    is_enabled = true
    headroom {
      num_of_units = 2
    }
  }
}
)";
}

std::string ecsLaunchSpec(std::string const& name) {
  return R"(resource "tarvenix_quarn_ecs_launch_spec" "main" {
  quarn_id = "ecs-1"
  name     = ")" +
         name + R"("

  autoscale_headrooms {
    num_of_units = 2
  }

  block_device_mappings {
    device_name = "/dev/xvda"
    no_device   = "x"
  }

  block_device_mappings {
    device_name = "/dev/xvdb"
    ebs {
      volume_size = 50
    }
  }
}
)";
}

TARVENIX_LIFECYCLE_TABLE(
    QuarnECS,
    LifecycleCase{
            .name = "QuarnEcs",
            .address = "tarvenix_quarn_ecs.main",
            .collections = {{.basePath = "/quarn/aws/ecs/cluster",
                             .wrapperKey = "cluster",
                             .idPrefix = "ecs-",
                             .options = {.notFoundCode = "CANT_GET_QUARN_CLUSTER"}}},
            .create = ecsCluster(2),
            .updates = {{"DesiredCapacity", ecsCluster(3),
                         R"({"capacity": {"target": 3}, "compute": {"instanceTypes": {}, "launchSpecification": {}},
                             "scheduling": {}, "strategy": {}})"}},
            .import = ImportMode::kById},
        LifecycleCase{
            .name = "QuarnEcsLaunchSpec",
            .address = "tarvenix_quarn_ecs_launch_spec.main",
            .collections = {{.basePath = "/quarn/aws/ecs/launchSpec",
                             .wrapperKey = "launchSpec",
                             .idPrefix = "ols-",
                             .options = {.notFoundCode = "CANT_GET_QUARN_ECS_LAUNCH_SPEC"}}},
            .create = ecsLaunchSpec("ls"),
            .updates = {{"Name", ecsLaunchSpec("ls-2"), R"({"autoScale": {}, "name": "ls-2"})"}},
            .import = ImportMode::kById});

}  // namespace
}  // namespace tarvenix::acceptance
