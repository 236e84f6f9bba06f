// `tarvenix_vandrell_aws_beanstalk` end to end: the provider binary driven as
// Terraform drives it, against the fake API's Beanstalk environments and the
// "/aws/ec2/group" collection that its groups share with the AWS groups.
#include <string>
#include <string_view>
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
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_vandrell_aws_beanstalk";
constexpr char kImportPath[] = "/aws/ec2/group/beanstalk/import";

// The group the service proposes for the environment "e-1" ("web-env").
json const kProposed = json::parse(R"({
  "name": "web-env", "region": "us-west-2", "description": "taken over from web-env",
  "capacity": {"minimum": 1, "maximum": 3, "target": 1, "unit": "instance"},
  "compute": {"product": "Linux/UNIX", "instanceTypes": {"ondemand": "m5.large", "spot": ["m5.large", "c5.large"]},
              "launchSpecification": {"imageId": "ami-1", "securityGroupIds": ["sg-1"]}, "subnetIds": ["subnet-1"]},
  "strategy": {"risk": 100, "fallbackToOd": true},
  "thirdPartiesIntegration": {"elasticBeanstalk": {"environmentId": "e-1"}}})");

// The configuration: the required attributes with more merged in (a null
// removes one).
std::string config(json const& more = json::object()) {
  // Pairs of a name and a value become members of a JSON object; {"m5.large"} is a list of one.
  // Name, maximum, target and spot types differ from kProposed, which lets a test tell the two
  // sources apart.
  json c = {{"name", "web"},     {"region", "us-west-2"}, {"product", "Linux/UNIX"}, {"min_size", 1},
            {"max_size", 4},     {"desired_capacity", 2}, {"instance_types_spot", {"m5.large"}},
            {"beanstalk_environment_id", "e-1"}};
  // A merge patch goes into nested objects member by member but replaces a list as a whole.
  c.merge_patch(more);
  return c.dump();
}

// What an update sends beside its changed members.
json partial(json const& more) {
  json want = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {},
    "launchSpecification": {"loadBalancersConfig": {}}}, "scaling": {}, "scheduling": {},
    "strategy": {"persistence": {}}, "thirdPartiesIntegration": {}})");
  // A patch of {"capacity": {"minimum": 0}} fills the empty capacity and leaves the other parts as
  // {}, so a test names just the changed members.
  want.merge_patch(more);
  return want;
}

class BeanstalkE2E : public ResourceTest {
 protected:
  // The one-argument apply(cfg) below names no type; a second resource is applied with kType and
  // its own name.
  BeanstalkE2E() : ResourceTest(kType) {}

  void SetUp() override {
    // GoogleTest runs the overriding SetUp alone, so the base one has to be called here.
    ResourceTest::SetUp();
    // The id and region are those that config() asks for, so a plain config() finds this
    // environment.
    beanstalk().AddEnvironment({.id = "e-1", .name = "web-env", .region = "us-west-2", .group = kProposed});
  }

};

