// `tarvenix_quarn_ecs` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/quarn/aws/ecs/cluster"
// collection and its roll.
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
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
using ::testing::UnorderedElementsAre;

// Drives the ECS cluster resource through create, update, roll, refresh, import and delete, and
// compares the requests, the log and the state with what is expected. A test builds its
// configuration as JSON text, applies it through the helpers of ResourceTest, then looks at what
// the fake API received or now holds. The small builders splice or replace members, so a test
// spells out only what matters to it. Requests pile up during a test, so a check of an update
// alone clears them first, and a special answer has to be scripted before the apply that meets it.
constexpr char kType[] = "tarvenix_quarn_ecs";
constexpr char kBase[] = "/quarn/aws/ecs/cluster";

// The empty string among the subnets is deliberate input: the create test expects ["s-1"] in the
// body, so an empty id must be dropped on the way out and still give no difference in the next
// plan.
constexpr char kMinimal[] = R"({"name": "n", "region": "r", "cluster_name": "c", "subnet_ids": ["s-1", ""],
  "security_group_ids": ["sg-1"]})";

// Every attribute but the instance profile (whose create waits 10 s).
constexpr char kFull[] = R"({
  "name": "ecs-prod", "region": "us-west-2", "cluster_name": "prod", "max_size": 10, "min_size": 1,
  "desired_capacity": 2, "subnet_ids": ["subnet-1", "subnet-2"], "security_group_ids": ["sg-1", "sg-2"],
  "image_id": "ami-1", "user_data": "#!/bin/sh\necho hi", "key_pair": "kp", "associate_public_ip_address": true,
  "monitoring": true, "ebs_optimized": false, "whitelist": ["m5.large", "c5.large"],
  "tags": [{"key": "team", "value": "core"}, {"key": "env", "value": "prod"}],
  "update_policy": [{"should_roll": false, "roll_config": [{"batch_size_percentage": 20}]}],
  "autoscaler": [{"cooldown": 300, "is_enabled": true, "is_auto_config": false,
                  "headroom": [{"cpu_per_unit": 1024, "memory_per_unit": 512, "num_of_units": 2}],
                  "down": [{"max_scale_down_percentage": 10.5}],
                  "resource_limits": [{"max_vcpu": 64, "max_memory_gib": 256}]}],
  "draining_timeout": 120, "utilize_reserved_instances": false,
  "scheduled_task": [{"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *"}],
                      "shutdown_hours": [{"is_enabled": true, "time_windows": ["Sat:20:00-Sun:04:00"]}]}]
})";

// What the full configuration creates, without its tags (their order is the
// set's).
constexpr char kFullRecord[] = R"({
  "autoScaler": {"cooldown": 300, "down": {"maxScaleDownPercentage": 10.5},
                 "headroom": {"cpuPerUnit": 1024, "memoryPerUnit": 512, "numOfUnits": 2},
                 "isAutoConfig": false, "isEnabled": true, "resourceLimits": {"maxMemoryGib": 256, "maxVCpu": 64}},
  "capacity": {"maximum": 10, "minimum": 1, "target": 2},
  "clusterName": "prod",
  "compute": {"instanceTypes": {"whitelist": ["m5.large", "c5.large"]},
              "launchSpecification": {"associatePublicIpAddress": true, "ebsOptimized": false, "imageId": "ami-1",
                                      "keyPair": "kp", "monitoring": true, "securityGroupIds": ["sg-1", "sg-2"],
                                      "userData": "IyEvYmluL3NoCmVjaG8gaGk="},
              "subnetIds": ["subnet-1", "subnet-2"]},
  "name": "ecs-prod", "region": "us-west-2",
  "scheduling": {"shutdownHours": {"isEnabled": true, "timeWindows": ["Sat:20:00-Sun:04:00"]},
                 "tasks": [{"cronExpression": "0 1 * * *", "isEnabled": true, "taskType": "clusterRoll"}]},
  "strategy": {"drainingTimeout": 120, "utilizeReservedInstances": false}
})";

// The required attributes (with this name) and more members.
std::string minimalWith(std::string const& members, std::string const& name = "n") {
  // The members are pasted in as raw JSON text after a comma, so they must not be empty and must
  // not end with a comma of their own. The name is not escaped either; a quote in it would break
  // the document.
  return R"({"name": ")" + name +
         R"(", "region": "r", "cluster_name": "c", "subnet_ids": ["s-1"], "security_group_ids": ["sg-1"], )" + members +
         "}";
}

