// `tarvenix_quarn_ecs_launch_spec` end to end: the provider binary driven as
// Terraform drives it, against the fake API's stateful
// "/quarn/aws/ecs/launchSpec" collection.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Takes one launch spec through create, update, import, refresh and delete against the fake API,
// and compares the requests sent, the state kept and the text logged. Creates and updates are
// checked on their JSON bodies, and most tests end by planning or reading again to show that state
// and service agree. Failures are scripted as replies before the command that should meet them.
constexpr char kType[] = "tarvenix_quarn_ecs_launch_spec";
constexpr char kBase[] = "/quarn/aws/ecs/launchSpec";

// Deliberately sparse: one mapping has no `ebs`, the other sets only its volume size, and the
// headroom gives only its number of units. The create test relies on these gaps to show how unset
// members are sent and read back.
constexpr char kConfig[] = R"({"quarn_id": "c-1", "name": "ls",
  "autoscale_headrooms": [{"num_of_units": 2}],
  "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "x"},
                            {"device_name": "/dev/xvdb", "ebs": [{"volume_size": 50}]}]})";

// Every attribute.
constexpr char kFull[] = R"({"quarn_id": "c-1", "name": "ls", "image_id": "ami-1", "user_data": "echo ls",
  "security_group_ids": ["sg-1"], "iam_instance_profile": "arn:aws:iam::123456789012:instance-profile/ls",
  "attributes": [{"key": "os", "value": "linux"}], "tags": [{"key": "team", "value": "core"}],
  "autoscale_headrooms": [{"cpu_per_unit": 1024, "memory_per_unit": 512, "num_of_units": 2}],
  "block_device_mappings": [{"device_name": "/dev/xvda", "ebs": [{"volume_size": 50, "volume_type": "gp3",
                                                                   "encrypted": true}]}]})";

// Fixes the resource type for the shared fixture, whose helpers then need only a configuration or
// an id.
class QuarnECSLaunchSpecE2E : public ResourceTest {
 protected:
  QuarnECSLaunchSpecE2E() : ResourceTest(kType) {}
};

TEST_F(QuarnECSLaunchSpecE2E, CreateSendsTheRecordAndTheNextPlanProposesNoChange) {
  auto state = create(kConfig);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("ols-"));
  auto posts = fake().Api().RequestsTo("POST", kBase);
  ASSERT_EQ(posts.size(), 1u);
  // Unset members are handled by place. The first mapping still sends `ebs` as `{}`, the second
  // fills its two flags with false, and the headroom fills CPU and memory with 0, while unset
  // attributes at the top, such as `image_id` and `tags`, are left out.
  EXPECT_EQ(posts[0].Json(), json::parse(R"({"launchSpec": {
      "autoScale": {"headrooms": [{"cpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 2}]},
      "blockDeviceMappings": [{"deviceName": "/dev/xvda", "ebs": {}, "noDevice": "x"},
                              {"deviceName": "/dev/xvdb",
                               "ebs": {"deleteOnTermination": false, "encrypted": false, "volumeSize": 50}}],
      "name": "ls", "quarnId": "c-1"}})"));
  // A create is one POST followed by one read of the new id, and nothing comes before them.
  EXPECT_THAT(requestLines(), ElementsAre("POST /quarn/aws/ecs/launchSpec", "GET /quarn/aws/ecs/launchSpec/" + id));
  // The mapping without `ebs` reads back without one.
  EXPECT_EQ(state.GetAttr("block_device_mappings").Elements().at(0).GetAttr("ebs").Length(), 0u) << GoString(state);
  EXPECT_TRUE(logged("===> launchSpec read successfully: " + id + " <==="));
  EXPECT_THAT(log(), HasSubstr("===> LaunchSpec create configuration: {\n"));
  // The create logs its configuration and the read after it logs success, but the create has no
  // success line of its own.
  EXPECT_THAT(log(), Not(HasSubstr("created successfully")));
  EXPECT_TRUE(expectNoChanges(kConfig));
}

TEST_F(QuarnECSLaunchSpecE2E, UpdateSendsTheChangedMembersAndNullForRemovals) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  json renamed = json::parse(kFull);
  renamed["name"] = "n2";
  // Copied from `renamed`, not from `kFull`, so the second step differs from the first only by the
  // removals and its body carries no name.
  json removed = renamed;
  for (char const* key : {"security_group_ids", "attributes", "tags", "block_device_mappings", "autoscale_headrooms"})
    removed.erase(key);
  // Both bodies hold `autoScale`, even when nothing in it changed. Removing the headrooms
  // therefore puts the null inside it, while the other removed lists become null at the top level.
  applyUpdates(id, {
                       {"NameOnly", renamed.dump(), json::parse(R"({"autoScale": {}, "name": "n2"})")},
                       {"Removals", removed.dump(),
                        json::parse(R"({"attributes": null, "autoScale": {"headrooms": null},
                                        "blockDeviceMappings": null, "securityGroupIds": null, "tags": null})")},
                   });
  auto held = store().Get(id).value_or(json());
  // The nulls sent must have cleared these members in the stored record. The headrooms are not in
  // this list because they sit one level down, under `autoScale`.
  for (char const* key : {"attributes", "blockDeviceMappings", "securityGroupIds", "tags"})
    EXPECT_FALSE(held.contains(key)) << key << " " << held.dump();
}