// The environment is found by id (the name is not sent), and the group sent
// is the proposed one with the configuration laid over it.
TEST_F(BeanstalkE2E, CreateTakesTheEnvironmentOver) {
  // The name is given beside the id, so that its absence from the import query means something.
  // The deployment preferences set one member; the others are expected as zeros or as an empty
  // part.
  std::string const cfg = config(json::parse(R"({"beanstalk_environment_name": "web-env",
    "deployment_preferences": [{"automatic_roll": true}]})"));
  auto created = apply(cfg);
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  std::string const id = IdOf(created.newState);
  ASSERT_THAT(id, StartsWith("sig-"));

  auto imports = fake().Api().RequestsTo("GET", kImportPath);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].Query("environmentId"), "e-1");
  EXPECT_EQ(imports[0].Query("environmentName"), std::nullopt);
  EXPECT_EQ(imports[0].Query("region"), "us-west-2");

  // Starts from the proposal, so members the configuration does not mention, such as description,
  // must survive into the POST. The patch replaces the spot list of two types by the configured
  // one, and its empty objects create scheduling and the nested strategy, which the proposal
  // lacks.
  json want = kProposed;
  want.merge_patch(json::parse(R"({"name": "web", "capacity": {"maximum": 4, "target": 2},
    "compute": {"instanceTypes": {"spot": ["m5.large"]}}, "scheduling": {},
    "thirdPartiesIntegration": {"elasticBeanstalk": {"deploymentPreferences":
      {"automaticRoll": true, "batchSizePercentage": 0, "gracePeriod": 0, "strategy": {}}}}})"));
  // The braces build an object with the single member "group". ElementsAre also demands that
  // exactly one POST was sent.
  EXPECT_THAT(requestBodies("POST", fake_api::kAwsGroupsPath), ElementsAre(json{{"group", want}}));
  EXPECT_TRUE(logged("===> AWSBeanstalkGroup created successfully: " + id + " <==="));

  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(cfg));
}

// Nothing to take over, or nothing created: the create fails, no object is
// kept, and what follows the failing step is not sent.
TEST_F(BeanstalkE2E, CreateWithoutAnEnvironmentOrARecordKeepsNothing) {
  struct Case {
    std::string name;
    json more;
    // When set, the next POST is answered with an empty list, so the create gets no record.
    bool scriptEmptyCreate;
    std::string wantError;
    // Shows where the create stopped: nothing sent without an input, the import alone for an
    // unknown environment, import and POST when the answer is empty.
    std::vector<std::string> wantSent;
  };
  std::string const getImport = std::string("GET ") + kImportPath;
  std::string const post = std::string("POST ") + std::string(fake_api::kAwsGroupsPath);
  std::vector<Case> const cases = {
      {"NeitherIdNorName", {{"beanstalk_environment_id", nullptr}}, false,
       "BEANSTALK:IMPORT failed to read group: cannot import a Beanstalk environment without an input", {}},
      {"UnknownEnvironment", {{"beanstalk_environment_id", "e-404"}}, false,
       "[ERROR] Failed to import group. Does the Beanstalk environment exist?", {getImport}},
      {"CreateAnsweredWithoutRecord", json::object(), true,
       "BEANSTALK:Create failed to create group: ", {getImport, post}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scriptEmptyCreate) fake().Api().Script("POST", fake_api::kAwsGroupsPath, 1, Reply::Ok(json::array()));
    // The cases share one fixture, so requests of an earlier case must not count here.
    fake().Api().ClearRequests();
    auto created = apply(config(c.more));
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith(c.wantError)) << created.Text();
    EXPECT_EQ(instance(), nullptr);
    EXPECT_EQ(requestLines(), c.wantSent);
    EXPECT_THAT(store().All(), IsEmpty());
  }
}

TEST_F(BeanstalkE2E, CreateRetriesOnlyTheInstanceProfileRefusal) {
  // The status and the code are the same for both refusals, so the message text is what sets the
  // retried one apart.
  auto refused = [](std::string message) { return Reply::ApiErrors(400, {{"InvalidParameterValue", message}}); };
  fake().Api().Script("POST", fake_api::kAwsGroupsPath, 2, refused("Invalid IAM Instance Profile (web-role)"));
  auto created = apply(config());
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  // Two scripted refusals, then the create that succeeds.
  EXPECT_EQ(fake().Api().RequestsTo("POST", fake_api::kAwsGroupsPath).size(), 3u);
  EXPECT_THAT(IdOf(created.newState), StartsWith("sig-"));

  fake().Api().ClearRequests();
  // One refusal is enough: it is used up by the first POST, and a retry would show as a count of 2
  // below.
  fake().Api().Script("POST", fake_api::kAwsGroupsPath, 1, refused("Invalid image id (ami-0)"));
  // Another name, because the first resource is already in the state and would be updated, not
  // created.
  auto other = apply(kType, "other", config());
  EXPECT_THAT(FirstError(other.diagnostics), StartsWith("BEANSTALK:Create failed to create group: POST "));
  EXPECT_THAT(FirstError(other.diagnostics), HasSubstr("Invalid image id (ami-0)"));
  EXPECT_EQ(fake().Api().RequestsTo("POST", fake_api::kAwsGroupsPath).size(), 1u);
  EXPECT_EQ(workspace().State(kType, "other"), nullptr);
}