// The full configuration with members replaced.
std::string fullWith(json const& members) { return plugin::testing::WithMembers(json::parse(kFull), members).dump(); }

// Binds the shared helpers to this resource type and adds the one step that the tests of failing
// updates have in common.
class QuarnECSE2E : public ResourceTest {
 protected:
  QuarnECSE2E() : ResourceTest(kType) {}

  // An update applied to the cluster with this id whose apply must fail:
  // the error, and the requests after the refreshes of its plans (the
  // plan's own GETs are not counted).
  std::pair<std::string, std::vector<std::string>> failedUpdate(std::string const& config) {
    // Drops the requests of the create that came before, which would otherwise stand at the head
    // of the list.
    fake().Api().ClearRequests();
    auto applied = apply(config);
    std::vector<std::string> afterRefresh;
    // Only the leading run of GETs is skipped. Once a write is seen the flag stays down, so a
    // later read is kept: GET, PUT, POST, GET gives PUT, POST, GET. An update that only read gives
    // an empty list.
    bool refreshing = true;
    for (auto const& r : requestLines()) {
      if (refreshing && r.starts_with("GET ")) continue;
      refreshing = false;
      afterRefresh.push_back(r);
    }
    // Both halves come from the same apply, so a caller can tie the error to how far the update
    // got.
    return {FirstError(applied.diagnostics), afterRefresh};
  }
};

// The smallest create: one POST carries the whole record, one GET reads it back, and the resulting
// state agrees with the configuration.
TEST_F(QuarnECSE2E, CreateSendsTheRecordAtOnceAndTheNextPlanProposesNoChange) {
  auto state = create(kMinimal);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("ecs-"));
  // Groups with nothing configured still go out as empty objects, here capacity, instanceTypes and
  // scheduling. utilizeReservedInstances is sent as true although the configuration does not
  // mention it, so its default is part of the request.
  EXPECT_THAT(requestBodies("POST", kBase), ElementsAre(json::parse(R"({"cluster": {"capacity": {}, "clusterName": "c",
      "compute": {"instanceTypes": {}, "launchSpecification": {"securityGroupIds": ["sg-1"]}, "subnetIds": ["s-1"]},
      "name": "n", "region": "r", "scheduling": {}, "strategy": {"utilizeReservedInstances": true}}})")));
  // The exact list matters: a second POST or a further read would fail here. It is taken before
  // the plan below, whose refresh adds a GET.
  EXPECT_THAT(requestLines(), ElementsAre("POST /quarn/aws/ecs/cluster", "GET /quarn/aws/ecs/cluster/" + id));
  EXPECT_TRUE(logged("===> Cluster created successfully: " + id + " <==="));
  // The sizes are the service's: none sent, and none planned after.
  EXPECT_EQ(state.GetAttr("desired_capacity"), value::Value::Int(0)) << GoString(state);
  // With no size configured, the 0 in the state must not count as a difference from the
  // configuration.
  EXPECT_TRUE(expectNoChanges(kMinimal));
}

// Checks the mapping of names and nesting for nearly the whole schema: single blocks given as
// lists become plain objects, while tasks stays a list.
TEST_F(QuarnECSE2E, CreateOfEveryAttributeAndNoChangeAfter) {
  auto state = create(kFull);
  ASSERT_THAT(IdOf(state), StartsWith("ecs-"));
  auto posts = requestBodies("POST", kBase);
  // Stops the test here when the count is wrong, as indexing posts[0] below needs an element.
  ASSERT_EQ(posts.size(), 1u);
  json record = posts[0]["cluster"];
  // The tags are copied out before they are erased from the record, so the rest can be compared
  // exactly and the tags in any order.
  json tags = record["compute"]["launchSpecification"]["tags"];
  record["compute"]["launchSpecification"].erase("tags");
  EXPECT_EQ(record, json::parse(kFullRecord));
  EXPECT_THAT(tags, UnorderedElementsAre(json::parse(R"({"tagKey": "team", "tagValue": "core"})"),
                                         json::parse(R"({"tagKey": "env", "tagValue": "prod"})")));
  // The state holds the encoded text that was sent, not the plain script of the configuration. The
  // plan below then shows that the two forms count as equal; without that, each plan would propose
  // a change.
  EXPECT_EQ(state.GetAttr("user_data"), value::Value::String("IyEvYmluL3NoCmVjaG8gaGk=")) << GoString(state);
  EXPECT_TRUE(expectNoChanges(kFull));
}

