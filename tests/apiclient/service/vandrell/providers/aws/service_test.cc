// The AWS group operations against a loopback fake of the API: what each one
// sends (method, path, sorted query, body bytes) and what it makes of a 200
// answer, an error answer and an answer without items.
#include "apiclient/service/vandrell/providers/aws/service.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/service/vandrell/service.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/marshal.h"
#include "tests/apiclient/client/fake_transport.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::vandrell::aws {
namespace {

using fake_api::Reply;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Call = std::function<Result<std::string>(Service&)>;
using OperationCase = servicetest::OperationCase<Service>;
using servicetest::Written;

// Gives each test its own root and AWS service over the loopback API. No call in these tests
// passes an account, yet the expected URIs carry accountId=act-1, so that parameter comes from the
// configuration in session_, not from an operation's input.
class AwsServiceTest : public servicetest::LoopbackServiceTest {
 protected:
  void SetUp() override {
    LoopbackServiceTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, not from this one.
    // Without this check the lines below would go on to dereference a session_ that may never have
    // been set.
    if (HasFatalFailure()) return;
    root_ = vandrell::New(*session_);
    service_ = root_->CloudProviderAWS();
  }

  // Declared before service_, so it is destroyed after it: members go in reverse order of
  // declaration.
  std::unique_ptr<vandrell::Service> root_;
  std::shared_ptr<Service> service_;
};

// Each row holds the name, the call, the method, the path, the full URI with its sorted query, the
// body (std::nullopt where none is sent), the items of the 200 answer and the output written back
// as text. Two rows add a last value, the output for an answer without items; the others rely on
// the default in OperationCase. Expected outputs follow the field order of the record, not of the
// answer: Status receives createdAt first and writes it last.
std::vector<OperationCase> operationCases() {
  // The rows outlive this function, so their lambdas capture sig by copy with [=]; a capture by
  // reference would dangle once the vector is returned.
  auto const sig = [] { return std::optional<std::string>("sig-1"); };
  return {
      {"List", [](Service& s) { return Written(s.List({}, {})); }, "GET", "/aws/ec2/group",
       "/aws/ec2/group?accountId=act-1", std::nullopt, R"([{"id":"sig-1"},{"id":"sig-2","name":"b"}])"_json,
       R"({"groups":[{"id":"sig-1"},{"id":"sig-2","name":"b"}]})"},
      {"Create",
       [](Service& s) {
         auto group = Group{}.SetName("a<b&c>").SetCapacity(Capacity{}.SetMinimum(0)).SetDescription(std::nullopt);
         return Written(s.Create({}, {.Group = group}));
       },
       "POST", "/aws/ec2/group", "/aws/ec2/group?accountId=act-1",
       "{\"group\":{\"capacity\":{\"minimum\":0},\"description\":null,\"name\":\"a\\u003cb\\u0026c\\u003e\"}}\n",
       R"([{"id":"sig-1","name":"a"},{"id":"sig-2"}])"_json, R"({"group":{"id":"sig-1","name":"a"}})"},
      {"Read", [=](Service& s) { return Written(s.Read({}, {.GroupID = sig()})); }, "GET", "/aws/ec2/group/sig-1",
       "/aws/ec2/group/sig-1?accountId=act-1", std::nullopt, R"([{"id":"sig-1","region":"eu-west-1"}])"_json,
       R"({"group":{"id":"sig-1","region":"eu-west-1"}})"},
      {"UpdateOneFlag",
       [](Service& s) {
         // The id moves out of the body into the path, leaving just the name under "group". A flag
         // set to false is still sent, as shouldResumeStateful=false, while the unset
         // AutoApplyTags leaves no trace in the query; absent and false are different inputs.
         return Written(s.Update({}, {.Group = Group{}.SetId("sig-1").SetName("web"), .ShouldResumeStateful = false}));
       },
       "PUT", "/aws/ec2/group/sig-1", "/aws/ec2/group/sig-1?accountId=act-1&shouldResumeStateful=false",
       "{\"group\":{\"name\":\"web\"}}\n", R"([{"id":"sig-1","name":"web"}])"_json,
       R"({"group":{"id":"sig-1","name":"web"}})"},
      {"UpdateBothFlags",
       [](Service& s) {
         // With the id taken out nothing remains in the group, and the body is still {"group":{}}
         // rather than missing. The query is sorted by name, so autoApplyTags precedes
         // shouldResumeStateful although the input sets them the other way round.
         return Written(
             s.Update({}, {.Group = Group{}.SetId("sig-1"), .ShouldResumeStateful = true, .AutoApplyTags = true}));
       },
       "PUT", "/aws/ec2/group/sig-1",
       "/aws/ec2/group/sig-1?accountId=act-1&autoApplyTags=true&shouldResumeStateful=true", "{\"group\":{}}\n",
       R"([{"id":"sig-1"}])"_json, R"({"group":{"id":"sig-1"}})"},
      {"DeleteWithoutDeallocation", [=](Service& s) { return Written(s.Delete({}, {.GroupID = sig()})); }, "DELETE",
       "/aws/ec2/group/sig-1", "/aws/ec2/group/sig-1?accountId=act-1", std::nullopt, R"([{"id":"sig-1"}])"_json, "{}"},
      {"DeleteWithDeallocation",
       [=](Service& s) {
         // The deallocation options are what give this DELETE a body; the row above sends none.
         // The group id stays in the path and is not repeated in the body, and ShouldDeleteVolumes
         // is written although it is false.
         return Written(s.Delete({}, {.GroupID = sig(),
                                      .StatefulDeallocation = StatefulDeallocation{.ShouldDeleteImages = true,
                                                                                   .ShouldDeleteVolumes = false}}));
       },
       "DELETE", "/aws/ec2/group/sig-1", "/aws/ec2/group/sig-1?accountId=act-1",
       "{\"statefulDeallocation\":{\"shouldDeleteImages\":true,\"shouldDeleteVolumes\":false}}\n",
       nlohmann::json::array(), "{}"},
      {"Status", [=](Service& s) { return Written(s.Status({}, {.GroupID = sig()})); }, "GET",
       "/aws/ec2/group/sig-1/status", "/aws/ec2/group/sig-1/status?accountId=act-1", std::nullopt,
       R"([{"createdAt":"2024-01-01T00:00:00Z","zudiDizianceRequestId":"sir-1","instanceId":"i-1"},{"status":"x"}])"_json,
       R"({"instances":[{"instanceId":"i-1","zudiDizianceRequestId":"sir-1","createdAt":"2024-01-01T00:00:00Z"},)"
       R"({"status":"x"}]})"},
      {"DeploymentStatus",
       [=](Service& s) { return Written(s.DeploymentStatus({}, {.GroupID = sig(), .RollID = "roll-1"})); }, "GET",
       "/aws/ec2/group/sig-1/roll/roll-1", "/aws/ec2/group/sig-1/roll/roll-1?accountId=act-1", std::nullopt,
       R"([{"id":"roll-1","status":"IN_PROGRESS","progress":{"unit":"percent","value":12.5}}])"_json,
       R"({"groupDeploymentStatus":[{"id":"roll-1","status":"IN_PROGRESS","progress":{"unit":"percent","value":12.5}}]})"},
      {"DeploymentStatusECS",
       [=](Service& s) { return Written(s.DeploymentStatusECS({}, {.GroupID = sig(), .RollID = "roll-1"})); }, "GET",
       "/aws/ec2/group/sig-1/clusterRoll/roll-1", "/aws/ec2/group/sig-1/clusterRoll/roll-1?accountId=act-1",
       std::nullopt, R"([{"id":"roll-1","status":"FINISHED"}])"_json,
       R"({"groupDeploymentStatus":[{"id":"roll-1","status":"FINISHED"}]})"},
      {"StopDeployment",
       [=](Service& s) {
         // The caller's status does not survive: "GO" goes in and "STOPPED" is what the body must
         // hold. The item in the answer is ignored, hence the output {}.
         return Written(
             s.StopDeployment({}, {.GroupID = sig(), .RollID = "roll-1", .Roll = aws::Roll{.Status = "GO"}}));
       },
       "PUT", "/aws/ec2/group/sig-1/roll/roll-1", "/aws/ec2/group/sig-1/roll/roll-1?accountId=act-1",
       "{\"roll\":{\"status\":\"STOPPED\"}}\n", R"([{"id":"roll-1"}])"_json, "{}"},
      {"Detach",
       [=](Service& s) {
         // ShouldTerminateInstances = false and DrainingTimeout = 0 must both appear in the body.
         // Dropping zero values on writing would make them look the same as fields the caller
         // never set.
         return Written(s.Detach({}, {.GroupID = sig(),
                                      .InstanceIDs = {"i-1", "i-2"},
                                      .ShouldDecrementTargetCapacity = true,
                                      .ShouldTerminateInstances = false,
                                      .DrainingTimeout = 0}));
       },
       "PUT", "/aws/ec2/group/sig-1/detachInstances", "/aws/ec2/group/sig-1/detachInstances?accountId=act-1",
       "{\"instancesToDetach\":[\"i-1\",\"i-2\"],\"shouldDecrementTargetCapacity\":true,"
       "\"shouldTerminateInstances\":false,\"drainingTimeout\":0}\n",
       nlohmann::json::array(), "{}"},
      {"Roll",
       [=](Service& s) {
         // The fields of the roll sit at the top level of the body, with no wrapping key, and the
         // group id appears only in the path. Both items of the answer are kept, in the order
         // received, unlike operations that return a single group.
         RollStrategy strategy = RollStrategy{}
                                     .SetAction("REPLACE_SERVER")
                                     .SetShouldDrainInstances(false)
                                     .SetOnFailure(OnFailure{}.SetActionType("DETACH_NEW").SetBatchNum(1));
         // Assigned to the field directly instead of through a setter, to show that both ways end
         // up in the body; it is written between action and onFailure.
         strategy.BatchMinHealthyPercentage = 50;
         return Written(s.Roll({}, {.GroupID = sig(),
                                    .BatchSizePercentage = 20,
                                    .GracePeriod = 300,
                                    .HealthCheckType = "ELB",
                                    .Strategy = strategy}));
       },
       "PUT", "/aws/ec2/group/sig-1/roll", "/aws/ec2/group/sig-1/roll?accountId=act-1",
       "{\"batchSizePercentage\":20,\"gracePeriod\":300,\"healthCheckType\":\"ELB\",\"strategy\":{\"action\":"
       "\"REPLACE_SERVER\",\"batchMinHealthyPercentage\":50,\"onFailure\":{\"actionType\":\"DETACH_NEW\","
       "\"batchNum\":1},\"shouldDrainInstances\":false}}\n",
       R"([{"id":"roll-1","status":"STARTING"},{"id":"roll-0","status":"FINISHED"}])"_json,
       R"({"groupDeploymentStatus":[{"id":"roll-1","status":"STARTING"},{"id":"roll-0","status":"FINISHED"}]})"},
      {"RollECS",
       [=](Service& s) {
         // Unlike Roll, this is a POST to clusterRoll and its settings are wrapped in a "roll"
         // key. Only the two fields that are set are written.
         return Written(
             s.RollECS({}, {.GroupID = sig(), .Roll = RollECSWrapper{.BatchSizePercentage = 30, .Comment = "c"}}));
       },
       "POST", "/aws/ec2/group/sig-1/clusterRoll", "/aws/ec2/group/sig-1/clusterRoll?accountId=act-1",
       "{\"roll\":{\"batchSizePercentage\":30,\"comment\":\"c\"}}\n", R"([{"id":"roll-2"}])"_json,
       R"({"groupDeploymentStatus":[{"id":"roll-2"}]})"},
      {"GetInstanceHealthiness", [=](Service& s) { return Written(s.GetInstanceHealthiness({}, {.GroupID = sig()})); },
       "GET", "/aws/ec2/group/sig-1/instanceHealthiness", "/aws/ec2/group/sig-1/instanceHealthiness?accountId=act-1",
       std::nullopt, R"([{"healthStatus":"HEALTHY","instanceId":"i-1"},{"healthStatus":"UNHEALTHY"}])"_json,
       R"({"instances":[{"instanceId":"i-1","healthStatus":"HEALTHY"},{"healthStatus":"UNHEALTHY"}]})"},
      {"ImportBeanstalkById",
       [](Service& s) {
         // The id takes precedence: with both given, the query has environmentId=e-1 and no
         // environmentName. The next row gives a name alone; there the blank becomes a plus sign,
         // and the unset region is still sent, as an empty region= parameter.
         return Written(s.ImportBeanstalkEnv(
             {}, ImportBeanstalkInput{.EnvironmentId = "e-1", .EnvironmentName = "ignored", .Region = "us-east-1"}));
       },
       "GET", "/aws/ec2/group/beanstalk/import",
       "/aws/ec2/group/beanstalk/import?accountId=act-1&environmentId=e-1&region=us-east-1", std::nullopt,
       R"([{"name":"beanstalk"}])"_json, R"({"group":{"name":"beanstalk"}})"},
      {"ImportBeanstalkByNameWithoutRegion",
       [](Service& s) { return Written(s.ImportBeanstalkEnv({}, ImportBeanstalkInput{.EnvironmentName = "my env"})); },
       "GET", "/aws/ec2/group/beanstalk/import",
       "/aws/ec2/group/beanstalk/import?accountId=act-1&environmentName=my+env&region=", std::nullopt,
       R"([{"name":"beanstalk"}])"_json, R"({"group":{"name":"beanstalk"}})"},
      {"StartBeanstalkMaintenance",
       [=](Service& s) { return Written(s.StartBeanstalkMaintenance({}, {.GroupID = sig()})); }, "PUT",
       "/aws/ec2/group/sig-1/beanstalk/maintenance/start",
       "/aws/ec2/group/sig-1/beanstalk/maintenance/start?accountId=act-1", std::nullopt,
       R"([{"status":"AWAITING_USER_UPDATE"}])"_json, "{}"},
      {"GetBeanstalkMaintenanceStatus",
       [=](Service& s) -> Result<std::string> {
         auto status = s.GetBeanstalkMaintenanceStatus({}, {.GroupID = sig()});
         if (!status) return status.error();
         return status->value_or("<none>");
       },
       "GET", "/aws/ec2/group/sig-1/beanstalk/maintenance/status",
       "/aws/ec2/group/sig-1/beanstalk/maintenance/status?accountId=act-1", std::nullopt,
       R"([{"status":"A"},{"status":"B"}])"_json, "B", "<none>"},
      {"FinishBeanstalkMaintenance",
       [=](Service& s) { return Written(s.FinishBeanstalkMaintenance({}, {.GroupID = sig()})); }, "PUT",
       "/aws/ec2/group/sig-1/beanstalk/maintenance/finish",
       "/aws/ec2/group/sig-1/beanstalk/maintenance/finish?accountId=act-1", std::nullopt, nlohmann::json::array(),
       "{}"},
      {"Scale",
       [=](Service& s) { return Written(s.Scale({}, {.GroupID = sig(), .ScaleType = "up", .Adjustment = 2})); }, "PUT",
       "/aws/ec2/group/sig-1/scale/up", "/aws/ec2/group/sig-1/scale/up?accountId=act-1&adjustment=2",
       "{\"type\":\"up\",\"adjustment\":2}\n",
       R"([{"newSpotRequests":[{"zudiDizianceRequestId":"sir-1","availabilityZone":"a","instanceType":"m5"}],
           "victimInstances":[{"instanceId":"i-1"}]}])"_json,
       R"({"items":[{"newSpotRequests":[{"zudiDizianceRequestId":"sir-1","availabilityZone":"a",)"
       R"("instanceType":"m5"}],"victimInstances":[{"instanceId":"i-1"}]}]})",
       R"({"items":[]})"},
      {"CreateSuspensions",
       [=](Service& s) {
         // The answer has two items and only the first ends up in suspendProcesses; the process
         // "OTHER" of the second must not show up. expiresAt is absent from the request and is
         // filled in by the answer.
         return Written(s.CreateSuspensions(
             {}, {.GroupID = sig(), .Suspensions = {Suspension{}.SetName("AUTO_SCALE").SetTTLInMinutes(30)}}));
       },
       "POST", "/aws/ec2/group/sig-1/suspension", "/aws/ec2/group/sig-1/suspension?accountId=act-1",
       "{\"suspensions\":[{\"name\":\"AUTO_SCALE\",\"ttlInMinutes\":30}]}\n",
       R"([{"suspensions":[{"name":"AUTO_SCALE","ttlInMinutes":30,"expiresAt":"2024-01-01T00:30:00Z"}],
           "processes":["AUTO_SCALE"]},{"processes":["OTHER"]}])"_json,
       R"({"suspendProcesses":{"suspensions":[{"expiresAt":"2024-01-01T00:30:00Z","name":"AUTO_SCALE",)"
       R"("ttlInMinutes":30}],"processes":["AUTO_SCALE"]}})"},
      {"ListSuspensions", [=](Service& s) { return Written(s.ListSuspensions({}, {.GroupID = sig()})); }, "GET",
       "/aws/ec2/group/sig-1/suspension", "/aws/ec2/group/sig-1/suspension?accountId=act-1", std::nullopt,
       R"([{"processes":["AUTO_SCALE","HEALTH_CHECK"]}])"_json,
       R"({"suspendProcesses":{"processes":["AUTO_SCALE","HEALTH_CHECK"]}})"},
      {"DeleteSuspensions",
       [=](Service& s) { return Written(s.DeleteSuspensions({}, {.GroupID = sig(), .Processes = {"AUTO_SCALE"}})); },
       "DELETE", "/aws/ec2/group/sig-1/suspension", "/aws/ec2/group/sig-1/suspension?accountId=act-1",
       "{\"processes\":[\"AUTO_SCALE\"]}\n", nlohmann::json::array(), "{}"},
  };
}