// Each step changes the one before: the changed members only, beside the
// empty parts every update carries, without the id.
TEST_F(BeanstalkE2E, UpdatesSendOnlyTheChangedMembers) {
  std::string const id = IdOf(create(config()));
  ASSERT_FALSE(id.empty());
  // Configurations build up: a step that dropped min_size would fall back to 1 and send capacity
  // again. A minimum of 0 is sent as a value, an empty managed_actions block as {}. The task turns
  // the text "3" into the number 3 and is sent as enabled although the configuration does not say
  // so.
  std::vector<UpdateStep> const steps = {
      {"MinSizeAlone", config({{"min_size", 0}}), partial(json::parse(R"({"capacity": {"minimum": 0}})"))},
      {"EmptyManagedActions", config({{"min_size", 0}, {"managed_actions", json::array({json::object()})}}),
       partial(json::parse(R"({"thirdPartiesIntegration": {"elasticBeanstalk": {"managedActions": {}}}})"))},
      {"TaskAdded",
       config({{"min_size", 0},
               {"managed_actions", json::array({json::object()})},
               {"scheduled_task", json::parse(R"([{"task_type": "scale", "cron_expression": "0 1 * * *",
                                                   "scale_target_capacity": "3"}])")}}),
       partial(json::parse(R"({"scheduling": {"tasks": [{"taskType": "scale", "cronExpression": "0 1 * * *",
                                                          "scaleTargetCapacity": 3, "isEnabled": true}]}})"))},
  };
  applyUpdates(id, steps);
}

// Refused before anything is sent: the immutable region, an unknown
// maintenance step (each with its own wording on create and on update).
TEST_F(BeanstalkE2E, RefusedValuesSendNothing) {
  std::string const id = IdOf(create(config()));
  ASSERT_FALSE(id.empty());
  struct Case {
    std::string name;
    std::string config;
    std::string wantError;
  };
  for (auto const& c : std::vector<Case>{
           {"Region", config({{"region", "eu-west-1"}}),
            "field [region] is immutable, cannot be changed post creation"},
           {"MaintenanceInLowerCase", config({{"maintenance", "start"}}),
            "error: maintenance mode must be START or END, or STATUS"},
       }) {
    SCOPED_TRACE(c.name);
    // Planning accepts the value; the refusal comes at apply.
    auto planned = plan(c.config);
    ASSERT_FALSE(planned.HasErrors()) << planned.Text();
    // Cleared after the plan, so that just the requests of the apply are compared.
    fake().Api().ClearRequests();
    auto updated = apply(c.config);
    EXPECT_EQ(FirstError(updated.diagnostics), c.wantError) << updated.Text();
    // Each also holds for an empty list, so this rules out writes and other paths without asking
    // for a fixed number of reads.
    EXPECT_THAT(requestLines(), ::testing::Each("GET " + std::string(fake_api::kAwsGroupsPath) + "/" + id))
        << "only the refresh reads";
    EXPECT_EQ(IdOf(stored()), id);
  }
  fake().Api().ClearRequests();
  // A second resource, to reach the create path: its message has a comma after START where the
  // update's says "START or END".
  auto created = apply(kType, "other", config({{"maintenance", "start"}}));
  EXPECT_EQ(FirstError(created.diagnostics), "error: maintenance mode must be START, END, or STATUS");
  EXPECT_EQ(requestBodies("POST", fake_api::kAwsGroupsPath).size(), 0u);
}

