// The Azure group operations against a loopback fake of the API: what each one
// sends (method, path, query, body bytes) and what it makes of a 200 answer,
// an error answer and an answer without items.
#include "apiclient/service/vandrell/providers/azure/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/service.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::vandrell::azure {
namespace {

using fake_api::Reply;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Call = std::function<Result<std::string>(Service&)>;
using OperationCase = servicetest::OperationCase<Service>;
using servicetest::Written;

// Gives every test a fresh service whose requests go to the fake API. The tests script answers on
// `api_` and then read back from it what was sent; both `api_` and `session_` come from the base
// fixture.
class AzureServiceTest : public servicetest::LoopbackServiceTest {
 protected:
  void SetUp() override {
    // The base must run first, because it provides the session that is dereferenced below.
    LoopbackServiceTest::SetUp();
    // A fatal assertion in the base returns only from the base's own SetUp, so without this check
    // the lines below would go on with a session that may not exist.
    if (HasFatalFailure()) return;
    root_ = vandrell::New(*session_);
    service_ = root_->CloudProviderAzure();
  }

  // Members are destroyed in reverse order, so the handle in `service_` is let go before the root
  // it came from, and both before the session of the base fixture.
  std::unique_ptr<vandrell::Service> root_;
  std::shared_ptr<Service> service_;
};

// The id shared by the rows below; the paths spell it out again as `sig-1`, so the two have to
// change together.
std::optional<std::string> sig() { return "sig-1"; }

// Every operation but the two GETs with a body (below, on a recording
// transport): the loopback server does not read the body of a GET.
std::vector<OperationCase> operationCases() {
  // A row holds a name, the call, the method, the path, the path with its query, the body (nullopt
  // for none), the answer's items and the output written as JSON. `Written` turns each result into
  // text, which lets operations with different output types share one table. An output of `{}`
  // means that the operation hands nothing back, even where the answer has items, as with Delete.
  return {
      {"List", [](Service& s) { return Written(s.List({}, {})); }, "GET", "/compute/azure/group",
       "/compute/azure/group?accountId=act-1", std::nullopt, R"([{"id":"sig-1"},{"id":"sig-2","name":"b"}])"_json,
       R"({"groups":[{"id":"sig-1"},{"id":"sig-2","name":"b"}]})"},
      {"Create",
       [](Service& s) {
         return Written(s.Create({}, {.Group = Group{}.SetName("a<b").SetCapacity(Capacity{}.SetTarget(0))}));
       },
       "POST", "/compute/azure/group", "/compute/azure/group?accountId=act-1",
       "{\"group\":{\"capacity\":{\"target\":0},\"name\":\"a\\u003cb\"}}\n",
       R"([{"id":"sig-1","name":"a"},{"id":"sig-2"}])"_json, R"({"group":{"id":"sig-1","name":"a"}})"},
      {"Read", [](Service& s) { return Written(s.Read({}, {.GroupID = sig()})); }, "GET", "/compute/azure/group/sig-1",
       "/compute/azure/group/sig-1?accountId=act-1", std::nullopt, R"([{"id":"sig-1","region":"eastus"}])"_json,
       R"({"group":{"id":"sig-1","region":"eastus"}})"},
      {"Update", [](Service& s) { return Written(s.Update({}, {.Group = Group{}.SetId("sig-1").SetName("web")})); },
       "PUT", "/compute/azure/group/sig-1", "/compute/azure/group/sig-1?accountId=act-1",
       "{\"group\":{\"name\":\"web\"}}\n", R"([{"id":"sig-1","name":"web"}])"_json,
       R"({"group":{"id":"sig-1","name":"web"}})"},
      {"Delete", [](Service& s) { return Written(s.Delete({}, {.GroupID = sig()})); }, "DELETE",
       "/compute/azure/group/sig-1", "/compute/azure/group/sig-1?accountId=act-1", std::nullopt,
       R"([{"id":"sig-1"}])"_json, "{}"},
      {"Status", [](Service& s) { return Written(s.Status({}, {.GroupID = sig()})); }, "GET",
       "/compute/azure/group/sig-1/status", "/compute/azure/group/sig-1/status?accountId=act-1", std::nullopt,
       R"([{"id":"vm-1","vmSize":"a1","createdAt":"2024-01-01T00:00:00Z"},{"state":"x"}])"_json,
       R"({"nodes":[{"id":"vm-1","vmSize":"a1","createdAt":"2024-01-01T00:00:00Z"},{"state":"x"}]})"},
      {"Detach",
       [](Service& s) {
         // The zero timeout and the false flag are set, so both must be in the body. The group id
         // goes into the path only. These keys are not in alphabetical order, unlike those of the
         // group record, so the expected text has to follow this order exactly.
         return Written(s.Detach({}, {.GroupID = sig(),
                                      .InstanceIDs = {"vm-1"},
                                      .ShouldDecrementTargetCapacity = true,
                                      .ShouldTerminateInstances = false,
                                      .DrainingTimeout = 0}));
       },
       "PUT", "/compute/azure/group/sig-1/detachNodes", "/compute/azure/group/sig-1/detachNodes?accountId=act-1",
       "{\"instancesToDetach\":[\"vm-1\"],\"shouldDecrementTargetCapacity\":true,\"shouldTerminateInstances\":false,"
       "\"drainingTimeout\":0}\n", R"([{"x":1}])"_json, "{}"},
      {"ListTasks", [](Service& s) { return Written(s.ListTasks({}, {})); }, "GET", "/azure/compute/task",
       "/azure/compute/task?accountId=act-1", std::nullopt, R"([{"id":"t-1"},{"id":"t-2"}])"_json,
       R"({"tasks":[{"id":"t-1"},{"id":"t-2"}]})"},
      {"CreateTask",
       [](Service& s) {
         // The task itself is the body, with no `task` key around it, whereas Create wraps its
         // record in `group`. Cron is set before the action but `action` is written first, so the
         // order of the setter calls has no effect on the bytes.
         return Written(s.CreateTask(
             {}, {.Task = Task{}.SetName("nightly").SetPolicies(
                               std::vector<TaskPolicy>{TaskPolicy{}.SetCron("0 1 * * *").SetAction("stop")})}));
       },
       "POST", "/azure/compute/task", "/azure/compute/task?accountId=act-1",
       "{\"name\":\"nightly\",\"policies\":[{\"action\":\"stop\",\"cron\":\"0 1 * * *\"}]}\n",
       R"([{"id":"t-1","name":"nightly"}])"_json, R"({"task":{"id":"t-1","name":"nightly"}})"},
      {"ReadTask", [](Service& s) { return Written(s.ReadTask({}, {.TaskID = "t-1"})); }, "GET",
       "/azure/compute/task/t-1", "/azure/compute/task/t-1?accountId=act-1", std::nullopt,
       R"([{"id":"t-1","state":"ENABLED"}])"_json, R"({"task":{"id":"t-1","state":"ENABLED"}})"},
      {"UpdateTask", [](Service& s) { return Written(s.UpdateTask({}, {.Task = Task{}.SetId("t-1").SetState("DISABLED")})); },
       "PUT", "/azure/compute/task/t-1", "/azure/compute/task/t-1?accountId=act-1", "{\"state\":\"DISABLED\"}\n",
       R"([{"id":"t-1","state":"DISABLED"}])"_json, R"({"task":{"id":"t-1","state":"DISABLED"}})"},
      {"DeleteTask", [](Service& s) { return Written(s.DeleteTask({}, {.TaskID = "t-1"})); }, "DELETE",
       "/azure/compute/task/t-1", "/azure/compute/task/t-1?accountId=act-1", std::nullopt, R"([{"id":"t-1"}])"_json,
       "{}"},
      {"Roll",
       [](Service& s) {
         // The answer starts with a null item on purpose: the output must keep it, so that the
         // second item is still the second. A grace period of 0 and a false drain flag are sent
         // because they are set.
         return Written(s.Roll({}, {.GroupID = sig(),
                                    .BatchSizePercentage = 33,
                                    .GracePeriod = 0,
                                    .Strategy = RollStrategy{.Action = "REPLACE", .ShouldDrainInstances = false}}));
       },
       "PUT", "/compute/azure/group/sig-1/roll", "/compute/azure/group/sig-1/roll?accountId=act-1",
       "{\"batchSizePercentage\":33,\"gracePeriod\":0,\"strategy\":{\"action\":\"REPLACE\",\"shouldDrainInstances\":false}}\n",
       R"([null,{"id":"r-1","status":"IN_PROGRESS","numOfBatches":3,"progress":{"unit":"percent","value":5}}])"_json,
       R"({"items":[null,{"id":"r-1","status":"IN_PROGRESS","numOfBatches":3,"progress":{"unit":"percent","value":5}}]})"},
      {"StopRoll",
       [](Service& s) {
         // Both ids go into the path and neither into the body, which keeps only the `roll`
         // record.
         return Written(s.StopRoll({}, {.GroupID = sig(), .RollID = "r-1", .Roll = Roll{}.SetStatus("STOPPED")}));
       },
       "PUT", "/compute/azure/group/sig-1/roll/r-1", "/compute/azure/group/sig-1/roll/r-1?accountId=act-1",
       "{\"roll\":{\"status\":\"STOPPED\"}}\n", R"([{"id":"r-1"}])"_json, "{}"},
      {"CreateNodeSignal",
       [](Service& s) { return Written(s.CreateNodeSignal({}, {.NodeID = "n-1", .PoolID = "p-1", .Signal = "vmReady"})); },
       "POST", "/compute/azure/node/signal", "/compute/azure/node/signal?accountId=act-1",
       "{\"nodeId\":\"n-1\",\"poolId\":\"p-1\",\"signal\":\"vmReady\"}\n", R"([{"nodeId":"n-1"}])"_json, "{}"},
      {"ScaleUp",
       [](Service& s) { return Written(s.Scale({}, {.GroupID = sig(), .ScaleType = "up", .Adjustment = 2})); }, "PUT",
       "/compute/azure/group/sig-1/scale/up", "/compute/azure/group/sig-1/scale/up?accountId=act-1&adjustment=2",
       "{\"type\":\"up\",\"adjustment\":2}\n", R"([{"x":1}])"_json, "{}"},
      {"ScaleDownNegative",
       [](Service& s) { return Written(s.Scale({}, {.GroupID = sig(), .ScaleType = "down", .Adjustment = -3})); },
       "PUT", "/compute/azure/group/sig-1/scale/down",
       "/compute/azure/group/sig-1/scale/down?accountId=act-1&adjustment=-3", "{\"type\":\"down\",\"adjustment\":-3}\n",
       nlohmann::json::array(), "{}"},
      {"ScaleWithoutAdjustment",
       [](Service& s) { return Written(s.Scale({}, {.GroupID = sig(), .ScaleType = "up"})); }, "PUT",
       "/compute/azure/group/sig-1/scale/up", "/compute/azure/group/sig-1/scale/up?accountId=act-1",
       "{\"type\":\"up\"}\n", nlohmann::json::array(), "{}"},
  };
}

// Among the rows, Scale sends its values twice: the type is in the path and the body, the
// adjustment in the query and the body. With `up` and 2 that is
// `/scale/up?accountId=act-1&adjustment=2` and `{"type":"up","adjustment":2}`. Without an
// adjustment both places leave it out instead of sending 0, and -3 keeps its sign in both.
TEST_F(AzureServiceTest, EachOperationSendsItsRequestAndDecodesItsAnswer) {
  ExpectOperations(*service_, operationCases(), "GROUP_DOESNT_EXIST");
}

// A 200 answer that is not JSON fails exactly the operations that read the
// answer.
TEST_F(AzureServiceTest, NonJsonAnswerFailsOnlyTheOperationsThatReadIt) {
  // One operation, the path its request will hit, and whether it has to parse the answer to
  // produce its output.
  struct Case {
    std::string name;
    std::string path;
    Call call;
    bool reads;
  };
  // The two roll status GETs can be here although they carry a body, since this test looks only at
  // the answer and the number of requests. An empty output does not tell whether an answer is
  // read: CreateNodeSignal yields `{}` in the table above and still has to fail here, while
  // Delete, Detach, DeleteTask, StopRoll and Scale must succeed.
  std::vector<Case> const cases = {
      {"List", "/compute/azure/group", [](Service& s) { return Written(s.List({}, {})); }, true},
      {"Create", "/compute/azure/group", [](Service& s) { return Written(s.Create({}, {.Group = Group{}})); }, true},
      {"Read", "/compute/azure/group/sig-1", [](Service& s) { return Written(s.Read({}, {.GroupID = sig()})); },
       true},
      {"Update", "/compute/azure/group/sig-1",
       [](Service& s) { return Written(s.Update({}, {.Group = Group{}.SetId("sig-1")})); }, true},
      {"Delete", "/compute/azure/group/sig-1", [](Service& s) { return Written(s.Delete({}, {.GroupID = sig()})); },
       false},
      {"Status", "/compute/azure/group/sig-1/status",
       [](Service& s) { return Written(s.Status({}, {.GroupID = sig()})); }, true},
      {"Detach", "/compute/azure/group/sig-1/detachNodes",
       [](Service& s) { return Written(s.Detach({}, {.GroupID = sig()})); }, false},
      {"ListTasks", "/azure/compute/task", [](Service& s) { return Written(s.ListTasks({}, {})); }, true},
      {"CreateTask", "/azure/compute/task", [](Service& s) { return Written(s.CreateTask({}, {.Task = Task{}})); },
       true},
      {"ReadTask", "/azure/compute/task/t-1", [](Service& s) { return Written(s.ReadTask({}, {.TaskID = "t-1"})); },
       true},
      {"UpdateTask", "/azure/compute/task/t-1",
       [](Service& s) { return Written(s.UpdateTask({}, {.Task = Task{}.SetId("t-1")})); }, true},
      {"DeleteTask", "/azure/compute/task/t-1",
       [](Service& s) { return Written(s.DeleteTask({}, {.TaskID = "t-1"})); }, false},
      {"Roll", "/compute/azure/group/sig-1/roll", [](Service& s) { return Written(s.Roll({}, {.GroupID = sig()})); },
       true},
      {"GetRollStatus", "/compute/azure/group/sig-1/roll/r-1",
       [](Service& s) { return Written(s.GetRollStatus({}, {.GroupID = sig(), .RollID = "r-1"})); }, true},
      {"ListRollStatus", "/compute/azure/group/sig-1/roll",
       [](Service& s) { return Written(s.ListRollStatus({}, {.GroupID = sig()})); }, true},
      {"StopRoll", "/compute/azure/group/sig-1/roll/r-1",
       [](Service& s) { return Written(s.StopRoll({}, {.GroupID = sig(), .RollID = "r-1"})); }, false},
      {"CreateNodeSignal", "/compute/azure/node/signal",
       [](Service& s) { return Written(s.CreateNodeSignal({}, {})); }, true},
      {"Scale", "/compute/azure/group/sig-1/scale/up",
       [](Service& s) { return Written(s.Scale({}, {.GroupID = sig(), .ScaleType = "up"})); }, false},
  };
  // Counts the rows that take the failing branch, so that the total can be checked after the loop.
  int reading = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the request count below would include those of earlier rows.
    api_->ClearRequests();
    // The star stands for any method, so one line serves GET, POST, PUT and DELETE rows alike. The
    // content type claims JSON, which leaves the text of the body as the one reason to fail.
    api_->Script("*", c.path, 1, Reply::Raw(200, "this is not JSON", "application/json"));
    auto out = c.call(*service_);
    // An answer that cannot be decoded must not cause a second attempt, so one request is expected
    // on both branches.
    EXPECT_EQ(api_->Requests().size(), 1u);
    if (c.reads) {
      ++reading;
      // Stops the test if there is a value, because the next line reads the error and may only do
      // so when there is one.
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().kind(), ErrorKind::kDecode) << out.error().message();
    } else {
      // The streamed message is evaluated only when the expectation fails, so `error()` is not
      // called on a result that holds a value.
      EXPECT_TRUE(out.has_value()) << out.error().message();
    }
  }
  // Of the 18 rows, 13 read the answer and 5 do not. A new row with `reads` set, or a flag
  // switched in an old one, has to be matched here.
  EXPECT_EQ(reading, 13);
}

