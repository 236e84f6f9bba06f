// Through the real CLI: an AWS group with a scaling policy, a scheduled task
// and an integration; a Beanstalk environment taken over as a group; and the
// suspended processes of a group. Each is created, planned again without a
// change, updated, imported by id and destroyed.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"
#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/group_sub_paths.h"

namespace tarvenix::acceptance {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `text` with each placeholder replaced.
std::string fill(std::string text, std::vector<std::pair<std::string, std::string>> const& values) {
  // Only the first occurrence of a placeholder is replaced. Each one must be in the text: for a
  // missing key `find` gives `npos`, and `replace` then throws `std::out_of_range`. Values go in
  // one after another, so a later key would also match inside text put in earlier.
  for (auto const& [key, value] : values) text.replace(text.find(key), key.size(), value);
  return text;
}

// The cron expression is the one part that varies, so two fills of this text differ in the
// scheduled task alone. The task's capacity is written as text, "2", and the update body expects
// it as the number 2.
constexpr char kGroup[] = R"(resource "tarvenix_vandrell_aws" "main" {
  name                    = "web"
  product                 = "Linux/UNIX"
  desired_capacity        = 1
  max_size                = 2
  security_groups         = ["sg-1"]
  instance_types_ondemand = "m5.large"
  instance_types_spot     = ["m5.large"]
  orientation             = "balanced"
  fallback_to_ondemand    = true

  scaling_up_policy {
    policy_name        = "cpu-high"
    metric_name        = "CPUUtilization"
    namespace          = "AWS/EC2"
    threshold          = 80
    operator           = "gte"
    evaluation_periods = 2
    period             = 300
    action_type        = "adjustment"
    adjustment         = "1"
  }

  scheduled_task {
    task_type             = "scale"
    cron_expression       = "%CRON%"
    scale_target_capacity = "2"
  }

  integration_ecs {
    cluster_name = "ecs-1"
  }
}
)";

// Moving the cron from 08:00 to 09:00 expects the whole task in the update, with its unchanged
// type and capacity and an `isEnabled` that the configuration never sets. The policy and the
// integration did not change, so `scaling` and `thirdPartiesIntegration` are expected as empty
// objects.
TARVENIX_LIFECYCLE_TABLE(
    VandrellGroupParts,
    LifecycleCase{
        .name = "VandrellAwsWithPolicyTaskAndIntegration",
        .address = "tarvenix_vandrell_aws.main",
        .collections = {{.basePath = "/aws/ec2/group",
                         .wrapperKey = "group",
                         .idPrefix = "sig-",
                         .options = {.notFoundCode = "GROUP_DOESNT_EXIST"}}},
        .create = fill(kGroup, {{"%CRON%", "0 8 * * *"}}),
        .updates = {{"TaskTime", fill(kGroup, {{"%CRON%", "0 9 * * *"}}),
                     R"({"capacity": {}, "scaling": {}, "thirdPartiesIntegration": {}, "strategy": {"persistence": {}},
                         "compute": {"instanceTypes": {}, "launchSpecification": {"loadBalancersConfig": {}}},
                         "scheduling": {"tasks": [{"taskType": "scale", "cronExpression": "0 9 * * *",
                                                   "scaleTargetCapacity": 2, "isEnabled": true}]}})"}},
        .import = ImportMode::kById,
        .faults = false});

// Puts the AWS groups into the fake before each test and keeps a handle on them, so a test can
// seed a group or look one up without going through the CLI.
class GroupSubResources : public AcceptanceTest {
 protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    groups_ = &fake_api::MountAwsGroups(fake().Api(), fake().Store());
  }

  // The path of one group, used to match the PUT and DELETE requests for it. The suspension test
  // appends "/suspension" to it.
  std::string groupPath(std::string const& id) const { return std::string(fake_api::kAwsGroupsPath) + "/" + id; }

  // Null until `SetUp` has run. It points at the collection that `MountAwsGroups` returns by
  // reference, so the fixture does not own it.
  fake_api::Collection* groups_ = nullptr;
};

// No subnet is set here on purpose of the test: a subnet in the create request can only come from
// the environment's own group. Desired capacity 2 stays within the limits for both maximums used,
// 4 and 5.
constexpr char kBeanstalk[] = R"(resource "tarvenix_vandrell_aws_beanstalk" "main" {
  name                       = "web"
  region                     = "us-west-2"
  product                    = "Linux/UNIX"
  min_size                   = 1
  max_size                   = %MAX%
  desired_capacity           = 2
  instance_types_spot        = ["m5.large"]
  beanstalk_environment_id   = "e-1"
  beanstalk_environment_name = "web-env"
  maintenance                = "STATUS"

  deployment_preferences {
    automatic_roll = true
  }
}
)";