// A zero that is configured differs from a size that is left out: the first is sent, the second is
// not, on create and on update.
TEST_F(QuarnECSE2E, ConfiguredZeroSizesAreSentAndKept) {
  auto state = create(minimalWith(R"("desired_capacity": 0, "max_size": 3)"));
  std::string const id = IdOf(state);
  auto posts = requestBodies("POST", kBase);
  ASSERT_EQ(posts.size(), 1u);
  // desired_capacity 0 goes out as target 0, while min_size is not configured, so there is no
  // minimum member at all.
  EXPECT_EQ(posts[0]["cluster"]["capacity"], json::parse(R"({"target": 0, "maximum": 3})"));
  EXPECT_TRUE(expectNoChanges(minimalWith(R"("desired_capacity": 0, "max_size": 3)")));

  // Each step is applied over the one before and its body holds only the difference. max_size
  // stays 3, so the target goes out alone, first as 3 and then as 0; the way back to zero sends 0,
  // not null.
  applyUpdates(id, {
                       {"DesiredThree", minimalWith(R"("desired_capacity": 3, "max_size": 3)"),
                        json::parse(R"({"capacity": {"target": 3}, "compute": {"instanceTypes": {},
                            "launchSpecification": {}}, "scheduling": {}, "strategy": {}})")},
                       {"DesiredBackToZero", minimalWith(R"("desired_capacity": 0, "max_size": 3)"),
                        json::parse(R"({"capacity": {"target": 0}, "compute": {"instanceTypes": {},
                            "launchSpecification": {}}, "scheduling": {}, "strategy": {}})")},
                   });
  // The maximum of 3 was sent only by the create, so finding it here shows that the partial
  // updates left it in place. If the record were gone, the fallback is a null value, and the
  // comparison fails instead of reading an empty optional.
  EXPECT_EQ(store().Get(id).value_or(json())["capacity"], json::parse(R"({"target": 0, "maximum": 3})"));
}

// Walks through a change, an addition and a group of removals on one cluster; unchanged groups
// stay in the body as empty objects.
TEST_F(QuarnECSE2E, UpdateSendsTheChangedMembersAndNullForRemovals) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Everything that can be removed, removed; the draining timeout set to 0.
  json removed = json::parse(kFull);
  // These keys are taken out of the full configuration. The instance profile was never in it, so
  // going from the step that added the profile to this one removes the profile as well.
  for (char const* key : {"tags", "whitelist", "autoscaler", "scheduled_task", "user_data", "image_id"}) removed.erase(key);
  // A zero draining timeout goes out as null, unlike a zero desired_capacity, which is sent as 0.
  removed["draining_timeout"] = 0;
  // The earlier steps have already set this name, so keeping it leaves the name out of the last
  // body.
  removed["name"] = "n2";

  // The order of the steps matters, as each expected body is the difference from the step before.
  // In the last one a removed block is null as a whole (autoScaler, scheduling), while compute
  // stays an object with null only at the members that went.
  applyUpdates(id, {
                       {"NameOnly", fullWith({{"name", "n2"}}),
                        json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}},
                                        "name": "n2", "scheduling": {}, "strategy": {}})")},
                       {"ProfileAdded", fullWith({{"name", "n2"}, {"iam_instance_profile", "ecs-node"}}),
                        json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {
                                          "iamInstanceProfile": {"name": "ecs-node"}}},
                                        "scheduling": {}, "strategy": {}})")},
                       {"Removals", removed.dump(),
                        json::parse(R"({"autoScaler": null, "capacity": {},
                                        "compute": {"instanceTypes": {"whitelist": null},
                                                    "launchSpecification": {"iamInstanceProfile": null,
                                                        "imageId": null, "tags": null, "userData": null}},
                                        "scheduling": null, "strategy": {"drainingTimeout": null}})")},
                   });
  // A member sent as null must be gone from the stored record, not kept there with a null value.
  auto held = store().Get(id).value_or(json());
  EXPECT_FALSE(held.contains("autoScaler")) << held.dump();
  EXPECT_FALSE(held.contains("scheduling")) << held.dump();
}