// A path that needs an id is never built from an empty one (it would address
// the collection) nor from "." or ".." (another path once normalised).
TEST_F(AzureServiceTest, MissingOrDotIdsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    std::string name;
    Call call;
    // Text that the error must contain: the name of the id at fault.
    std::string mentions;
  };
  std::vector<Case> cases;
  // Four unusable ids times the 13 operations added below, plus the two cases after the loop, make
  // 54 cases.
  for (auto const& id : std::vector<std::optional<std::string>>{std::nullopt, "", ".", ".."}) {
    // Keeps nullopt and the empty string apart in the trace: the first reads `absent`, the second
    // shows as a pair of quotes.
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    // Capturing by reference is fine here because `add` is used only within this round, while
    // `id`-dependent text is copied into the case. Operations that name something other than
    // `groupId` pass a third argument.
    auto add = [&](std::string op, Call call, std::string mentions = "groupId") {
      cases.push_back({op + " with " + label, std::move(call), std::move(mentions)});
    };
    // The calls run after this loop has ended, so each lambda copies `id`; a reference would point
    // into a list that is gone by then.
    add("Read", [=](Service& s) { return Written(s.Read({}, {.GroupID = id})); });
    add("Update", [=](Service& s) {
      Group group;
      // Update takes its id from the record, not from an input member of its own. Assigning the
      // member directly leaves nullopt as plain absence, whereas the setter would also mark it as
      // null.
      group.ID = id;
      return Written(s.Update({}, {.Group = group}));
    });
    add("Delete", [=](Service& s) { return Written(s.Delete({}, {.GroupID = id})); });
    add("Status", [=](Service& s) { return Written(s.Status({}, {.GroupID = id})); });
    add("Detach", [=](Service& s) { return Written(s.Detach({}, {.GroupID = id})); });
    add("ReadTask", [=](Service& s) { return Written(s.ReadTask({}, {.TaskID = id})); }, "taskId");
    add("UpdateTask", [=](Service& s) {
      Task task;
      // As with the group, the id comes from the record and is assigned without the setter; the
      // error has to speak of `taskId`.
      task.ID = id;
      return Written(s.UpdateTask({}, {.Task = task}));
    }, "taskId");
    add("DeleteTask", [=](Service& s) { return Written(s.DeleteTask({}, {.TaskID = id})); }, "taskId");
    add("Roll", [=](Service& s) { return Written(s.Roll({}, {.GroupID = id})); });
    // The group id is a good one here, so the roll id is the only thing that can be refused.
    add("GetRollStatus", [=](Service& s) { return Written(s.GetRollStatus({}, {.GroupID = "sig-1", .RollID = id})); },
        "rollId");
    add("ListRollStatus", [=](Service& s) { return Written(s.ListRollStatus({}, {.GroupID = id})); });
    // The other way round from GetRollStatus: the roll id is good and the group id is at fault.
    add("StopRoll", [=](Service& s) { return Written(s.StopRoll({}, {.GroupID = id, .RollID = "r-1"})); });
    // The scale type is a path segment as well, so it is held to the same rule as the ids; `..`
    // would otherwise turn `scale/..` into the group's own path.
    add("ScaleType", [=](Service& s) { return Written(s.Scale({}, {.GroupID = "sig-1", .ScaleType = id})); }, "type");
  }
  // With no record at all there is nowhere to take the id from. The operation must report the id
  // as it does for an empty record and not reach into the absent one.
  cases.push_back({"Update without a group", [](Service& s) { return Written(s.Update({}, {})); }, "groupId"});
  cases.push_back({"UpdateTask without a task", [](Service& s) { return Written(s.UpdateTask({}, {})); }, "taskId"});

  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // No answer is scripted in this loop, since none of the calls may get as far as the server.
    api_->ClearRequests();
    auto out = c.call(*service_);
    ASSERT_FALSE(out.has_value());
    // The kind tells a refusal by the client from an error that the API sent back.
    EXPECT_EQ(out.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(out.error().message(), HasSubstr(c.mentions));
    // The error alone would not show when the check took place; the empty list shows that it came
    // before sending.
    EXPECT_THAT(api_->Requests(), IsEmpty());
  }
}