TEST_F(QuarnECSLaunchSpecE2E, InstanceProfileRefusalFailsTheCreateAtOnce) {
  // The message has the "Invalid IAM Instance Profile" wording that other resources wait out; this
  // one must not. With a single refusal scripted, a retry would succeed and show up as a second
  // POST and a stored instance.
  fake().Api().Script("POST", kBase, 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile (ls)"}}));
  auto created = apply(kFull);
  std::string const error = FirstError(created.diagnostics);
  EXPECT_THAT(error, StartsWith("[ERROR] failed to create launchSpec: POST "));
  EXPECT_THAT(error, HasSubstr("InvalidParameterValue: Invalid IAM Instance Profile (ls)"));
  EXPECT_EQ(fake().Api().RequestsTo("POST", kBase).size(), 1u);
  EXPECT_EQ(instance(), nullptr);
}

TEST_F(QuarnECSLaunchSpecE2E, CreateAnsweredWithoutARecordKeepsNoIdAndReadsNothing) {
  // A success without any item: the create has no id to keep, so it must end in an error and must
  // not go on to its usual read.
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array()));
  auto created = apply(kConfig);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create launchSpec: "));
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(requestLines(), ElementsAre("POST /quarn/aws/ecs/launchSpec"));
}

TEST_F(QuarnECSLaunchSpecE2E, ImportByIdThenNoChanges) {
  std::string const id = IdOf(create(kFull));
  // Forgets the resource on the workspace's side only. The record stays in the fake, and the
  // import finds it there by its id.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_TRUE(expectNoChanges(kFull));
}

TEST_F(QuarnECSLaunchSpecE2E, RefreshDropsOnlyALaunchSpecTheServiceDoesNotHold) {
  create(kConfig);
  // The flag that ends each case says whether the resource leaves the state. The last code differs
  // from the not-found code only by the missing `ECS`, so it must count as an ordinary error; a
  // loose match on the code would drop a resource that still exists.
  expectRefreshes(
      "failed to read launchSpec: GET ",
      {
          {"NotFoundAmongOthers",
           Reply::ApiErrors(400, {{"WARN", "x"}, {"CANT_GET_QUARN_ECS_LAUNCH_SPEC", "no such launch spec"}}), true},
          {"NoItems", Reply::Ok(json::array()), true},
          {"OtherCode", Reply::ApiErrors(400, {{"CANT_GET_QUARN_LAUNCH_SPEC", "wrong family"}}), false},
      });
}

TEST_F(QuarnECSLaunchSpecE2E, DeleteAndARefusedDelete) {
  std::string const id = IdOf(create(kConfig));
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete launchSpecId: DELETE ");
  ASSERT_TRUE(logged("===> launchSpec deleted successfully: " + id + " <==="));
  // The logged configuration is JSON indented by two spaces, and the id is its only member.
  EXPECT_THAT(log(), HasSubstr("===> launchSpec delete configuration: {\n  \"launchSpecId\": \"" + id + "\"\n}"));
}

}  // namespace
}  // namespace tarvenix::e2e