TEST_F(AwsServiceTest, EachOperationSendsItsRequestAndDecodesItsAnswer) {
  // GetGroupEvents has no row in the table and is tested on the recording fixture further down. An
  // operation added to the service needs its own row here to be covered.
  ExpectOperations(*service_, operationCases(), "GROUP_DOESNT_EXIST");
}

// A path that needs an id is never built from an empty one (it would address
// the collection) nor from "." or ".." (another path once normalised).
TEST_F(AwsServiceTest, MissingOrDotIdsAreRefusedBeforeAnythingIsSent) {
  // The mentions text must occur in the error message, which proves that the intended parameter
  // was refused and not another one of the same call.
  struct Case {
    std::string name;
    Call call;
    std::string mentions;
  };
  // The four values that cannot form a path segment. Each of the twenty calls added in the loop
  // runs with each of them, which with the single case after the loop makes 81 cases.
  auto const ids = std::vector<std::optional<std::string>>{std::nullopt, "", ".", ".."};
  std::vector<Case> cases;
  for (auto const& id : ids) {
    // The quotes keep an empty id readable in a failure trace: it shows as "" and differs from an
    // id that is absent.
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    // Captures by reference, which is fine because it is used only within this pass of the loop.
    // The stored calls run after the loop has ended, so they must capture id by copy instead; [=]
    // copies the string even though id is a reference.
    auto add = [&](std::string op, Call call, std::string mentions = "groupId") {
      cases.push_back({op + " with " + label, std::move(call), std::move(mentions)});
    };
    add("Read", [=](Service& s) { return Written(s.Read({}, {.GroupID = id})); });
    add("Update", [=](Service& s) {
      // The ID is assigned directly because a setter given std::nullopt marks a field as an
      // explicit null, as the description in the Create row shows. Here the absent id has to be
      // plainly unset.
      Group group;
      group.ID = id;
      return Written(s.Update({}, {.Group = group}));
    });
    add("Delete", [=](Service& s) { return Written(s.Delete({}, {.GroupID = id})); });
    add("Status", [=](Service& s) { return Written(s.Status({}, {.GroupID = id})); });
    // The group id is valid, so the roll id is the only thing left to refuse, and the message has
    // to name rollId. The cases for StopDeployment and the scale type are built the same way.
    add(
        "DeploymentStatusRollId",
        [=](Service& s) { return Written(s.DeploymentStatus({}, {.GroupID = "sig-1", .RollID = id})); }, "rollId");
    // The reverse of the case above: a good roll id, so the refusal must concern the group id.
    add("DeploymentStatusECSGroupId",
        [=](Service& s) { return Written(s.DeploymentStatusECS({}, {.GroupID = id, .RollID = "r-1"})); });
    add(
        "StopDeploymentRollId",
        [=](Service& s) { return Written(s.StopDeployment({}, {.GroupID = "sig-1", .RollID = id})); }, "rollId");
    add("Detach", [=](Service& s) { return Written(s.Detach({}, {.GroupID = id})); });
    add("Roll", [=](Service& s) { return Written(s.Roll({}, {.GroupID = id})); });
    add("RollECS", [=](Service& s) { return Written(s.RollECS({}, {.GroupID = id})); });
    add("GetInstanceHealthiness", [=](Service& s) { return Written(s.GetInstanceHealthiness({}, {.GroupID = id})); });
    add("GetGroupEvents", [=](Service& s) { return Written(s.GetGroupEvents({}, {.GroupID = id})); });
    // The Beanstalk maintenance operations spell the parameter groupID in their messages. The
    // substring match is case-sensitive, so the default "groupId" would not be found.
    add(
        "StartBeanstalkMaintenance",
        [=](Service& s) { return Written(s.StartBeanstalkMaintenance({}, {.GroupID = id})); }, "groupID");
    add(
        "GetBeanstalkMaintenanceStatus",
        [=](Service& s) -> Result<std::string> {
          auto status = s.GetBeanstalkMaintenanceStatus({}, {.GroupID = id});
          if (!status) return status.error();
          // Only gives the lambda the type that Call needs. If the call did succeed, the check for
          // an error below would fail whatever text is returned.
          return status->value_or("");
        },
        "groupID");
    add(
        "FinishBeanstalkMaintenance",
        [=](Service& s) { return Written(s.FinishBeanstalkMaintenance({}, {.GroupID = id})); }, "groupID");
    add("ScaleGroupId", [=](Service& s) { return Written(s.Scale({}, {.GroupID = id, .ScaleType = "up"})); });
    // The scale type is a path segment too (scale/up), so it is held to the same rule as the ids.
    add(
        "ScaleType", [=](Service& s) { return Written(s.Scale({}, {.GroupID = "sig-1", .ScaleType = id})); }, "type");
    add("CreateSuspensions", [=](Service& s) { return Written(s.CreateSuspensions({}, {.GroupID = id})); });
    add("ListSuspensions", [=](Service& s) { return Written(s.ListSuspensions({}, {.GroupID = id})); });
    add("DeleteSuspensions", [=](Service& s) { return Written(s.DeleteSuspensions({}, {.GroupID = id})); });
  }
  // Stands outside the loop because there is no id to vary: the group itself is absent. Update has
  // to notice this before it reads the group's ID and report it like a missing id.
  cases.push_back({"Update without a group", [](Service& s) { return Written(s.Update({}, {})); }, "groupId"});

  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the check for no requests about this case alone, without anything recorded earlier.
    api_->ClearRequests();
    auto out = c.call(*service_);
    // Has to be the fatal form: the lines below read error(), which is there only when the call
    // failed.
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(out.error().message(), HasSubstr(c.mentions));
    EXPECT_THAT(api_->Requests(), IsEmpty());
  }
}