// The host reports a removed switch as present and false, as it does a
// configured false: removing it sends false, so the service's value follows
// and the next plan has nothing to change.
TEST_F(QuarnECSE2E, RemovedMonitoringSendsFalse) {
  // Starts with the switch on, so that taking it out later is a change from true to false.
  std::string const id = IdOf(create(minimalWith(R"("monitoring": true)")));
  ASSERT_FALSE(id.empty());
  // A second switch is turned on in the same step, so the body shows both cases side by side:
  // ebsOptimized true because it is configured, monitoring false because it was removed.
  applyUpdates(id, {{"MonitoringRemoved", minimalWith(R"("ebs_optimized": true)"),
                     json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {
                                       "ebsOptimized": true, "monitoring": false}},
                                     "scheduling": {}, "strategy": {}})")}});
}

// Zeros are not handled alike inside the autoscaler: whether one is sent depends on the block it
// stands in.
TEST_F(QuarnECSE2E, AutoscalerOfZerosSendsEachBlockByItsOwnThreshold) {
  std::string const config = minimalWith(R"("autoscaler": [{"cooldown": 0,
      "headroom": [{"cpu_per_unit": 0, "memory_per_unit": 0, "num_of_units": 0}],
      "resource_limits": [{"max_vcpu": 0, "max_memory_gib": 0}], "down": [{"max_scale_down_percentage": 0}]}])");
  create(config);
  auto posts = requestBodies("POST", kBase);
  ASSERT_EQ(posts.size(), 1u);
  // The three headroom zeros are sent. The zero cooldown, the zero percentage and both zero limits
  // are left out, yet down and resourceLimits remain as empty objects. The two switches are not
  // configured and still go out as false.
  EXPECT_EQ(posts[0]["cluster"]["autoScaler"], json::parse(R"({"down": {},
      "headroom": {"cpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 0}, "isAutoConfig": false, "isEnabled": false,
      "resourceLimits": {}})"));
  // The zeros that were left out of the request must not come back as a difference either.
  EXPECT_TRUE(expectNoChanges(config));
}

// ---- rolls ---------------------------------------------------------------------

std::string withPolicy(std::string const& name, std::string const& policy) {
  // The policy is the text of one block and is wrapped into a list here. The name is a separate
  // argument because a roll needs another change beside the policy: going from "n" to "m" supplies
  // it.
  return minimalWith(R"("update_policy": [)" + policy + "]", name);
}

// An update that changes the name and asks for a roll does both in one apply and returns while the
// roll is still running.
TEST_F(QuarnECSE2E, UpdateThenRollWithoutWaiting) {
  std::string const id = IdOf(create(withPolicy("n", R"({"should_roll": false})")));
  ASSERT_FALSE(id.empty());
  std::string const path = std::string(kBase) + "/" + id;
  // A deployment under way, 12.5 percent done: not followed.
  fake().Api().Script("POST", path + "/roll", 1,
                      Reply::Ok(json::array({{{"id", "scr-1"},
                                              {"quarnId", id},
                                              {"status", "IN_PROGRESS"},
                                              {"progress", {{"unit", "percent"}, {"value", 12.5}}},
                                              {"currentBatch", 1},
                                              {"numOfBatches", 5}}})));
  // Leaves the create's POST and GET out of the list checked below.
  fake().Api().ClearRequests();
  auto updated = apply(withPolicy("m", R"({"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]})"));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  std::vector<std::string> changes;
  // Skips the reads at the front, as failedUpdate does, and keeps each request from the first
  // write on.
  for (auto const& r : requestLines())
    if (!changes.empty() || !r.starts_with("GET ")) changes.push_back(r);
  // The order is the rule: the change is stored first, the roll starts second, and the cluster is
  // read back last. A repeated look at the roll's progress would add entries and fail the check.
  EXPECT_THAT(changes, ElementsAre("PUT " + path, "POST " + path + "/roll", "GET " + path));
  // Only the batch size crosses over to the request; should_roll decides whether to send it and is
  // not sent itself.
  EXPECT_THAT(requestBodies("POST", path + "/roll"),
              ElementsAre(json::parse(R"({"roll": {"batchSizePercentage": 20}})")));
  EXPECT_TRUE(logged("onRoll() -> Successfully rolled cluster [" + id + "]"));
  // The log shows the block with the configuration's own names, batch_size_percentage rather than
  // batchSizePercentage, indented by two spaces.
  EXPECT_THAT(log(), HasSubstr("onRoll() -> Rolling cluster [" + id + "] with configuration [\n  {\n    "
                               "\"batch_size_percentage\": 20\n  }\n]"));
  // A should_roll that stays true is no change by itself, so the next plan does not ask for the
  // roll again.
  EXPECT_TRUE(expectNoChanges(withPolicy("m", R"({"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]})")));
}

