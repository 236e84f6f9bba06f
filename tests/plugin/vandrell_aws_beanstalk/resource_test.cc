// The handlers of `tarvenix_vandrell_aws_beanstalk` through its resource
// definition, against the fake API's groups and Beanstalk environments;
// waits go through a fake clock, so the 60 s deadlines run here.
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/group_sub_paths.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kGroupPath[] = "/aws/ec2/group/sig-1";
constexpr char kStatusPath[] = "/aws/ec2/group/sig-1/beanstalk/maintenance/status";
constexpr char kImportPath[] = "/aws/ec2/group/beanstalk/import";
// The refusal that makes a create try again. The test below sends another message under the same
// error code, so it is the message and not the code that decides.
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile (arn:aws:iam::1:instance-profile/p)";

// A configuration, the required attributes with more merged in.
std::string config(json const& more = json::object()) {
  json c = {{"name", "web"},     {"region", "us-west-2"}, {"product", "Linux/UNIX"}, {"min_size", 1},
            {"max_size", 4},     {"desired_capacity", 2}, {"instance_types_spot", {"m5.large"}},
            {"beanstalk_environment_id", "e-1"}};
  // A null in `more` removes the attribute, which is how a case leaves out the environment id or
  // the maintenance step.
  c.merge_patch(more);
  return c.dump();
}

// The stored counterpart of `config()`: the same attributes plus the id of the group that SetUp
// inserts. Passing the same `more` to both gives an update without differences.
std::string state(json const& more = json::object()) {
  json s = json::parse(config(more));
  s["id"] = "sig-1";
  return s.dump();
}