// The ids leave the body of the one request only: the caller's record keeps
// them, so the same input can be sent again (as the roll's retry does).
TEST_F(AzureServiceTest, CallersInputKeepsItsIds) {
  // Both inputs are built once, outside the loop, and passed again in the second round. That is
  // the point of the test, so they must not be rebuilt per attempt.
  UpdateGroupInput update{.Group = Group{}.SetId("sig-1").SetName("web")};
  RollGroupInput roll{.GroupID = "sig-1", .BatchSizePercentage = 10};
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    api_->ClearRequests();
    // Answers are scripted anew in each round, one for each of the two paths.
    api_->Script("PUT", "/compute/azure/group/sig-1", 1, Reply::Ok(R"([{"id":"sig-1"}])"_json));
    // An empty list of items is still a success for a roll.
    api_->Script("PUT", "/compute/azure/group/sig-1/roll", 1, Reply::Ok(nlohmann::json::array()));
    ASSERT_TRUE(service_->Update({}, update).has_value());
    ASSERT_TRUE(service_->Roll({}, roll).has_value());
    auto requests = api_->Requests();
    // Has to stop the test on a mismatch, because the next lines index into the list.
    ASSERT_EQ(requests.size(), 2u);
    // The path needs the id and the body must not have it. If the first round had cleared the id
    // in `update`, the second would be refused before sending.
    EXPECT_EQ(requests[0].body, "{\"group\":{\"name\":\"web\"}}\n");
    EXPECT_EQ(requests[1].body, "{\"batchSizePercentage\":10}\n");
  }
  EXPECT_EQ(update.Group->ID, "sig-1");
  EXPECT_EQ(roll.GroupID, "sig-1");
}