TEST_F(AwsServiceTest, ImportBeanstalkEnvWithoutInputFailsAndSendsNothing) {
  // The input as a whole is optional for this operation, so std::nullopt means no input at all,
  // which is different from an input whose fields are empty.
  auto out = service_->ImportBeanstalkEnv({}, std::nullopt);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind(), ErrorKind::kValidation);
  EXPECT_THAT(api_->Requests(), IsEmpty());
}

// The ids leave the body of the one request only: the caller's record keeps
// them, so the same input can be sent again.
TEST_F(AwsServiceTest, CallersInputKeepsItsIds) {
  // Both inputs are built once, outside the loop, and passed unchanged to both attempts. If Update
  // or Roll removed the id from the caller's record rather than from a copy, the second attempt
  // would be refused for a missing id.
  UpdateGroupInput update{.Group = Group{}.SetId("sig-1").SetName("web")};
  RollGroupInput roll{.GroupID = "sig-1", .BatchSizePercentage = 10};
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    api_->ClearRequests();
    api_->Script("PUT", "/aws/ec2/group/sig-1", 1, Reply::Ok(R"([{"id":"sig-1"}])"_json));
    api_->Script("PUT", "/aws/ec2/group/sig-1/roll", 1, Reply::Ok(nlohmann::json::array()));
    ASSERT_TRUE(service_->Update({}, update).has_value());
    ASSERT_TRUE(service_->Roll({}, roll).has_value());
    auto requests = api_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Requests are recorded in the order sent: Update first, then Roll. Neither body holds the id,
    // although both inputs do.
    EXPECT_EQ(requests[0].body, "{\"group\":{\"name\":\"web\"}}\n");
    EXPECT_EQ(requests[1].body, "{\"batchSizePercentage\":10}\n");
  }
  EXPECT_EQ(update.Group->ID, "sig-1");
  EXPECT_EQ(roll.GroupID, "sig-1");
}