// The handlers are called straight from the resource definition, and every request ends at the
// fake API. The tests therefore check three things side by side: the returned error or id, the
// requests sent, and the time that passed on the fake clock.
class BeanstalkHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    groups_ = &fake_api::MountAwsGroups(fake_.Api(), fake_.Store());
    beanstalk_ = fake_api::FakeBeanstalk::Mount(fake_.Api(), fake_.Store(), std::string(fake_api::kAwsGroupsPath));
    // The environment that `beanstalk_environment_id` names in `config()`. A create first imports
    // its group, so without this entry creates would stop at the import.
    beanstalk_->AddEnvironment({.id = "e-1", .name = "web-env", .region = "us-west-2",
                                .group = json::parse(R"({"name": "web-env", "region": "us-west-2"})")});
    // The record behind the id in `state()`, with the same sizes and types, so that updates find a
    // group that agrees with their state.
    groups_->Insert(json::parse(R"({"id": "sig-1", "name": "web", "region": "us-west-2",
      "capacity": {"minimum": 1, "maximum": 4, "target": 2},
      "compute": {"product": "Linux/UNIX", "instanceTypes": {"spot": ["m5.large"]}}})"));
  }

  schema::ResourceData createData(json const& more = json::object()) {
    auto d = schema::TestResourceDataFromJSON(resource_, config(more));
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  // "METHOD path" of each request so far.
  std::vector<std::string> sent() { return fake_.Api().RequestLines(); }

  testing::FakeServiceClient fake_;
  fake_api::Collection* groups_ = nullptr;
  std::shared_ptr<fake_api::FakeBeanstalk> beanstalk_;
  schema::Resource const resource_ = resourceTarvenixVandrellAWSBeanstalk();
  retry::FakeClock clock_;
  // Declared after `clock_`, which it refers to: members are destroyed in reverse order, so the
  // fake clock is uninstalled while it still exists. Without it the deadline cases would wait in
  // real time.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// The maintenance step of every update, by step and status. Each update also
// changes `min_size`, so the group update follows a step that succeeds.
TEST_F(BeanstalkHandlers, MaintenanceStepByStatus) {
  // These lines are compared in order, so a case fixes the sequence as well: the status query,
  // then the step if one is needed, then the group update and the read that follows it.
  std::string const putStart = "PUT /aws/ec2/group/sig-1/beanstalk/maintenance/start";
  std::string const putFinish = "PUT /aws/ec2/group/sig-1/beanstalk/maintenance/finish";
  std::string const getStatus = std::string("GET ") + kStatusPath;
  std::string const putGroup = std::string("PUT ") + kGroupPath;
  std::string const getGroup = std::string("GET ") + kGroupPath;
  // An empty `wantSent` selects the other branch of the loop, in which the update must fail after
  // repeated status queries.
  struct Case {
    std::string name;
    json step;           // the `maintenance` value; null: unset
    std::string status;  // the group's status; empty: the status query fails
    std::vector<std::string> wantSent;  // empty: the step gives up at its deadline
    std::string wantStatus;
    std::string wantLog;
  };
  // The cases whose status query fails come last: their scripted answers
  // outlast them.
  std::vector<Case> const cases = {
      {"StartWhileActive", "START", "ACTIVE", {getStatus, putStart, putGroup, getGroup}, "AWAIT_USER_UPDATE",
       "===> Sending request to begin Beanstalk Maintenance Mode <==="},
      {"StartWhileWaitingForTheUser", "START", "AWAIT_USER_UPDATE", {getStatus, putGroup, getGroup},
       "AWAIT_USER_UPDATE", "===> Beanstalk Maintenance Mode already started, group status is: AWAIT_USER_UPDATE <==="},
      {"StartWhilePassing", "START", "UPDATING", {}, "UPDATING", ""},
      {"EndWhileWaitingForTheUser", "END", "AWAIT_USER_UPDATE", {getStatus, putFinish, putGroup, getGroup}, "ACTIVE",
       "===> Sending request to end Beanstalk Maintenance Mode <==="},
      {"EndWhileActive", "END", "ACTIVE", {getStatus, putGroup, getGroup}, "ACTIVE",
       "===> Beanstalk Maintenance Mode already ended, group status is: ACTIVE <==="},
      {"EndWhilePassing", "END", "UPDATING", {}, "UPDATING", ""},
      {"Status", "STATUS", "UPDATING", {getStatus, putGroup, getGroup}, "UPDATING",
       "===> Beanstalk Maintenance Status: UPDATING <==="},
      {"Unset", nullptr, "UPDATING", {getStatus, putGroup, getGroup}, "UPDATING", ""},
      {"StartWithoutStatus", "START", "", {}, "ACTIVE", ""},
      {"EndWithoutStatus", "END", "", {}, "ACTIVE", ""},
      {"StatusWithoutStatus", "STATUS", "", {getStatus, putGroup, getGroup}, "ACTIVE", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status.empty()) {
      beanstalk_->SetStatus("sig-1", "ACTIVE");
      // A thousand failing answers are far more than one wait uses up, so the query cannot begin
      // to succeed halfway through. The group itself is ACTIVE, which lets the final status check
      // show that no step was sent.
      fake_.Api().Script("GET", kStatusPath, 1000, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "status unknown"}}));
    } else {
      beanstalk_->SetStatus("sig-1", c.status);
    }
    // Drops the requests of the previous case, since `sent()` reports everything since the last
    // clearing.
    fake_.Api().ClearRequests();
    auto const start = clock_.Now();
    // The state and the configuration hold the same step and differ in `min_size` alone, 1 against
    // 3. The step is thus expected on an update in which `maintenance` itself did not change.
    auto d = schema::TestResourceDataWithState(resource_, state({{"maintenance", c.step}}),
                                               config({{"maintenance", c.step}, {"min_size", 3}}));
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.updateFunc(*d, fake_.Client());
    if (c.wantSent.empty()) {
      ASSERT_FALSE(st);
      EXPECT_THAT(st.error().message(), StartsWith("BEANSTALK:MaintenanceMode failed to resolve Maintenance Mode "));
      if (!c.status.empty()) {
        EXPECT_THAT(st.error().message(), EndsWith("group status is: " + c.status + " <==="));
      } else {
        EXPECT_THAT(st.error().message(), HasSubstr("INTERNAL_ERROR: status unknown"));
      }
      // The status is asked again until the deadline; nothing else is sent.
      EXPECT_GT(clock_.Now() - start, std::chrono::seconds(50));
      EXPECT_LE(clock_.Now() - start, std::chrono::seconds(60));
      EXPECT_THAT(sent(), ::testing::Each(getStatus));
      // `Each` also holds for an empty list, so the number of queries has to be checked
      // separately.
      EXPECT_THAT(sent(), SizeIs(::testing::Gt(3u)));
    } else {
      ASSERT_TRUE(st) << st.error().message();
      EXPECT_EQ(sent(), c.wantSent);
      // The fake clock has not moved: a step that can be decided at the first answer does not wait
      // at all.
      EXPECT_EQ(clock_.Now(), start);
    }
    EXPECT_EQ(beanstalk_->Status("sig-1"), c.wantStatus);
    if (!c.wantLog.empty()) {
      // The capture runs through all the cases and is not cleared between them. A count of one
      // works because every expected line belongs to a single case; a new case that repeats a text
      // would break it.
      EXPECT_THAT(log_.StartingWith(c.wantLog), SizeIs(1)) << log_.Text();
    }
    // A successful update leaves the minimum at 3. Setting it back to 1 lets the next case start
    // from a record that matches its state.
    groups_->Update("sig-1", [](json& g) { g["capacity"]["minimum"] = 1; });
  }
}