// Turning should_roll on while the rest stays the same starts no roll: there is no PUT, and no
// POST to the roll path.
TEST_F(QuarnECSE2E, UpdatePolicyAloneSendsNothing) {
  std::string const id = IdOf(create(withPolicy("n", R"({"should_roll": false})")));
  ASSERT_FALSE(id.empty());
  fake().Api().ClearRequests();
  auto updated = apply(withPolicy("n", R"({"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]})"));
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  for (auto const& r : requestLines()) EXPECT_THAT(r, StartsWith("GET ")) << "only reads";
  // The apply still counts as a successful update and logs it, though nothing was written.
  EXPECT_TRUE(logged("===> Cluster updated successfully: " + id + " <==="));
}

// Asked for without `roll_config`, the roll cannot start: nothing is sent, so
// the update is not applied without it.
TEST_F(QuarnECSE2E, RollWithoutRollConfigFailsBeforeAnyRequest) {
  std::string const id = IdOf(create(withPolicy("n", R"({"should_roll": false})")));
  ASSERT_FALSE(id.empty());
  // The changed name gives the update something to send. With the policy alone nothing would go
  // out anyway, and the empty list below would prove little.
  auto [error, after] = failedUpdate(withPolicy("m", R"({"should_roll": true})"));
  EXPECT_EQ(error, "[ERROR] onRoll() -> Field [roll_config] is missing, skipping roll for cluster [" + id + "]");
  EXPECT_THAT(after, IsEmpty());
  // The stored name is still the old one, which confirms from the service's side that no PUT
  // arrived.
  EXPECT_EQ(store().Get(id).value_or(json())["name"], "n");
}

// The counterpart of the missing roll_config: here the roll is refused by the service, after the
// PUT has gone through.
TEST_F(QuarnECSE2E, RefusedRollFailsTheUpdateAfterItWasSent) {
  std::string const id = IdOf(create(withPolicy("n", R"({"should_roll": false})")));
  ASSERT_FALSE(id.empty());
  std::string const path = std::string(kBase) + "/" + id;
  // Scripted for the roll path only, so the PUT before it gets the fake's usual answer.
  fake().Api().Script("POST", path + "/roll", 1, Reply::ApiErrors(400, {{"ROLL_IN_PROGRESS", "a roll is running"}}));
  auto [error, after] =
      failedUpdate(withPolicy("m", R"({"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]})"));
  EXPECT_THAT(error, StartsWith("onRoll() -> Roll failed for cluster [" + id + "], error: POST "));
  EXPECT_THAT(error, HasSubstr("ROLL_IN_PROGRESS: a roll is running"));
  // The list ends with the refused POST: after the failure the cluster is not read back.
  EXPECT_THAT(after, ElementsAre("PUT " + path, "POST " + path + "/roll"));
  EXPECT_TRUE(logged("[ERROR] Cluster [" + id + "] roll failed, error: onRoll() -> Roll failed"));
  // The new name is in the store although the apply failed, so a failed roll does not undo the
  // update.
  EXPECT_EQ(store().Get(id).value_or(json())["name"], "m");
}

// ---- creates ------------------------------------------------------------------

