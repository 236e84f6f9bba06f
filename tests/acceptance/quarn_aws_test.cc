// The Kubernetes cluster on AWS and its launch spec through the real CLI:
// init, create, an empty plan, an update that sends only what changed, import
// by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// Plain user data is kept as its Base64 and shows no change. No instance
// profile (a create that names one waits 10 s first) and no update policy
// (it steers this provider's updates, and an imported cluster cannot hold it).
constexpr char kCluster[] = R"(resource "tarvenix_quarn_aws" "main" {
  name            = "%NAME%"
  controller_id   = "k8s-controller"
  region          = "us-west-2"
  subnet_ids      = ["subnet-1", "subnet-2"]
  security_groups = ["sg-1"]
  whitelist       = ["m5.large", "c5.large"]
  user_data       = "#!/bin/bash\necho hello\n"

  tags {
    key   = "env"
    value = "prod"
  }

  autoscaler {
    autoscale_cooldown = 300
    autoscale_headroom {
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

// The launch spec names its instance profile but does not wait for it.
constexpr char kLaunchSpec[] = R"(resource "tarvenix_quarn_aws_launch_spec" "main" {
  quarn_id             = "qc-1"
  name                 = "%NAME%"
  image_id             = "ami-1"
  instance_types       = ["m5.large"]
  security_groups      = ["sg-1"]
  iam_instance_profile = "nodes"

  labels {
    key   = "app"
    value = "web"
  }

  taints {
    key    = "dedicated"
    value  = "gpu"
    effect = "NoSchedule"
  }

  block_device_mappings {
    device_name = "/dev/xvda"
    ebs {
      volume_size = 50
      volume_type = "gp3"
    }
  }

  strategy {
    spot_percentage = 50
  }
}
)";

std::string named(char const* block, std::string const& name) {
  std::string text = block;
  text.replace(text.find("%NAME%"), 6, name);
  return text;
}

TARVENIX_LIFECYCLE_TABLE(
    QuarnAws,
    LifecycleCase{.name = "QuarnAws",
                                    .address = "tarvenix_quarn_aws.main",
                                    .collections = {{.basePath = "/quarn/aws/k8s/cluster",
                                                     .wrapperKey = "cluster",
                                                     .idPrefix = "qc-",
                                                     .options = {.notFoundCode = "CLUSTER_DOESNT_EXIST"}}},
                                    .create = named(kCluster, "k8s"),
                                    .updates = {{"Name", named(kCluster, "k8s-2"),
                                                 R"({"name": "k8s-2", "capacity": {}, "scheduling": {}, "strategy": {},
                             "compute": {"instanceTypes": {}, "launchSpecification": {}}})"}},
                                    .import = ImportMode::kById},
                      LifecycleCase{
                          .name = "QuarnAwsLaunchSpec",
                          .address = "tarvenix_quarn_aws_launch_spec.main",
                          .collections = {{.basePath = "/quarn/aws/k8s/launchSpec",
                                           .wrapperKey = "launchSpec",
                                           .idPrefix = "qls-",
                                           .options = {.notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"}}},
                          .create = named(kLaunchSpec, "gpu"),
                          .updates = {{"Name", named(kLaunchSpec, "gpu-2"), R"({"name": "gpu-2", "autoScale": {}})"}},
                          .import = ImportMode::kById});

}  // namespace
}  // namespace tarvenix::acceptance