// The instance profile is retried until the deadline, then given up with the
// refusing entry; another refusal fails at once. No id is kept either way.
TEST_F(BeanstalkHandlers, CreateRetriesOnlyTheInstanceProfileRefusal) {
  struct Case {
    std::string name;
    std::string message;
    bool retried;
  };
  // The retried case last: its scripted refusals outlast it.
  for (auto const& c : std::vector<Case>{{"Other", "Invalid image id", false}, {"Profile", kProfileRefused, true}}) {
    SCOPED_TRACE(c.name);
    fake_.Api().ClearRequests();
    // The other message is scripted once only. If a create retried it by mistake, the second POST
    // would get past the script, and the test would notice the success or the extra request.
    fake_.Api().Script("POST", "/aws/ec2/group", c.retried ? 1000 : 1,
                       Reply::ApiErrors(400, {{"InvalidParameterValue", c.message}}));
    auto d = createData();
    auto const start = clock_.Now();
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("BEANSTALK:Create failed to create group: POST "));
    EXPECT_THAT(st.error().message(), HasSubstr("InvalidParameterValue: " + c.message));
    // With an id left behind, the failed create would look like an existing group to whoever reads
    // the data next.
    EXPECT_EQ(d.Id(), "");
    auto posts = fake_.Api().RequestsTo("POST", "/aws/ec2/group").size();
    if (c.retried) {
      EXPECT_GT(posts, 3u);
      EXPECT_GT(clock_.Now() - start, std::chrono::seconds(50));
      EXPECT_LE(clock_.Now() - start, std::chrono::seconds(60));
    } else {
      EXPECT_EQ(posts, 1u);
      // One POST and no movement of the clock: the refusal is returned without a wait before it.
      EXPECT_EQ(clock_.Now(), start);
    }
  }
}