// The environment "e-1" that kBeanstalk takes over.
void serveWebEnvironment(fake_api::FakeTarvenix& fake) {
  // Both callers mount the AWS groups before this runs, and the environment is given the same base
  // path as those groups.
  auto beanstalk = fake_api::FakeBeanstalk::Mount(fake.Api(), fake.Store(), std::string(fake_api::kAwsGroupsPath));
  // The id, name and region match what kBeanstalk asks for. The proposed group differs from it in
  // its name, "web-env" against "web", and brings an on-demand type and a subnet that the
  // configuration leaves out.
  beanstalk->AddEnvironment({.id = "e-1",
                             .name = "web-env",
                             .region = "us-west-2",
                             .group = json::parse(R"({"name": "web-env", "region": "us-west-2",
                               "compute": {"instanceTypes": {"ondemand": "m5.large"}, "subnetIds": ["subnet-1"]}})")});
}

// After the import the environment, the maintenance step and the deployment
// preferences, which the service never reports, plan as a change; the apply
// that follows sends the preferences alone and the plan after it is empty.
TEST_F(GroupSubResources, BeanstalkEnvironmentTakenOverUpdatedImportedAndDestroyed) {
  serveWebEnvironment(fake());
  std::string const address = "tarvenix_vandrell_aws_beanstalk.main";
  write(fill(kBeanstalk, {{"%MAX%", "4"}}));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  // The assertion ends the test when there is no id, so each `*id` further down has a value.
  auto const id = stateAttribute(address, "id");
  ASSERT_TRUE(id && id->starts_with("sig-")) << stateShow(address);
  auto posts = requestsTo("POST", fake_api::kAwsGroupsPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Json()["group"]["compute"]["subnetIds"], json({"subnet-1"})) << "the proposed group is kept";
  // With `-detailed-exitcode` a plan exits with 0 when nothing would change, 1 on an error and 2
  // when there are changes, so the expected number tells an empty plan from a pending one.
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the create is not empty";
  EXPECT_TRUE(expectRefreshUnchanged());

  write(fill(kBeanstalk, {{"%MAX%", "5"}}));
  // Forgets the requests of the create, so the count below covers the update alone.
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto puts = requestsTo("PUT", groupPath(*id));
  ASSERT_EQ(puts.size(), 1u);
  // The nested braces build the object {"maximum": 5}. Only the maximum went from 4 to 5, so the
  // minimum and the desired capacity must not be sent along.
  EXPECT_EQ(puts[0].Json()["group"]["capacity"], json({{"maximum", 5}}));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";

  // `state rm` makes Terraform forget the group without deleting it from the service. The import
  // needs both: a free address in the state and a group that still exists under the id.
  ASSERT_TRUE(expectExit({"state", "rm", address}, 0));
  ASSERT_TRUE(expectExit({"import", address, *id}, 0));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 2)) << "the attributes never read back";
  ASSERT_TRUE(expectExit({"apply"}, 0));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the import's apply is not empty";

  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  EXPECT_EQ(requestsTo("DELETE", groupPath(*id)).size(), 1u);
  // An empty state alone would not prove the deletion, so the group is looked up in the fake as
  // well.
  EXPECT_FALSE(groups_->Get(*id).has_value());
}

// The closing brace follows the placeholder directly, so the text put in must end with a line
// break or be empty.
constexpr char kSuspension[] = R"(resource "tarvenix_vandrell_aws_suspension" "main" {
  group_id = "sig-0000c001"
%BLOCKS%}
)";

// Writes one block per name in the order given, each ending with the line break that kSuspension
// relies on. An empty list leaves just `group_id`.
std::string suspension(std::vector<std::string> const& names) {
  std::string blocks;
  for (auto const& n : names) blocks += "  suspension {\n    name = \"" + n + "\"\n  }\n";
  return fill(kSuspension, {{"%BLOCKS%", blocks}});
}

