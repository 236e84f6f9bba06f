// The EMR cluster scaler through the real CLI, in the lifecycle of
// lifecycle_test.cc: init, create, an empty plan, an update that sends only
// what changed, import, destroy; and the shared fault table. Every read waits
// 10 s, so each case takes a minute or two.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"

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

// Configurations the scaler would send in part, or never settle on, are
// refused by `terraform validate` before anything is sent.
SettleRows const dornettaSettles{{
    {.name = "DornettaAwsSecondStepsFile",
     .type = "DornettaAws",
     .create = {.add = R"(
  steps_file {
    bucket = "steps"
    key    = "a.json"
  }
  steps_file {
    bucket = "steps"
    key    = "b.json"
  }
)"},
     .refused = {"Too many steps_file blocks"}},
    {.name = "DornettaAwsPolicyActionWithoutType",
     .type = "DornettaAws",
     .create = {.replace = {{"operator           = \"gte\"\n",
                             "operator           = \"gte\"\n    adjustment         = \"1\"\n"}}},
     .refused = {"task_scaling_up_policy", "adjustment set without action_type"}},
    {.name = "DornettaAwsNegativeSizeAndThreshold",
     .type = "DornettaAws",
     .create = {.replace = {{"core_min_size         = 1", "core_min_size         = -1"},
                            {"threshold   = 15", "threshold   = -15"}}},
     .refused = {"expected core_min_size to be at least (0), got -1", "threshold to be at least (0), got -15"}},
    {.name = "DornettaAwsScheduledCapacitySigned",
     .type = "DornettaAws",
     .create = {.add = R"(
  scheduled_task {
    task_type           = "setCapacity"
    instance_group_type = "task"
    cron                = "0 1 * * *"
    desired_capacity    = "+3"
  }
)"},
     .refused = {"desired_capacity to be a whole number in plain decimal", "got \"+3\""}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