TEST_F(AwsServiceTest, AnswersThatDoNotDecodeFailTheOperation) {
  struct Case {
    std::string name;
    Reply reply;
    ErrorKind kind;
    std::string mentions;
  };
  // An empty mentions text matches every message, so for those rows the kind alone is checked.
  // 2023 was not a leap year, which makes 29 February a bad day, and 2024-13-01 has a month 13. In
  // FirstBadItemDecides the bad time of item one must be reported before the bad shape of item
  // two, so each item has to be fully checked, times included, before the next is decoded. A 201
  // with valid JSON is still an API error.
  std::vector<Case> cases = {
      {"ItemOfTheWrongShape", Reply::Ok(R"([{"id":"sig-1"},{"capacity":{"target":"two"}}])"_json), ErrorKind::kDecode,
       "cannot unmarshal string"},
      {"CreatedAtNotRfc3339", Reply::Ok(R"([{"id":"sig-1","createdAt":"yesterday"}])"_json), ErrorKind::kDecode,
       "\"yesterday\""},
      {"UpdatedAtWithBadDay", Reply::Ok(R"([{"updatedAt":"2023-02-29T10:00:00Z"}])"_json), ErrorKind::kDecode,
       "2023-02-29"},
      // The first item that does not decode decides, even when a later item
      // fails in another way.
      {"FirstBadItemDecides", Reply::Ok(R"([{"createdAt":"2024-13-01T00:00:00Z"},{"capacity":{"target":"two"}}])"_json),
       ErrorKind::kDecode, "2024-13-01"},
      {"ErrorAnswerThatIsNoEnvelope", Reply::Raw(502, "<html>bad gateway</html>"), ErrorKind::kDecode, ""},
      {"OtherSuccessStatus", Reply::Raw(201, "{}", "application/json"), ErrorKind::kApi, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    api_->Script("GET", "/aws/ec2/group/sig-1", 1, c.reply);
    auto out = service_->Read({}, {.GroupID = "sig-1"});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), c.kind) << out.error().message();
    EXPECT_THAT(out.error().message(), HasSubstr(c.mentions));
  }

  // Times of the other records are checked the same way.
  api_->Script("GET", "/aws/ec2/group/sig-1/status", 1, Reply::Ok(R"([{"createdAt":"2024-01-01"}])"_json));
  // A date without a time of day is not an RFC 3339 timestamp, so "2024-01-01" is refused here.
  auto status = service_->Status({}, {.GroupID = "sig-1"});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().kind(), ErrorKind::kDecode);
  api_->Script("GET", "/aws/ec2/group/sig-1/suspension", 1,
               Reply::Ok(R"([{"suspensions":[{"name":"AUTO_SCALE","expiresAt":"soon"}]}])"_json));
  auto suspensions = service_->ListSuspensions({}, {.GroupID = "sig-1"});
  ASSERT_FALSE(suspensions.has_value());
  EXPECT_EQ(suspensions.error().kind(), ErrorKind::kDecode);
  // But those a create answers come back as sent: the processes are
  // suspended, and the caller runs CheckTimes once it has kept the id.
  api_->Script("POST", "/aws/ec2/group/sig-1/suspension", 1,
               Reply::Ok(R"([{"suspensions":[{"name":"AUTO_SCALE","expiresAt":"soon"}]}])"_json));
  // The same item that made ListSuspensions fail just above is returned without an error here, bad
  // time included.
  auto made = service_->CreateSuspensions({}, {.GroupID = "sig-1"});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  ASSERT_TRUE(made->SuspendProcesses.has_value());
  // Run by hand on the returned record, the check reports the same kind of error that
  // ListSuspensions raises by itself.
  auto checked = CheckTimes(*made->SuspendProcesses);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().kind(), ErrorKind::kDecode);

  // Times with fractions and offsets are fine.
  api_->Script(
      "GET", "/aws/ec2/group/sig-1", 1,
      Reply::Ok(R"([{"createdAt":"2024-02-29T10:00:00.123456789+02:00","updatedAt":"2024-03-01T00:00:00Z"}])"_json));
  auto out = service_->Read({}, {.GroupID = "sig-1"});
  ASSERT_TRUE(out.has_value()) << out.error().message();
  ASSERT_TRUE(out->Group.has_value());
  // The time is kept as the text received: all nine fraction digits and the +02:00 offset survive,
  // with no conversion to UTC.
  EXPECT_EQ(out->Group->CreatedAt, "2024-02-29T10:00:00.123456789+02:00");
}

