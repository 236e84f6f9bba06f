// The EMR cluster scaler through the real CLI, in the lifecycle of
// lifecycle_test.cc: init, create, an empty plan, an update that sends only
// what changed, import, destroy; and the shared fault table. Every read waits
// 10 s, so each case takes a minute or two.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// Only attributes that the read brings back (or fills after an import).
std::string scaler(int coreDesiredCapacity) {
  return R"(resource "tarvenix_dornetta_aws" "main" {
  name        = "emr"
  description = "analytics"
  region      = "us-east-1"
  strategy    = "clone"
  cluster_id  = "j-origin"

  core_min_size         = 1
  core_max_size         = 4
  core_desired_capacity = )" +
         std::to_string(coreDesiredCapacity) + R"(
  core_lifecycle        = "SPOT"
  master_lifecycle      = "ON_DEMAND"

  tags {
    key   = "team"
    value = "data"
  }

  task_scaling_up_policy {
    policy_name = "up"
    namespace   = "AWS/ElasticMapReduce"
    metric_name = "YARNMemoryAvailablePercentage"
    unit        = "percent"
    threshold   = 15
    # Computed when left out; given, since the set's hash covers them.
    statistic          = "average"
    period             = 300
    evaluation_periods = 1
    cooldown           = 60
    operator           = "gte"
  }

  termination_policies {
    statements {
      namespace   = "AWS/ElasticMapReduce"
      metric_name = "IsIdle"
      threshold   = 1
    }
  }
}
)";
}

TARVENIX_LIFECYCLE_TABLE(
    Dornetta,
    LifecycleCase{
        .name = "DornettaAws",
        .address = "tarvenix_dornetta_aws.main",
        .collections = {{.basePath = "/aws/emr/dornetta",
                         .wrapperKey = "dornetta",
                         .idPrefix = "dor-",
                         .options = {.notFoundCode = "DORNETTA_DOESNT_EXIST"}}},
        .create = scaler(2),
        .updates = {{"CoreDesiredCapacity", scaler(3),
                     R"({"compute": {"instanceGroups": {"coreGroup": {"capacity": {"target": 3}}, "taskGroup": {}}},
                         "strategy": {}, "scaling": {}, "coreScaling": {}, "scheduling": {}})"}},
        .import = ImportMode::kById});

}  // namespace
}  // namespace tarvenix::acceptance