// A create that cannot go on stops where it is: what was sent, and no id.
TEST_F(BeanstalkHandlers, CreateFailuresKeepNoId) {
  struct Case {
    std::string name;
    json config;  // merged over the required attributes
    std::string scriptMethod, scriptPath;
    Reply reply;
    std::string wantError;
    std::vector<std::string> wantSent;
  };
  std::string const getImport = std::string("GET ") + kImportPath;
  // The requests show how far each create came. Without an environment id or name nothing is sent,
  // a failed import stops before the POST, and an unusable answer to the POST ends the create with
  // no read after it. A gone group is reported without the "BEANSTALK:IMPORT" prefix that other
  // refusals carry, so its message begins with "GET ".
  std::vector<Case> const cases = {
      {"NeitherEnvironmentIdNorName", {{"beanstalk_environment_id", nullptr}}, "", "", Reply::Ok(),
       "BEANSTALK:IMPORT failed to read group: cannot import a Beanstalk environment without an input", {}},
      {"ImportWithoutGroup", json::object(), "GET", kImportPath, Reply::Ok(json::array()),
       "[ERROR] Failed to import group. Does the Beanstalk environment exist?", {getImport}},
      {"ImportRefused", json::object(), "GET", kImportPath,
       Reply::ApiErrors(400, {{"ENVIRONMENT_LOCKED", "busy"}}), "BEANSTALK:IMPORT failed to read group: GET ",
       {getImport}},
      {"ImportOfAGoneGroup", json::object(), "GET", kImportPath,
       Reply::ApiErrors(400, {{"NOTE", "first"}, {"GROUP_DOESNT_EXIST", "no such group"}}), "GET ", {getImport}},
      {"CreateAnsweredWithoutRecord", json::object(), "POST", "/aws/ec2/group", Reply::Ok(json::array()),
       "BEANSTALK:Create failed to create group: the service answered without the created group",
       {getImport, "POST /aws/ec2/group"}},
      {"CreateAnsweredWithoutId", json::object(), "POST", "/aws/ec2/group", Reply::Ok(json::array({{{"name", "w"}}})),
       "BEANSTALK:Create failed to create group: the service answered with a group without an id",
       {getImport, "POST /aws/ec2/group"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Api().ClearRequests();
    // The first case has nothing to script, because it must fail before any request. The others
    // script a single answer, which their own request uses up, so nothing is left over for the
    // next case.
    if (!c.scriptMethod.empty()) fake_.Api().Script(c.scriptMethod, c.scriptPath, 1, c.reply);
    auto d = createData(c.config);
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith(c.wantError));
    EXPECT_EQ(d.Id(), "");
    EXPECT_EQ(sent(), c.wantSent);
  }
}

// The gone group's own entry is the error, without the other entries.
TEST_F(BeanstalkHandlers, ImportOfAGoneGroupFailsWithItsOwnEntry) {
  // The deciding entry is put second, so code that looked at the first entry alone, or joined them
  // all, would fail here.
  fake_.Api().Script("GET", kImportPath, 1,
                     Reply::ApiErrors(400, {{"NOTE", "first"}, {"GROUP_DOESNT_EXIST", "no such group"}}));
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), EndsWith("GROUP_DOESNT_EXIST: no such group"));
  EXPECT_THAT(st.error().message(), ::testing::Not(HasSubstr("NOTE")));
}

// Two answers mean that the group is gone: the GROUP_DOESNT_EXIST code and a successful answer
// with an empty list. GROUP_LOCKED arrives with the same HTTP status 400 but is an error, so the
// code decides and not the status.
TEST_F(BeanstalkHandlers, ReadClearsTheIdOnlyWhenTheServiceHoldsNoGroup) {
  testing::ExpectReadOutcomes(
      resource_, fake_, kGroupPath, state(),
      {
          {"NotFoundCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}), ""},
          {"AnswerWithoutGroup", Reply::Ok(json::array()), ""},
          {"OtherCode", Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}), "BEANSTALK:READ failed to read group: GET "},
      });
}

TEST_F(BeanstalkHandlers, FailuresAfterTheStepKeepTheId) {
  {
    SCOPED_TRACE("update");
    // Only the group's PUT is refused. The status query before it still succeeds, so the failure
    // falls after the maintenance step.
    fake_.Api().Script("PUT", kGroupPath, 1, Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}));
    auto d = schema::TestResourceDataWithState(resource_, state(), config({{"min_size", 3}}));
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.updateFunc(*d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("[ERROR] Failed to update group [sig-1]: PUT "));
    EXPECT_EQ(d->Id(), "sig-1");
  }
  {
    SCOPED_TRACE("delete");
    fake_.Api().ClearRequests();
    // The code that makes a read clear the id is an ordinary failure for a delete: the error is
    // returned and the id stays.
    fake_.Api().Script("DELETE", kGroupPath, 1, Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}));
    auto d = schema::TestResourceDataWithState(resource_, state());
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.deleteFunc(*d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("failed to delete group: DELETE "));
    EXPECT_EQ(d->Id(), "sig-1");
    // The line is logged although the delete fails, so it reports the attempt and not the outcome.
    EXPECT_THAT(log_.StartingWith("[INFO] Deleting group: sig-1"), SizeIs(1));
  }
}

}  // namespace
}  // namespace tarvenix::plugin::provider