// The root works on its own configuration: the session's, then the given
// ones laid over it; the session itself is left as it was.
TEST_F(AwsServiceTest, RootMergesGivenConfigurationsOverTheSessions) {
  // A second root from the same session, with another account's configuration on top. service_ was
  // made in SetUp from the session alone, so comparing the two shows both the merge and that the
  // session kept its own values.
  auto root = vandrell::New(*session_, OtherAccount());
  ExpectLaterConfigurationWins<Service>(*root->CloudProviderAWS(), *service_, "/aws/ec2/group/sig-1",
                                        [](Service& s) { return s.Read({}, {.GroupID = "sig-1"}).has_value(); });
}

// GetGroupEvents sends its input as the body of a GET, which the loopback
// server does not read; its requests are checked on a recording transport.
class AwsServiceRecordedTest : public servicetest::RecordingServiceTest {
 protected:
  void SetUp() override {
    RecordingServiceTest::SetUp();
    root_ = vandrell::New(*session_);
    service_ = root_->CloudProviderAWS();
  }

  std::unique_ptr<vandrell::Service> root_;
  std::shared_ptr<Service> service_;
};

TEST_F(AwsServiceRecordedTest, GetGroupEventsSendsItsInputAsTheBodyOfAGet) {
  struct Case {
    std::string name;
    int status;
    std::string response;
    std::optional<std::string> wantOutput;  // absent: an API error is expected
  };
  std::vector<Case> cases = {
      {"ItemsDecoded", 200,
       R"({"status":{"code":200},"items":[{"groupId":"sig-1","eventType":"GROUP_UPDATED",)"
       R"("subEvents":[{"type":"launch","newSpots":[{"zudiDizianceRequestId":"sir-1"}],)"
       R"("newInstances":[{"instanceId":"i-9"}]}]}]})",
       // Entries of "newInstances" are kept, their content is dropped.
       R"({"groupEvents":[{"groupId":"sig-1","eventType":"GROUP_UPDATED","subEvents":[{"type":"launch",)"
       R"("newSpots":[{"zudiDizianceRequestId":"sir-1"}],"newInstances":[{}]}]}]})"},
      {"NoItems", 200, R"({"status":{"code":200},"items":[]})", "{}"},
      {"ErrorEnvelope", 400,
       R"({"status":{"code":400},"errors":[{"code":"GROUP_DOESNT_EXIST","message":"Group not found"}]})", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.status, c.response);
    // The transport's list is not cleared between cases, so the test checks that it grew by
    // exactly one.
    auto before = transport_->Requests().size();
    auto out = service_->GetGroupEvents({}, {.GroupID = "sig-1", .FromDate = "2024-01-01"});
    if (c.wantOutput) {
      // This row must succeed before the output is dereferenced; the message is streamed so that a
      // failure shows what the service reported.
      ASSERT_TRUE(out.has_value()) << out.error().message();
      EXPECT_EQ(*jsonutil::Marshal(*out), *c.wantOutput);
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().kind(), ErrorKind::kApi);
      EXPECT_TRUE(out.error().HasCode("GROUP_DOESNT_EXIST")) << out.error().message();
    }
    auto requests = transport_->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().Method, "GET");
    // fromDate is sent twice, in the query and in the body. The body also repeats the group id
    // from the path, which the other operations on a group leave out.
    EXPECT_EQ(requests.back().URL.RequestURI(), "/aws/ec2/group/sig-1/events?accountId=act-1&fromDate=2024-01-01");
    EXPECT_EQ(requests.back().Body, "{\"groupId\":\"sig-1\",\"fromDate\":\"2024-01-01\"}\n");
  }
}