// Group and node times must be full date-times such as `2024-01-01T00:00:00Z`. Neither a word nor
// a bare date is accepted, and one bad time fails the whole operation with a decode error.
TEST_F(AzureServiceTest, TimesOfGroupsAndNodesAreChecked) {
  api_->Script("GET", "/compute/azure/group/sig-1", 1, Reply::Ok(R"([{"id":"sig-1","createdAt":"yesterday"}])"_json));
  auto read = service_->Read({}, {.GroupID = "sig-1"});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind(), ErrorKind::kDecode);
  // A date without a time of day is close to valid, which makes it a sharper test than
  // `yesterday`.
  api_->Script("GET", "/compute/azure/group/sig-1/status", 1, Reply::Ok(R"([{"createdAt":"2024-01-01"}])"_json));
  auto status = service_->Status({}, {.GroupID = "sig-1"});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().kind(), ErrorKind::kDecode);
}

// The two GETs that carry a body, on a recording transport.
class AzureServiceRecordedTest : public servicetest::RecordingServiceTest {
 protected:
  void SetUp() override {
    RecordingServiceTest::SetUp();
    // The same service as in the loopback fixture, but over the recording session, so the tests
    // can read the body of a GET from `transport_`.
    root_ = vandrell::New(*session_);
    service_ = root_->CloudProviderAzure();
  }