TEST_F(GroupSubResources, SuspensionCreatedUpdatedImportedAndDestroyed) {
  // The suspension belongs to a group that already exists, so the group is put straight into the
  // fake under the id that kSuspension names.
  groups_->Insert({{"id", "sig-0000c001"}, {"name", "web"}});
  auto suspensions =
      fake_api::FakeSuspensions::Mount(fake().Api(), fake().Store(), std::string(fake_api::kAwsGroupsPath));
  std::string const address = "tarvenix_vandrell_aws_suspension.main";
  std::string const path = groupPath("sig-0000c001") + "/suspension";
  write(suspension({"AZRebalance", "AutoHealing"}));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  // The resource takes the group's id as its own, which is why the import below is given the group
  // id.
  EXPECT_EQ(stateAttribute(address, "id"), "sig-0000c001");
  EXPECT_THAT(suspensions->Names("sig-0000c001"), ElementsAre("AZRebalance", "AutoHealing"));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the create is not empty";
  EXPECT_TRUE(expectRefreshUnchanged());

  // In the order the service then lists them: an import knows no other.
  write(suspension({"AZRebalance", "OutOfStrategy"}));
  // From here only the change counts. AZRebalance is in both lists, OutOfStrategy is new and
  // AutoHealing is gone, so one POST and one DELETE are expected, and the DELETE names AutoHealing
  // alone in its body.
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  EXPECT_EQ(requestsTo("POST", path).size(), 1u);
  auto deletes = requestsTo("DELETE", path);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].Json(), json::parse(R"({"processes": ["AutoHealing"]})"));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";

  ASSERT_TRUE(expectExit({"state", "rm", address}, 0));
  ASSERT_TRUE(expectExit({"import", address, "sig-0000c001"}, 0));
  // Unlike the Beanstalk group, this plan is empty straight after the import, with no apply
  // between: the group id and the process names are all recovered.
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the import is not empty";

  ASSERT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  // Destroying the resource must lift the suspensions on the service too, not just drop them from
  // the state.
  EXPECT_THAT(suspensions->Names("sig-0000c001"), IsEmpty());
  EXPECT_TRUE(groups_->Get("sig-0000c001").has_value()) << "the group stays";
}

// The Beanstalk group and the suspension in the shared fault table.
FaultRows const groupSubResourceFaults({
    {.name = "VandrellAwsBeanstalk",
     .address = "tarvenix_vandrell_aws_beanstalk.main",
     .serve =
         [](fake_api::FakeTarvenix& fake) {
           // The rows do not use the GroupSubResources fixture, so each one mounts the groups
           // itself, before the part that builds on them.
           fake_api::MountAwsGroups(fake.Api(), fake.Store());
           serveWebEnvironment(fake);
         },
     .create = fill(kBeanstalk, {{"%MAX%", "4"}}),
     .createPath = std::string(fake_api::kAwsGroupsPath),
     .itemPath = std::string(fake_api::kAwsGroupsPath) + "/{id}"},
    {.name = "VandrellAwsSuspension",
     .address = "tarvenix_vandrell_aws_suspension.main",
     .serve =
         [](fake_api::FakeTarvenix& fake) {
           // The inserted id has to agree with `group_id` in kSuspension and with the id written
           // out in `createPath`.
           fake_api::MountAwsGroups(fake.Api(), fake.Store()).Insert({{"id", "sig-0000c001"}, {"name", "web"}});
           fake_api::FakeSuspensions::Mount(fake.Api(), fake.Store(), std::string(fake_api::kAwsGroupsPath));
         },
     .create = suspension({"AZRebalance"}),
     .createPath = std::string(fake_api::kAwsGroupsPath) + "/sig-0000c001/suspension",
     .itemPath = std::string(fake_api::kAwsGroupsPath) + "/{id}/suspension",
     .createNeedsRecord = false},
});

// A task number is plain decimal, as the read writes it back: on the group
// and on the Beanstalk group alike.
SettleRows const scheduledTaskSettles{{
    {.name = "VandrellAwsScheduledTaskSignedNumber",
     .type = "VandrellAws",
     .create = {.add = R"(
  scheduled_task {
    task_type             = "scale"
    cron_expression       = "0 1 * * *"
    scale_target_capacity = "+2"
  }
)"},
     .refused = {"scale_target_capacity to be a whole number in plain decimal", "got \"+2\""}},
    {.name = "VandrellAwsBeanstalkScheduledTaskPaddedNumber",
     .type = "VandrellAwsBeanstalk",
     .create = {.add = R"(
  scheduled_task {
    task_type             = "scale"
    cron_expression       = "0 1 * * *"
    scale_target_capacity = "02"
  }
)"},
     .refused = {"scale_target_capacity to be a whole number in plain decimal", "got \"02\""}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