TEST_F(QuarnECSE2E, InstanceProfileRefusalFailsTheCreateAtOnce) {
  // The refusal stands second in the list of errors, behind a warning, so the provider has to look
  // past the first entry to find it.
  fake().Api().Script("POST", kBase, 1,
                      Reply::ApiErrors(400, {{"VALIDATION_WARNING", "slow region"},
                                             {"InvalidParameterValue", "Invalid IAM Instance Profile (ecs-node)"}}));
  auto created = apply(kMinimal);
  std::string const error = FirstError(created.diagnostics);
  EXPECT_THAT(error, StartsWith("[ERROR] failed to create cluster: POST "));
  EXPECT_THAT(error, HasSubstr("InvalidParameterValue: Invalid IAM Instance Profile (ecs-node)"));
  // Only the entry about the profile reaches the user; the warning beside it is left out of the
  // message.
  EXPECT_THAT(error, Not(HasSubstr("VALIDATION_WARNING")));
  // A single POST shows that the create was not tried again after this error.
  EXPECT_EQ(fake().Api().RequestsTo("POST", kBase).size(), 1u);
  // No cluster was made, so nothing may be left in the state.
  EXPECT_EQ(instance(), nullptr);
}

// A successful answer with an empty list has no id in it, and the create must treat that as a
// failure.
TEST_F(QuarnECSE2E, CreateAnsweredWithoutARecordKeepsNoIdAndReadsNothing) {
  fake().Api().Script("POST", kBase, 1, Reply::Ok(json::array()));
  auto created = apply(kMinimal);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create cluster: "));
  EXPECT_EQ(instance(), nullptr);
  // No GET follows the POST, since without an id there is no path to read.
  EXPECT_THAT(requestLines(), ElementsAre("POST /quarn/aws/ecs/cluster"));
}

// ---- plan, import, read, delete ------------------------------------------------------

TEST_F(QuarnECSE2E, SecondScheduledTaskBlockFailsAtPlan) {
  // Both blocks are valid alone; it is their number that is refused.
  auto planned = plan(minimalWith(R"("scheduled_task": [
      {"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 1 * * *"}]},
      {"tasks": [{"is_enabled": true, "task_type": "clusterRoll", "cron_expression": "0 2 * * *"}]}])"));
  EXPECT_TRUE(planned.HasErrors());
  EXPECT_THAT(planned.Text(), HasSubstr("scheduled_task"));
  // The refusal comes at plan time, before the API has been called at all.
  EXPECT_THAT(fake().Requests(), IsEmpty());
}

// The update policy is never read back: an imported cluster has none until
// the configuration sets it.
TEST_F(QuarnECSE2E, ImportByIdThenNoChanges) {
  // The policy is left out because an import cannot bring it back, and a configuration with it
  // would differ from the imported state.
  json config = json::parse(kFull);
  config.erase("update_policy");
  std::string const id = IdOf(create(config.dump()));
  // Forgets the cluster on the Terraform side only. The service still holds it, so the import has
  // something to find.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  // The block list is there but empty, which is what a configuration without the block is compared
  // with.
  EXPECT_EQ(stored().GetAttr("update_policy").Length(), 0u);
  EXPECT_TRUE(expectNoChanges(config.dump()));
}

TEST_F(QuarnECSE2E, RefreshDropsOnlyAClusterTheServiceDoesNotHold) {
  create(kMinimal);
  // The flag of each case tells whether the cluster leaves the state. An empty list of items
  // counts as gone, and so does CANT_GET_QUARN_CLUSTER, even behind another error.
  // CLUSTER_DOESNT_EXIST belongs to the GKE resource, so here it is an ordinary failure with the
  // prefix given above.
  expectRefreshes(
      "failed to read cluster: GET ",
      {
          {"NotFoundAmongOthers",
           Reply::ApiErrors(400, {{"WARN", "x"}, {"CANT_GET_QUARN_CLUSTER", "no such cluster"}}), true},
          {"NoItems", Reply::Ok(json::array()), true},
          {"OtherCode", Reply::ApiErrors(400, {{"CLUSTER_DOESNT_EXIST", "wrong family"}}), false},
      });
}

TEST_F(QuarnECSE2E, DeleteAndARefusedDelete) {
  std::string const id = IdOf(create(kMinimal));
  // Covers both outcomes on one cluster: first the refusal with this error prefix, then the delete
  // that goes through.
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete cluster: DELETE ");
  ASSERT_TRUE(logged("===> Cluster deleted successfully: " + id + " <==="));
  // The logged configuration is the id alone, printed as indented JSON.
  EXPECT_THAT(log(), HasSubstr("===> Cluster delete configuration: {\n  \"clusterId\": \"" + id + "\"\n}"));
}

}  // namespace
}  // namespace tarvenix::e2e