// A value that goes into a path is one segment: slashes, question marks and
// the like are escaped, so an id cannot reach another endpoint.
TEST_F(AwsServiceRecordedTest, PathValuesStayInTheirSegment) {
  struct Case {
    std::string name;
    Call call;
    std::string wantURI;
  };
  // "../x?y=1" is accepted because only a value that is exactly "." or ".." is refused; its slash,
  // question mark and equals sign become %2F, %3F and %3D, so it remains one segment. A blank in a
  // path is written %20, while the query of the Beanstalk import writes it as a plus sign.
  std::vector<Case> cases = {
      {"GroupIdWithSlashAndQuery", [](Service& s) { return Written(s.Read({}, {.GroupID = "../x?y=1"})); },
       "/aws/ec2/group/..%2Fx%3Fy%3D1?accountId=act-1"},
      {"RollIdWithSlash",
       [](Service& s) { return Written(s.DeploymentStatus({}, {.GroupID = "sig-1", .RollID = "r/1"})); },
       "/aws/ec2/group/sig-1/roll/r%2F1?accountId=act-1"},
      {"ScaleTypeWithBlankAndHash",
       [](Service& s) { return Written(s.Scale({}, {.GroupID = "sig-1", .ScaleType = "up #2"})); },
       "/aws/ec2/group/sig-1/scale/up%20%232?accountId=act-1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list of items is enough for all three operations, as only the request URI matters
    // here.
    Answer(200, R"({"status":{"code":200},"items":[]})");
    auto out = c.call(*service_);
    ASSERT_TRUE(out.has_value()) << out.error().message();
    // Guards the next line: calling back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(transport_->Requests().empty());
    EXPECT_EQ(transport_->Requests().back().URL.RequestURI(), c.wantURI);
  }
}

// A group that cannot be written (a field given no value and later a value)
// fails the call before anything is sent.
TEST_F(AwsServiceRecordedTest, GroupThatCannotBeWrittenIsNotSent) {
  // The first SetTarget marks the field as null and the second gives it a value without removing
  // the mark; writing the group finds the contradiction and names the field. The id is set so that
  // Update gets past its id check and fails on the writing itself.
  auto const broken = Group{}.SetId("sig-1").SetCapacity(Capacity{}.SetTarget(std::nullopt).SetTarget(2));
  std::vector<std::pair<std::string, Call>> cases = {
      {"Create", [=](Service& s) { return Written(s.Create({}, {.Group = broken})); }},
      {"Update", [=](Service& s) { return Written(s.Update({}, {.Group = broken})); }},
  };
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    auto out = call(*service_);
    ASSERT_FALSE(out.has_value());
    EXPECT_THAT(out.error().message(), HasSubstr("field \"Target\" in `nullFields` has non-empty value"));
    // Nothing is cleared between the two cases, so the list has to be empty after both.
    EXPECT_THAT(transport_->Requests(), IsEmpty());
  }
}

// Operations that decode nothing accept any 200 answer.
TEST_F(AwsServiceTest, UndecodedAnswersMayHoldAnything) {
  // Neither the body nor the content type fits JSON; the status 200 alone makes the call a
  // success. Read would try to decode the same body, so this holds only for operations whose
  // output stays empty.
  api_->Script("DELETE", "/aws/ec2/group/sig-1", 1, Reply::Raw(200, "not json at all", "text/plain"));
  auto out = service_->Delete({}, {.GroupID = "sig-1"});
  EXPECT_TRUE(out.has_value()) << out.error().message();
}

}  // namespace
}  // namespace tarvenix::apiclient::vandrell::aws