  std::unique_ptr<vandrell::Service> root_;
  std::shared_ptr<Service> service_;
};

TEST_F(AzureServiceRecordedTest, RollStatusesAreAGetWithABody) {
  // The answer has to be set before the call that uses it. Its `createdAt` is no time at all, on
  // purpose.
  Answer(200, R"({"items":[{"groupId":"sig-1","id":"r-1","status":"FINISHED","createdAt":"any text"}]})");
  auto one = service_->GetRollStatus({}, {.GroupID = "sig-1", .RollID = "r-1"});
  ASSERT_TRUE(one.has_value()) << one.error().message();
  ASSERT_TRUE(one->RollStatus.has_value());
  // A roll status keeps its time as the text that came, unlike groups and nodes, whose times are
  // checked while decoding.
  EXPECT_EQ(one->RollStatus->CreatedAt, "any text");

  Answer(200, R"({"items":[{"id":"r-1"},{"id":"r-2"}]})");
  auto all = service_->ListRollStatus({}, {.GroupID = "sig-1"});
  ASSERT_TRUE(all.has_value()) << all.error().message();
  // The list operation keeps all items, where the call above turned its single item into one
  // `RollStatus`.
  EXPECT_EQ(all->Items.size(), 2u);

  auto requests = transport_->Requests();
  // Nothing is cleared between the two calls, so both requests are here in the order they were
  // made.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].URL.RequestURI(), "/compute/azure/group/sig-1/roll/r-1?accountId=act-1");
  // The roll id is sent twice, in the path and in the body, while the group id is in the path
  // only.
  EXPECT_EQ(requests[0].Body, "{\"rollId\":\"r-1\"}\n");
  EXPECT_EQ(requests[1].Method, "GET");
  EXPECT_EQ(requests[1].URL.RequestURI(), "/compute/azure/group/sig-1/roll?accountId=act-1");
  // With nothing to put into it the body is still sent, as an empty object and a newline.
  EXPECT_EQ(requests[1].Body, "{}\n");
}

}  // namespace
}  // namespace tarvenix::apiclient::vandrell::azure