// The start request goes out before the group update, the status is not
// awaited, and the next plan is empty.
TEST_F(BeanstalkE2E, MaintenanceStartsBeforeTheGroupUpdate) {
  std::string const id = IdOf(create(config()));
  ASSERT_FALSE(id.empty());
  // max_size goes from 4 to 5 so that a group update is due beside the maintenance request.
  std::string const cfg = config({{"maintenance", "START"}, {"max_size", 5}});
  fake().Api().ClearRequests();
  auto updated = apply(cfg);
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text() << log();
  // The status is read once, ahead of the start, and not again after it; the closing GET reads the
  // group after its update.
  std::string const group = std::string(fake_api::kAwsGroupsPath) + "/" + id;
  // After the refresh's read.
  EXPECT_THAT(requestLines(),
              ElementsAre("GET " + group, "GET " + group + "/beanstalk/maintenance/status",
                          "PUT " + group + "/beanstalk/maintenance/start", "PUT " + group, "GET " + group));
  EXPECT_EQ(beanstalk().Status(id), fake_api::kMaintenanceAwaitUserUpdate);
  EXPECT_TRUE(logged("===> Sending request to begin Beanstalk Maintenance Mode <==="));
  EXPECT_TRUE(logged("===> Beanstalk Vandrell updated successfully: " + id + " <==="));
  EXPECT_TRUE(expectNoChanges(cfg));
}

TEST_F(BeanstalkE2E, ReadOfAGoneGroupDropsTheResource) {
  std::string const id = IdOf(create(config()));
  // Takes the group out of the fake's store without the provider taking part; the assertion makes
  // sure it was there.
  ASSERT_TRUE(store().Erase(id));
  auto refreshed = refresh();
  // A missing group is no error on refresh: the resource leaves the state without a diagnostic.
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(instance(), nullptr);
}

TEST_F(BeanstalkE2E, DeleteRemovesTheGroup) {
  std::string const id = IdOf(create(config()));
  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(store().All(), IsEmpty());
  // Counting on the full path shows that the DELETE named this group and was sent once.
  EXPECT_EQ(fake().Api().RequestsTo("DELETE", std::string(fake_api::kAwsGroupsPath) + "/" + id).size(), 1u);
  EXPECT_TRUE(logged("[INFO] Deleting group: " + id));
}

// Imported by id, the group holds no environment in the state; the
// configuration that created it then applies without a group update.
TEST_F(BeanstalkE2E, ImportThenTheCreatingConfigurationSendsNoUpdate) {
  // The held group carries the values that config() sets: name, maximum 4, target 2 and the single
  // spot type. Otherwise the apply below would have a real difference to send.
  json held = kProposed;
  held.merge_patch(json::parse(R"({"id": "sig-0000b001", "name": "web", "capacity": {"maximum": 4, "target": 2},
    "compute": {"instanceTypes": {"spot": ["m5.large"]}}})"));
  // Put straight into the store, so that the provider first meets the group through the import.
  store().Insert(held);
  auto imported = importId("sig-0000b001");
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  auto const state = stored();
  EXPECT_EQ(state.GetAttr("min_size"), value::Value::Int(1)) << GoString(state);
  EXPECT_TRUE(state.GetAttr("beanstalk_environment_id").IsNull()) << GoString(state);

  std::string const cfg = config({{"beanstalk_environment_name", "web-env"}});
  fake().Api().ClearRequests();
  auto applied = apply(cfg);
  ASSERT_THAT(applied.diagnostics, IsEmpty()) << applied.Text() << log();
  // The plan is an update, since the state lacks the environment id that the configuration gives.
  // The apply settles this without a PUT, and the next plan finds no difference.
  EXPECT_EQ(applied.change.action, host::Action::kUpdate);
  EXPECT_THAT(fake().Api().RequestsTo("PUT", "/aws/ec2/group/sig-0000b001"), IsEmpty());
  EXPECT_TRUE(expectNoChanges(cfg));
}

}  // namespace
}  // namespace tarvenix::e2e
