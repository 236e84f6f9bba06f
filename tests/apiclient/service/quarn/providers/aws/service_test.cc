// The cluster service's operations against a loopback fake of the API: what
// each one sends (method, path, query, body bytes) and what it makes of a 200
// answer, an error answer and an answer without items; refused ids; the times
// and progress values of answers.
#include "apiclient/service/quarn/providers/aws/service.h"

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
#include "apiclient/service/quarn/service.h"
#include "apiclient/session/session.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::quarn::aws {
namespace {

using fake_api::Reply;
using servicetest::Written;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Call = std::function<Result<std::string>(Service&)>;
using OperationCase = servicetest::OperationCase<Service>;

// Holds the root service and the cluster service made from it, both bound to the loopback session
// of the base fixture. GoogleTest builds a new fixture for each test, so scripted answers and
// recorded requests do not carry over from one test to the next.
class QuarnServiceTest : public servicetest::LoopbackServiceTest {
 protected:
  void SetUp() override {
    LoopbackServiceTest::SetUp();
    // The ASSERT in the base SetUp returns from that function only, not from this one. Without
    // this check a fake that failed to start would leave session_ null, and the next line would
    // dereference it.
    if (HasFatalFailure()) return;
    root_ = quarn::New(*session_);
    service_ = root_->CloudProviderAWS();
  }

  // Members are destroyed in reverse order, so service_ lets go first, then root_, and after both
  // of them the session and the fake API in the base class.
  std::unique_ptr<quarn::Service> root_;
  std::shared_ptr<Service> service_;
};

// Assigns the ids to the fields directly instead of going through setters. An absent id therefore
// stays simply absent and leaves no entry in nullFields, which is what the tests for missing ids
// need.
RollSpec rollSpec(std::optional<std::string> clusterId, std::optional<std::string> rollId = std::nullopt) {
  RollSpec spec;
  spec.ClusterID = std::move(clusterId);
  spec.ID = std::move(rollId);
  return spec;
}

// Works for Roll and ECSRoll alike, since both have a ClusterID member. As in rollSpec, the field
// is assigned directly, so std::nullopt means absent and not null.
template <class R>
R rollOf(std::optional<std::string> clusterId) {
  R roll;
  roll.ClusterID = std::move(clusterId);
  return roll;
}

// Every operation but ListResourceSuggestions, whose GET carries a body that
// the loopback server does not read (AnswersOnARecordingTransport below).
std::vector<OperationCase> operationCases() {
  // The calls below capture these helpers by value with [=]. They run after this function has
  // returned, so a capture by reference would dangle.
  auto const c1 = [] { return std::optional<std::string>("c-1"); };
  auto const ls1 = [] { return std::optional<std::string>("ls-1"); };
  // A row lists name, call, method, decoded path, target with query, body, answer items and
  // expected output. No row gives the ninth member, so an answer with an empty item list is
  // expected to yield {} for all of them, list operations included. The three ListLaunchSpecs rows
  // tell the filter's states apart: "c-1" sends quarnId=c-1, empty text still sends quarnId= with
  // nothing after it, and an absent id drops the parameter.
  return {
      // ---- Kubernetes clusters ----
      {"ListClusters", [](Service& s) { return Written(s.ListClusters({}, {})); }, "GET", "/quarn/aws/k8s/cluster",
       "/quarn/aws/k8s/cluster?accountId=act-1", std::nullopt, R"([{"id":"c-1"},{"id":"c-2","name":"b"}])"_json,
       R"({"clusters":[{"id":"c-1"},{"id":"c-2","name":"b"}]})"},
      {"CreateCluster",
       [](Service& s) {
         auto cluster = Cluster{}
                            .SetName("a<b")
                            .SetCapacity(Capacity{}.SetMinimum(0))
                            .SetStrategy(Strategy{}.SetSpotPercentage(33.5))
                            .SetRegion(std::nullopt);
         return Written(s.CreateCluster({}, {.Cluster = cluster}));
       },
       "POST", "/quarn/aws/k8s/cluster", "/quarn/aws/k8s/cluster?accountId=act-1",
       "{\"cluster\":{\"capacity\":{\"minimum\":0},\"name\":\"a\\u003cb\",\"region\":null,"
       "\"strategy\":{\"spotPercentage\":33.5}}}\n",
       R"([{"id":"c-1","name":"a"},{"id":"c-2"}])"_json, R"({"cluster":{"id":"c-1","name":"a"}})"},
      {"ReadCluster", [=](Service& s) { return Written(s.ReadCluster({}, {.ClusterID = c1()})); }, "GET",
       "/quarn/aws/k8s/cluster/c-1", "/quarn/aws/k8s/cluster/c-1?accountId=act-1", std::nullopt,
       R"([{"id":"c-1","createdAt":"2024-02-29T10:00:00.5+02:00","strategy":{"spotPercentage":12.5}}])"_json,
       R"({"cluster":{"createdAt":"2024-02-29T10:00:00.5+02:00","id":"c-1","strategy":{"spotPercentage":12.5}}})"},
      {"UpdateCluster",
       [](Service& s) {
         // The id "c-1" moves from the record into the path and is missing from the expected body,
         // which keeps the name and the null autoScaler.
         return Written(
             s.UpdateCluster({}, {.Cluster = Cluster{}.SetId("c-1").SetName("web").SetAutoScaler(std::nullopt)}));
       },
       "PUT", "/quarn/aws/k8s/cluster/c-1", "/quarn/aws/k8s/cluster/c-1?accountId=act-1",
       "{\"cluster\":{\"autoScaler\":null,\"name\":\"web\"}}\n", R"([{"id":"c-1","name":"web"}])"_json,
       R"({"cluster":{"id":"c-1","name":"web"}})"},
      {"DeleteCluster", [=](Service& s) { return Written(s.DeleteCluster({}, {.ClusterID = c1()})); }, "DELETE",
       "/quarn/aws/k8s/cluster/c-1", "/quarn/aws/k8s/cluster/c-1?accountId=act-1", std::nullopt,
       R"([{"id":"c-1"}])"_json, "{}"},
      // ---- Rolls ----
      {"ListRolls", [=](Service& s) { return Written(s.ListRolls({}, {.ClusterID = c1()})); }, "GET",
       "/quarn/aws/k8s/cluster/c-1/roll", "/quarn/aws/k8s/cluster/c-1/roll?accountId=act-1", std::nullopt,
       R"([{"id":"r-1","quarnId":"c-1","status":"FINISHED","createdAt":"2024-01-01T00:00:00Z"},{"id":"r-2"}])"_json,
       R"({"rolls":[{"id":"r-1","quarnId":"c-1","status":"FINISHED","createdAt":"2024-01-01T00:00:00Z"},)"
       R"({"id":"r-2"}]})"},
      {"CreateRoll",
       [=](Service& s) {
         // The cluster id is needed for the path and must not appear in the body. The spec's own
         // ID stays absent, because a roll that is being created has none yet.
         auto spec = rollSpec(c1());
         spec.SetBatchSizePercentage(20).SetDisableLaunchSpecAutoScaling(true).SetComment("c");
         return Written(s.CreateRoll({}, {.Roll = spec}));
       },
       "POST", "/quarn/aws/k8s/cluster/c-1/roll", "/quarn/aws/k8s/cluster/c-1/roll?accountId=act-1",
       "{\"roll\":{\"batchSizePercentage\":20,\"comment\":\"c\",\"disableLaunchSpecAutoScaling\":true}}\n",
       R"([{"id":"r-1","numOfBatches":5,"currentBatch":1}])"_json,
       R"({"roll":{"id":"r-1","currentBatch":1,"numOfBatches":5}})"},
      {"ReadRoll", [=](Service& s) { return Written(s.ReadRoll({}, {.RollID = "r-1", .ClusterID = c1()})); }, "GET",
       "/quarn/aws/k8s/cluster/c-1/roll/r-1", "/quarn/aws/k8s/cluster/c-1/roll/r-1?accountId=act-1", std::nullopt,
       R"([{"id":"r-1","launchSpecIds":["ls-1"],"progress":{"unit":"percent","value":40}}])"_json,
       R"({"roll":{"id":"r-1","progress":{"unit":"percent","value":40},"launchSpecIds":["ls-1"]}})"},
      {"UpdateRoll",
       [=](Service& s) {
         // Both ids go into the path here, cluster first and roll second, which leaves the status
         // as the whole body.
         auto spec = rollSpec(c1(), "r-1");
         spec.SetStatus("STOPPED");
         return Written(s.UpdateRoll({}, {.Roll = spec}));
       },
       "PUT", "/quarn/aws/k8s/cluster/c-1/roll/r-1", "/quarn/aws/k8s/cluster/c-1/roll/r-1?accountId=act-1",
       "{\"roll\":{\"status\":\"STOPPED\"}}\n", R"([{"id":"r-1","status":"STOPPED"}])"_json,
       R"({"roll":{"id":"r-1","status":"STOPPED"}})"},
      {"Roll",
       [=](Service& s) {
         // The empty instance list set here must not show up in the body, by the rule that empty
         // lists are left out. The answer's createdAt, "2024-01-01 10:00", is not RFC 3339 text
         // and is still expected back unchanged, since this operation does not check times.
         auto roll = rollOf<aws::Roll>(c1());
         roll.SetBatchSizePercentage(20).SetDisableLaunchSpecAutoscaling(true).SetInstanceIDs(
             std::vector<std::string>{});
         return Written(s.Roll({}, {.Roll = roll}));
       },
       "POST", "/quarn/aws/k8s/cluster/c-1/roll", "/quarn/aws/k8s/cluster/c-1/roll?accountId=act-1",
       "{\"roll\":{\"batchSizePercentage\":20,\"disableLaunchSpecAutoscaling\":true}}\n",
       R"([{"quarnId":"c-1","id":"r-1","status":"IN_PROGRESS","createdAt":"2024-01-01 10:00"}])"_json,
       R"({"clusterDeploymentStatus":{"quarnId":"c-1","id":"r-1","status":"IN_PROGRESS",)"
       R"("createdAt":"2024-01-01 10:00"}})"},
      // ---- Nodes ----
      {"ListClusterInstances", [=](Service& s) { return Written(s.ListClusterInstances({}, {.ClusterID = c1()})); },
       "GET", "/quarn/aws/k8s/cluster/c-1/instances", "/quarn/aws/k8s/cluster/c-1/instances?accountId=act-1",
       std::nullopt,
       R"([{"instanceId":"i-1","zudiDizianceRequestId":"sir-1","createdAt":"2024-01-01T00:00:00Z"},{"status":"x"}])"_json,
       R"({"instances":[{"instanceId":"i-1","zudiDizianceRequestId":"sir-1","createdAt":"2024-01-01T00:00:00Z"},)"
       R"({"status":"x"}]})"},
      {"DetachClusterInstances",
       [=](Service& s) {
         // Both switches are given and both are sent, the false one too. The answer carries an
         // item, but the output is {} because this operation returns nothing from its answer.
         return Written(s.DetachClusterInstances({}, {.ClusterID = c1(),
                                                      .InstanceIDs = {"i-1", "i-2"},
                                                      .ShouldDecrementTargetCapacity = true,
                                                      .ShouldTerminateInstances = false}));
       },
       "PUT", "/quarn/aws/k8s/cluster/c-1/detachInstances",
       "/quarn/aws/k8s/cluster/c-1/detachInstances?accountId=act-1",
       "{\"instancesToDetach\":[\"i-1\",\"i-2\"],\"shouldDecrementTargetCapacity\":true,"
       "\"shouldTerminateInstances\":false}\n",
       R"([{"id":"c-1"}])"_json, "{}"},
      // ---- Kubernetes launch specs ----
      {"ListLaunchSpecsOfACluster", [=](Service& s) { return Written(s.ListLaunchSpecs({}, {.QuarnID = c1()})); },
       "GET", "/quarn/aws/k8s/launchSpec", "/quarn/aws/k8s/launchSpec?accountId=act-1&quarnId=c-1", std::nullopt,
       R"([{"id":"ls-1","quarnId":"c-1"},{"id":"ls-2"}])"_json,
       R"({"launchSpecs":[{"id":"ls-1","quarnId":"c-1"},{"id":"ls-2"}]})"},
      {"ListLaunchSpecsWithAnEmptyClusterId",
       [](Service& s) { return Written(s.ListLaunchSpecs({}, {.QuarnID = ""})); }, "GET", "/quarn/aws/k8s/launchSpec",
       "/quarn/aws/k8s/launchSpec?accountId=act-1&quarnId=", std::nullopt, R"([{"id":"ls-1"}])"_json,
       R"({"launchSpecs":[{"id":"ls-1"}]})"},
      {"ListLaunchSpecsOfAllClusters", [](Service& s) { return Written(s.ListLaunchSpecs({}, {})); }, "GET",
       "/quarn/aws/k8s/launchSpec", "/quarn/aws/k8s/launchSpec?accountId=act-1", std::nullopt,
       R"([{"id":"ls-1"}])"_json, R"({"launchSpecs":[{"id":"ls-1"}]})"},
      {"CreateLaunchSpec",
       [](Service& s) {
         // quarnId stays in this body, unlike the ids of updates: a create addresses the
         // collection, so the path has no place for it. AutoScale{} goes out as {} and the
         // security groups as null, which keeps "empty" and "cleared" apart.
         auto spec =
             LaunchSpec{}.SetQuarnId("c-1").SetName("n").SetAutoScale(AutoScale{}).SetSecurityGroupIDs(std::nullopt);
         return Written(s.CreateLaunchSpec({}, {.LaunchSpec = spec}));
       },
       "POST", "/quarn/aws/k8s/launchSpec", "/quarn/aws/k8s/launchSpec?accountId=act-1",
       "{\"launchSpec\":{\"autoScale\":{},\"name\":\"n\",\"quarnId\":\"c-1\",\"securityGroupIds\":null}}\n",
       R"([{"id":"ls-1","quarnId":"c-1"},{"id":"ls-2"}])"_json, R"({"launchSpec":{"id":"ls-1","quarnId":"c-1"}})"},
      {"ReadLaunchSpec", [=](Service& s) { return Written(s.ReadLaunchSpec({}, {.LaunchSpecID = ls1()})); }, "GET",
       "/quarn/aws/k8s/launchSpec/ls-1", "/quarn/aws/k8s/launchSpec/ls-1?accountId=act-1", std::nullopt,
       R"([{"id":"ls-1","taints":[{"key":"k","value":"v","effect":"NoSchedule"}]}])"_json,
       R"({"launchSpec":{"id":"ls-1","taints":[{"effect":"NoSchedule","key":"k","value":"v"}]}})"},
      {"UpdateLaunchSpec",
       [](Service& s) {
         // The launch spec's id is taken out of the body and into the path; the empty autoScale
         // record is still sent as {}.
         return Written(s.UpdateLaunchSpec(
             {}, {.LaunchSpec = LaunchSpec{}.SetId("ls-1").SetImageId("ami-1").SetAutoScale(AutoScale{})}));
       },
       "PUT", "/quarn/aws/k8s/launchSpec/ls-1", "/quarn/aws/k8s/launchSpec/ls-1?accountId=act-1",
       "{\"launchSpec\":{\"autoScale\":{},\"imageId\":\"ami-1\"}}\n", R"([{"id":"ls-1"}])"_json,
       R"({"launchSpec":{"id":"ls-1"}})"},
      {"DeleteLaunchSpec", [=](Service& s) { return Written(s.DeleteLaunchSpec({}, {.LaunchSpecID = ls1()})); },
       "DELETE", "/quarn/aws/k8s/launchSpec/ls-1", "/quarn/aws/k8s/launchSpec/ls-1?accountId=act-1", std::nullopt,
       R"([{"id":"ls-1"}])"_json, "{}"},
      // ---- ECS clusters ----
      {"ListECSClusters", [](Service& s) { return Written(s.ListECSClusters({}, {})); }, "GET",
       "/quarn/aws/ecs/cluster", "/quarn/aws/ecs/cluster?accountId=act-1", std::nullopt,
       R"([{"id":"e-1","clusterName":"ecs-a"},{"id":"e-2"}])"_json,
       R"({"clusters":[{"clusterName":"ecs-a","id":"e-1"},{"id":"e-2"}]})"},
      {"CreateECSCluster",
       [](Service& s) {
         // The setters run name, clusterName, strategy, while the body expects clusterName first.
         // The false inside the strategy must be sent, as it is a value and not an absence.
         auto cluster = ECSCluster{}.SetName("q").SetClusterName("ecs-a").SetECSStrategy(
             ECSStrategy{}.SetUtilizeReservedInstances(false));
         return Written(s.CreateECSCluster({}, {.Cluster = cluster}));
       },
       "POST", "/quarn/aws/ecs/cluster", "/quarn/aws/ecs/cluster?accountId=act-1",
       "{\"cluster\":{\"clusterName\":\"ecs-a\",\"name\":\"q\",\"strategy\":{\"utilizeReservedInstances\":false}}}\n",
       R"([{"id":"e-1"},{"id":"e-2"}])"_json, R"({"cluster":{"id":"e-1"}})"},
      {"ReadECSCluster", [](Service& s) { return Written(s.ReadECSCluster({}, {.ClusterID = "e-1"})); }, "GET",
       "/quarn/aws/ecs/cluster/e-1", "/quarn/aws/ecs/cluster/e-1?accountId=act-1", std::nullopt,
       R"([{"id":"e-1","updatedAt":"2024-03-01T00:00:00Z"}])"_json,
       R"({"cluster":{"id":"e-1","updatedAt":"2024-03-01T00:00:00Z"}})"},
      {"UpdateECSCluster",
       [](Service& s) {
         // With the id moved to the path, the null strategy is all that is left. It shows that a
         // setter whose name differs from its field still clears the right key through a full
         // request.
         return Written(s.UpdateECSCluster({}, {.Cluster = ECSCluster{}.SetId("e-1").SetECSStrategy(std::nullopt)}));
       },
       "PUT", "/quarn/aws/ecs/cluster/e-1", "/quarn/aws/ecs/cluster/e-1?accountId=act-1",
       "{\"cluster\":{\"strategy\":null}}\n", R"([{"id":"e-1"}])"_json, R"({"cluster":{"id":"e-1"}})"},
      {"DeleteECSCluster", [](Service& s) { return Written(s.DeleteECSCluster({}, {.ClusterID = "e-1"})); }, "DELETE",
       "/quarn/aws/ecs/cluster/e-1", "/quarn/aws/ecs/cluster/e-1?accountId=act-1", std::nullopt,
       R"([{"id":"e-1"}])"_json, "{}"},
      {"RollECS",
       [](Service& s) {
         // The ECS roll takes its path from ClusterID just as the Kubernetes one does. The
         // answer's currentBatch of 0 has to come back in the output, so a zero that was received
         // is not mistaken for an absent value.
         auto roll = rollOf<ECSRoll>("e-1");
         roll.SetBatchSizePercentage(20);
         return Written(s.RollECS({}, {.Roll = roll}));
       },
       "POST", "/quarn/aws/ecs/cluster/e-1/roll", "/quarn/aws/ecs/cluster/e-1/roll?accountId=act-1",
       "{\"roll\":{\"batchSizePercentage\":20}}\n",
       R"([{"quarnId":"e-1","id":"r-1","status":"STARTED","currentBatch":0}])"_json,
       R"({"clusterDeploymentStatus":{"quarnId":"e-1","id":"r-1","status":"STARTED","currentBatch":0}})"},
      // ---- ECS launch specs ----
      {"ListECSLaunchSpecs", [](Service& s) { return Written(s.ListECSLaunchSpecs({}, {.QuarnID = "e-1"})); }, "GET",
       "/quarn/aws/ecs/launchSpec", "/quarn/aws/ecs/launchSpec?accountId=act-1&quarnId=e-1", std::nullopt,
       R"([{"id":"els-1"},{"id":"els-2"}])"_json, R"({"launchSpecs":[{"id":"els-1"},{"id":"els-2"}]})"},
      {"CreateECSLaunchSpec",
       [](Service& s) {
         // A list with one record in it is written in full, in contrast to an empty one, and
         // quarnId remains in the body because this is a create.
         auto spec = ECSLaunchSpec{}.SetQuarnId("e-1").SetAttributes(
             std::vector<ECSAttribute>{ECSAttribute{}.SetKey("k").SetValue("v")});
         return Written(s.CreateECSLaunchSpec({}, {.LaunchSpec = spec}));
       },
       "POST", "/quarn/aws/ecs/launchSpec", "/quarn/aws/ecs/launchSpec?accountId=act-1",
       "{\"launchSpec\":{\"attributes\":[{\"key\":\"k\",\"value\":\"v\"}],\"quarnId\":\"e-1\"}}\n",
       R"([{"id":"els-1"}])"_json, R"({"launchSpec":{"id":"els-1"}})"},
      {"ReadECSLaunchSpec", [](Service& s) { return Written(s.ReadECSLaunchSpec({}, {.LaunchSpecID = "els-1"})); },
       "GET", "/quarn/aws/ecs/launchSpec/els-1", "/quarn/aws/ecs/launchSpec/els-1?accountId=act-1", std::nullopt,
       R"([{"id":"els-1","autoScale":{"headrooms":[{"cpuPerUnit":1,"gpuPerUnit":2}]}}])"_json,
       R"({"launchSpec":{"autoScale":{"headrooms":[{"cpuPerUnit":1}]},"id":"els-1"}})"},
      {"UpdateECSLaunchSpec",
       [](Service& s) {
         // Clearing the security groups takes std::nullopt; an empty list would have been left
         // out, and the service would have been sent no change at all.
         return Written(s.UpdateECSLaunchSpec(
             {}, {.LaunchSpec = ECSLaunchSpec{}.SetId("els-1").SetSecurityGroupIDs(std::nullopt)}));
       },
       "PUT", "/quarn/aws/ecs/launchSpec/els-1", "/quarn/aws/ecs/launchSpec/els-1?accountId=act-1",
       "{\"launchSpec\":{\"securityGroupIds\":null}}\n", R"([{"id":"els-1"}])"_json,
       R"({"launchSpec":{"id":"els-1"}})"},
      {"DeleteECSLaunchSpec", [](Service& s) { return Written(s.DeleteECSLaunchSpec({}, {.LaunchSpecID = "els-1"})); },
       "DELETE", "/quarn/aws/ecs/launchSpec/els-1", "/quarn/aws/ecs/launchSpec/els-1?accountId=act-1", std::nullopt,
       R"([{"id":"els-1"}])"_json, "{}"},
  };
}

// Runs each row three times, against its items, an empty item list and an error envelope, and
// compares the request after each run. A new operation is covered by adding a row to
// operationCases.
TEST_F(QuarnServiceTest, EachOperationSendsItsRequestAndDecodesItsAnswer) {
  // The error code is the same for all rows, launch specs included; what matters is that the code
  // sent by the fake is found again in the returned error.
  ExpectOperations(*service_, operationCases(), "CLUSTER_DOESNT_EXIST");
}

// A path that needs an id is never built from an empty one (it would address
// the collection) nor from "." or ".." (another path once normalised); an
// update or roll without its record has no id at all.
TEST_F(QuarnServiceTest, MissingOrDotIdsAreRefusedBeforeAnythingIsSent) {
  // mentions is the parameter name that the error message has to contain, so that a refusal for
  // some other reason does not pass as the right one.
  struct Case {
    std::string name;
    Call call;
    std::string mentions;
  };
  // With 23 uses of add in the loop below, these four ids give 92 cases; the eight calls without a
  // record bring the total to 100.
  auto const ids = std::vector<std::optional<std::string>>{std::nullopt, "", ".", ".."};
  std::vector<Case> cases;
  for (auto const& id : ids) {
    // Quoting the id keeps the traces readable: the empty id shows up as "" and cannot be confused
    // with the absent one.
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    // Captures by reference, which is fine because add is used only within this pass of the loop.
    // The calls handed to it outlive the pass, so they capture id by value. The arguments put the
    // parameter name before the call to keep the long lambda last, and are reordered here to fit
    // Case.
    auto add = [&](std::string op, std::string mentions, Call call) {
      cases.push_back({op + " with " + label, std::move(call), std::move(mentions)});
    };
    add("ReadCluster", "clusterId", [=](Service& s) { return Written(s.ReadCluster({}, {.ClusterID = id})); });
    add("UpdateCluster", "clusterId", [=](Service& s) {
      // The field is assigned directly because SetId(std::nullopt) would also note a null, and the
      // case would then no longer be about an id that is simply absent.
      Cluster cluster;
      cluster.ID = id;
      return Written(s.UpdateCluster({}, {.Cluster = cluster}));
    });
    add("DeleteCluster", "clusterId", [=](Service& s) { return Written(s.DeleteCluster({}, {.ClusterID = id})); });
    add("ListRolls", "clusterId", [=](Service& s) { return Written(s.ListRolls({}, {.ClusterID = id})); });
    add("CreateRoll", "clusterId", [=](Service& s) { return Written(s.CreateRoll({}, {.Roll = rollSpec(id)})); });
    // Operations with two ids are tried with one bad id at a time while the other is valid. The
    // message must then name the bad one, which a check that looked at only one of them would not
    // manage.
    add("ReadRollClusterId", "clusterId",
        [=](Service& s) { return Written(s.ReadRoll({}, {.RollID = "r-1", .ClusterID = id})); });
    add("ReadRollRollId", "rollId",
        [=](Service& s) { return Written(s.ReadRoll({}, {.RollID = id, .ClusterID = "c-1"})); });
    add("UpdateRollClusterId", "clusterId",
        [=](Service& s) { return Written(s.UpdateRoll({}, {.Roll = rollSpec(id, "r-1")})); });
    add("UpdateRollRollId", "rollId",
        [=](Service& s) { return Written(s.UpdateRoll({}, {.Roll = rollSpec("c-1", id)})); });
    add("Roll", "clusterId", [=](Service& s) { return Written(s.Roll({}, {.Roll = rollOf<aws::Roll>(id)})); });
    add("ListClusterInstances", "clusterId",
        [=](Service& s) { return Written(s.ListClusterInstances({}, {.ClusterID = id})); });
    // The instance list is left empty as well, yet the message has to speak of the cluster id.
    add("DetachClusterInstances", "clusterId",
        [=](Service& s) { return Written(s.DetachClusterInstances({}, {.ClusterID = id})); });
    // The expected name is quarnId here although the value ends up in a cluster path, as this
    // operation's input calls its field QuarnID.
    add("ListResourceSuggestions", "quarnId",
        [=](Service& s) { return Written(s.ListResourceSuggestions({}, {.QuarnID = id})); });
    add("ReadLaunchSpec", "launchSpecId",
        [=](Service& s) { return Written(s.ReadLaunchSpec({}, {.LaunchSpecID = id})); });
    add("UpdateLaunchSpec", "launchSpecId", [=](Service& s) {
      LaunchSpec spec;
      spec.ID = id;
      return Written(s.UpdateLaunchSpec({}, {.LaunchSpec = spec}));
    });
    add("DeleteLaunchSpec", "launchSpecId",
        [=](Service& s) { return Written(s.DeleteLaunchSpec({}, {.LaunchSpecID = id})); });
    add("ReadECSCluster", "clusterId", [=](Service& s) { return Written(s.ReadECSCluster({}, {.ClusterID = id})); });
    add("UpdateECSCluster", "clusterId", [=](Service& s) {
      ECSCluster cluster;
      cluster.ID = id;
      return Written(s.UpdateECSCluster({}, {.Cluster = cluster}));
    });
    add("DeleteECSCluster", "clusterId",
        [=](Service& s) { return Written(s.DeleteECSCluster({}, {.ClusterID = id})); });
    add("RollECS", "clusterId", [=](Service& s) { return Written(s.RollECS({}, {.Roll = rollOf<ECSRoll>(id)})); });
    add("ReadECSLaunchSpec", "launchSpecId",
        [=](Service& s) { return Written(s.ReadECSLaunchSpec({}, {.LaunchSpecID = id})); });
    add("UpdateECSLaunchSpec", "launchSpecId", [=](Service& s) {
      ECSLaunchSpec spec;
      spec.ID = id;
      return Written(s.UpdateECSLaunchSpec({}, {.LaunchSpec = spec}));
    });
    add("DeleteECSLaunchSpec", "launchSpecId",
        [=](Service& s) { return Written(s.DeleteECSLaunchSpec({}, {.LaunchSpecID = id})); });
  }
  // These inputs hold no record, so the id has to be looked for without dereferencing an empty
  // optional. UpdateRoll lacks both of its ids in this state, and the message is expected to
  // mention clusterId.
  std::vector<Case> const withoutRecord = {
      {"UpdateCluster without a cluster", [](Service& s) { return Written(s.UpdateCluster({}, {})); }, "clusterId"},
      {"CreateRoll without a roll", [](Service& s) { return Written(s.CreateRoll({}, {})); }, "clusterId"},
      {"UpdateRoll without a roll", [](Service& s) { return Written(s.UpdateRoll({}, {})); }, "clusterId"},
      {"Roll without a roll", [](Service& s) { return Written(s.Roll({}, {})); }, "clusterId"},
      {"UpdateLaunchSpec without a launch spec", [](Service& s) { return Written(s.UpdateLaunchSpec({}, {})); },
       "launchSpecId"},
      {"UpdateECSCluster without a cluster", [](Service& s) { return Written(s.UpdateECSCluster({}, {})); },
       "clusterId"},
      {"RollECS without a roll", [](Service& s) { return Written(s.RollECS({}, {})); }, "clusterId"},
      {"UpdateECSLaunchSpec without a launch spec", [](Service& s) { return Written(s.UpdateECSLaunchSpec({}, {})); },
       "launchSpecId"},
  };
  cases.insert(cases.end(), withoutRecord.begin(), withoutRecord.end());

  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // No answer is scripted for these calls, since they should fail before a request is made.
    auto out = c.call(*service_);
    // Has to be an ASSERT: the lines after it read the error, which a successful result does not
    // have.
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(out.error().message(), HasSubstr(c.mentions));
  }
  // The recorded requests are not cleared between cases, so this one check after the loop covers
  // the whole run.
  EXPECT_THAT(api_->Requests(), IsEmpty());
}

// The ids leave the body of the one request only: the caller's record keeps
// them, so the same input can be sent again.
TEST_F(QuarnServiceTest, CallersInputKeepsItsIds) {
  // The three inputs are built once, outside the loop, so the second attempt works on whatever the
  // first one left behind.
  UpdateClusterInput update{.Cluster = Cluster{}.SetId("c-1").SetName("web")};
  RollClusterInput roll{.Roll = rollOf<aws::Roll>("c-1")};
  roll.Roll->SetBatchSizePercentage(20);
  // Holds nothing but its two ids. Once they have gone into the path the record is empty, and the
  // body expected below is {"roll":{}} rather than no body.
  UpdateRollInput rollUpdate{.Roll = rollSpec("c-1", "r-1")};
  // If an operation removed the ids from the caller's record instead of from a copy, the second
  // attempt would be refused for want of an id.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // Without this the second attempt would find six requests, and the indexes below would point
    // at those of the first.
    api_->ClearRequests();
    api_->Script("PUT", "/quarn/aws/k8s/cluster/c-1", 1, Reply::Ok(R"([{"id":"c-1"}])"_json));
    // An answer without items counts as success for the roll operations, so an empty list is
    // enough here.
    api_->Script("POST", "/quarn/aws/k8s/cluster/c-1/roll", 1, Reply::Ok(nlohmann::json::array()));
    api_->Script("PUT", "/quarn/aws/k8s/cluster/c-1/roll/r-1", 1, Reply::Ok(nlohmann::json::array()));
    ASSERT_TRUE(service_->UpdateCluster({}, update).has_value());
    ASSERT_TRUE(service_->Roll({}, roll).has_value());
    ASSERT_TRUE(service_->UpdateRoll({}, rollUpdate).has_value());
    auto requests = api_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The requests are compared in the order of the calls above. None of the three bodies may
    // contain an id, although each of the inputs has at least one.
    EXPECT_EQ(requests[0].body, "{\"cluster\":{\"name\":\"web\"}}\n");
    EXPECT_EQ(requests[1].body, "{\"roll\":{\"batchSizePercentage\":20}}\n");
    EXPECT_EQ(requests[2].body, "{\"roll\":{}}\n");
  }
  // Looks at the inputs directly as well, once both attempts are over.
  EXPECT_EQ(update.Cluster->ID, "c-1");
  EXPECT_EQ(roll.Roll->ClusterID, "c-1");
  EXPECT_EQ(rollUpdate.Roll->ClusterID, "c-1");
  EXPECT_EQ(rollUpdate.Roll->ID, "r-1");
}

// Times that the service sets must be RFC 3339 text, in every record that
// has them but the two roll statuses that the roll operations answer, which
// keep the text as sent.
TEST_F(QuarnServiceTest, TimesInAnswersAreCheckedExceptInRollStatuses) {
  // decodes tells which way a row goes: false expects a decode error about the time, true expects
  // the bad time to come back in the output unchanged.
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    Call call;
    bool decodes;
  };
  // CreateRoll and Roll post to the same path and get the same answer, yet the first must fail and
  // the second succeed: the check depends on the record that is decoded, not on the endpoint. The
  // other creates also let the time through, so a caller does not lose the id of something that
  // now exists because of a bad timestamp.
  std::vector<Case> const cases = {
      {"ReadCluster", "GET", "/quarn/aws/k8s/cluster/c-1",
       [](Service& s) { return Written(s.ReadCluster({}, {.ClusterID = "c-1"})); }, false},
      {"ListRolls", "GET", "/quarn/aws/k8s/cluster/c-1/roll",
       [](Service& s) { return Written(s.ListRolls({}, {.ClusterID = "c-1"})); }, false},
      {"ReadRoll", "GET", "/quarn/aws/k8s/cluster/c-1/roll/r-1",
       [](Service& s) { return Written(s.ReadRoll({}, {.RollID = "r-1", .ClusterID = "c-1"})); }, false},
      {"CreateRoll", "POST", "/quarn/aws/k8s/cluster/c-1/roll",
       [](Service& s) { return Written(s.CreateRoll({}, {.Roll = rollSpec("c-1")})); }, false},
      {"ListClusterInstances", "GET", "/quarn/aws/k8s/cluster/c-1/instances",
       [](Service& s) { return Written(s.ListClusterInstances({}, {.ClusterID = "c-1"})); }, false},
      {"ReadLaunchSpec", "GET", "/quarn/aws/k8s/launchSpec/ls-1",
       [](Service& s) { return Written(s.ReadLaunchSpec({}, {.LaunchSpecID = "ls-1"})); }, false},
      {"ListECSClusters", "GET", "/quarn/aws/ecs/cluster",
       [](Service& s) { return Written(s.ListECSClusters({}, {})); }, false},
      {"ListECSLaunchSpecs", "GET", "/quarn/aws/ecs/launchSpec",
       [](Service& s) { return Written(s.ListECSLaunchSpecs({}, {})); }, false},
      {"Roll", "POST", "/quarn/aws/k8s/cluster/c-1/roll",
       [](Service& s) { return Written(s.Roll({}, {.Roll = rollOf<aws::Roll>("c-1")})); }, true},
      // A created record comes back as sent: its id is kept before the caller
      // checks its times (CheckTimes).
      {"CreateCluster", "POST", "/quarn/aws/k8s/cluster",
       [](Service& s) { return Written(s.CreateCluster({}, {.Cluster = aws::Cluster{}})); }, true},
      {"CreateLaunchSpec", "POST", "/quarn/aws/k8s/launchSpec",
       [](Service& s) { return Written(s.CreateLaunchSpec({}, {.LaunchSpec = aws::LaunchSpec{}})); }, true},
      {"CreateECSCluster", "POST", "/quarn/aws/ecs/cluster",
       [](Service& s) { return Written(s.CreateECSCluster({}, {.Cluster = ECSCluster{}})); }, true},
      {"CreateECSLaunchSpec", "POST", "/quarn/aws/ecs/launchSpec",
       [](Service& s) { return Written(s.CreateECSLaunchSpec({}, {.LaunchSpec = ECSLaunchSpec{}})); }, true},
      {"RollECS", "POST", "/quarn/aws/ecs/cluster/e-1/roll",
       [](Service& s) { return Written(s.RollECS({}, {.Roll = rollOf<ECSRoll>("e-1")})); }, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows get the same item, with a valid id and a createdAt that is no time at all, so the
    // differing results come from the operations alone. Each row scripts its own answer just
    // before its call, which matters where rows share a method and path.
    api_->Script(c.method, c.path, 1, Reply::Ok(R"([{"id":"x-1","createdAt":"yesterday"}])"_json));
    auto out = c.call(*service_);
    if (c.decodes) {
      ASSERT_TRUE(out.has_value()) << out.error().message();
      // The offending text must survive as it was sent, neither dropped nor rewritten.
      EXPECT_THAT(*out, HasSubstr("\"createdAt\":\"yesterday\""));
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().kind(), ErrorKind::kDecode);
      // The message quotes the value that failed, which lets a reader find it in the answer.
      EXPECT_THAT(out.error().message(), HasSubstr("\"yesterday\""));
    }
  }

  // The first item that does not decode decides, even when a later item
  // fails in another way.
  api_->Script("GET", "/quarn/aws/k8s/cluster", 1,
               Reply::Ok(R"([{"updatedAt":"2023-02-29T10:00:00Z"},{"capacity":{"target":"two"}}])"_json));
  // 2023 is not a leap year, so 29 February has the right shape but is not a real date. The second
  // item fails for another reason, text where a number belongs. The message must speak of the
  // date, which shows that items are decoded in order and the first failure ends the work.
  auto list = service_->ListClusters({}, {});
  ASSERT_FALSE(list.has_value());
  EXPECT_THAT(list.error().message(), HasSubstr("2023-02-29"));
}

// A started roll reports its progress with a fraction, for Kubernetes and ECS
// clusters alike.
TEST_F(QuarnServiceTest, RollProgressKeepsItsFraction) {
  // One answer serves both operations. The fraction in 12.5 is the point of the test: an integer
  // field would refuse it or lose the half.
  auto const answer = R"([{"id":"r-1","status":"IN_PROGRESS","progress":{"unit":"percent","value":12.5}}])"_json;
  api_->Script("POST", "/quarn/aws/k8s/cluster/c-1/roll", 1, Reply::Ok(answer));
  api_->Script("POST", "/quarn/aws/ecs/cluster/e-1/roll", 1, Reply::Ok(answer));
  auto k8s = service_->Roll({}, {.Roll = rollOf<aws::Roll>("c-1")});
  auto ecs = service_->RollECS({}, {.Roll = rollOf<ECSRoll>("e-1")});
  ASSERT_TRUE(k8s.has_value()) << k8s.error().message();
  ASSERT_TRUE(ecs.has_value()) << ecs.error().message();
  // The status and the progress inside it are both optional. They are checked together before the
  // values are read, because reading through an empty one is undefined.
  ASSERT_TRUE(k8s->RollClusterStatus && k8s->RollClusterStatus->Progress);
  ASSERT_TRUE(ecs->RollClusterStatus && ecs->RollClusterStatus->Progress);
  EXPECT_EQ(k8s->RollClusterStatus->Progress->Value, 12.5);
  EXPECT_EQ(ecs->RollClusterStatus->Progress->Value, 12.5);
}

// Whether the body of a 200 answer matters depends on the operation: one that returns a record
// must be able to decode it, while a delete or a detach goes by the status alone.
TEST_F(QuarnServiceTest, AnswersThatAreNoEnvelopeFailAndUndecodedAnswersMayHoldAnything) {
  // The status says success but the body is HTML, so the read has to fail as a decode error and
  // not return an empty launch spec.
  api_->Script("GET", "/quarn/aws/k8s/launchSpec/ls-1", 1, Reply::Raw(200, "<html>ok</html>", "text/html"));
  auto read = service_->ReadLaunchSpec({}, {.LaunchSpecID = "ls-1"});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind(), ErrorKind::kDecode);

  // Text that is not JSON and an entirely empty body are both accepted below, because neither
  // operation takes anything from its answer.
  api_->Script("DELETE", "/quarn/aws/k8s/launchSpec/ls-1", 1, Reply::Raw(200, "not json at all", "text/plain"));
  api_->Script("PUT", "/quarn/aws/k8s/cluster/c-1/detachInstances", 1, Reply::Raw(200, "", "text/plain"));
  EXPECT_TRUE(service_->DeleteLaunchSpec({}, {.LaunchSpecID = "ls-1"}).has_value());
  EXPECT_TRUE(service_->DetachClusterInstances({}, {.ClusterID = "c-1"}).has_value());
}

// The root works on its own configuration: the session's, then the given
// ones laid over it; the session itself is left as it was.
TEST_F(QuarnServiceTest, RootMergesGivenConfigurationsOverTheSessions) {
  // The local root is kept until the end of the test, and the service taken from it in the call
  // below lives until that call returns. service_ comes from the fixture's own root, so its
  // request must still carry act-1 after the other one has sent act-2. The template argument has
  // to be written out, since it cannot be deduced from a lambda passed as a std::function.
  auto root = quarn::New(*session_, OtherAccount());
  ExpectLaterConfigurationWins<Service>(*root->CloudProviderAWS(), *service_, "/quarn/aws/k8s/cluster/c-1",
                                        [](Service& s) { return s.ReadCluster({}, {.ClusterID = "c-1"}).has_value(); });
}

// ListResourceSuggestions sends its input as the body of a GET, which the
// loopback server does not read; its requests are checked on a recording
// transport, as are ids that would leave their path segment.
class QuarnServiceRecordedTest : public servicetest::RecordingServiceTest {
 protected:
  // Needs no check for a fatal failure, unlike the loopback fixture: the base SetUp starts no
  // server and contains no ASSERT that could stop it halfway.
  void SetUp() override {
    RecordingServiceTest::SetUp();
    root_ = quarn::New(*session_);
    service_ = root_->CloudProviderAWS();
  }

  // Declared in the same order as in the loopback fixture, so the service is released before its
  // root and both before the session.
  std::unique_ptr<quarn::Service> root_;
  std::shared_ptr<Service> service_;
};

// The input travels twice: the cluster id in the path and the body, the namespace in the query
// string and the body. The test pins both places, so a change to one of them does not go
// unnoticed.
TEST_F(QuarnServiceRecordedTest, ListResourceSuggestionsSendsItsInputAsTheBodyOfAGet) {
  // response is only the inner part of the answer; Answer wraps it in the envelope before it is
  // queued.
  struct Case {
    std::string name;
    ListResourceSuggestionsInput input;
    int status;
    std::string response;
    std::string wantURI;
    std::string wantBody;
    std::optional<std::string> wantOutput;  // absent: an API error is expected
  };
  // In the body quarnId comes before namespace, so this input is written in member order and not
  // with sorted keys. An absent namespace disappears from the query and the body alike. The empty
  // second item of the first answer is kept as {} in the output, whereas a list with no items at
  // all gives {} for the whole output.
  std::vector<Case> const cases = {
      {"WithANamespace",
       {.QuarnID = "c-1", .Namespace = "web"},
       200,
       R"({"items":[{"deploymentName":"api","namespace":"web","suggestedCPU":250,"requestedCPU":500},{}]})",
       "/quarn/aws/k8s/cluster/c-1/rightSizing/resourceSuggestion?accountId=act-1&namespace=web",
       "{\"quarnId\":\"c-1\",\"namespace\":\"web\"}\n",
       R"({"suggestions":[{"deploymentName":"api","namespace":"web","suggestedCPU":250,"requestedCPU":500},{}]})"},
      {"WithoutANamespace",
       {.QuarnID = "c-1"},
       200,
       R"({"items":[]})",
       "/quarn/aws/k8s/cluster/c-1/rightSizing/resourceSuggestion?accountId=act-1",
       "{\"quarnId\":\"c-1\"}\n",
       "{}"},
      {"ErrorEnvelope",
       {.QuarnID = "c-1"},
       400,
       R"({"errors":[{"code":"CLUSTER_DOESNT_EXIST","message":"Cluster not found"}]})",
       "/quarn/aws/k8s/cluster/c-1/rightSizing/resourceSuggestion?accountId=act-1",
       "{\"quarnId\":\"c-1\"}\n",
       std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer has to be queued before the call, as the transport replies from its queue.
    Answer(c.status, c.response);
    auto out = Written(service_->ListResourceSuggestions({}, c.input));
    // An absent wantOutput marks the row that expects an API error. The request is checked after
    // either outcome, because a call that ends in an error has sent one too.
    if (c.wantOutput) {
      ASSERT_TRUE(out.has_value()) << out.error().message();
      EXPECT_EQ(*out, *c.wantOutput);
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_TRUE(out.error().HasCode("CLUSTER_DOESNT_EXIST")) << out.error().message();
    }
    // The transport is not cleared between rows, so the last entry belongs to this row's call. The
    // list is held in a local because sent refers into it.
    auto const requests = transport_->Requests();
    ASSERT_FALSE(requests.empty());
    auto const& sent = requests.back();
    EXPECT_EQ(sent.Method, "GET");
    EXPECT_EQ(sent.URL.RequestURI(), c.wantURI);
    EXPECT_EQ(sent.Body, c.wantBody);
  }
}

// A value that goes into a path is one segment: slashes, question marks and
// the like are escaped, so an id cannot reach another endpoint.
TEST_F(QuarnServiceRecordedTest, PathValuesStayInTheirSegment) {
  // Each value contains characters that would otherwise end the segment or start a query or
  // fragment. "../x?y=1" becomes ..%2Fx%3Fy%3D1: the dots stay, but with the slash escaped they no
  // longer form a segment of their own. In "ls #2" the space becomes %20 and the hash %23. An id
  // of exactly ".." cannot be rescued by escaping, which is why such ids are refused outright.
  std::vector<std::pair<Call, std::string>> const cases = {
      {[](Service& s) { return Written(s.ReadCluster({}, {.ClusterID = "../x?y=1"})); },
       "/quarn/aws/k8s/cluster/..%2Fx%3Fy%3D1?accountId=act-1"},
      {[](Service& s) { return Written(s.ReadRoll({}, {.RollID = "r/1", .ClusterID = "c-1"})); },
       "/quarn/aws/k8s/cluster/c-1/roll/r%2F1?accountId=act-1"},
      {[](Service& s) { return Written(s.ReadECSLaunchSpec({}, {.LaunchSpecID = "ls #2"})); },
       "/quarn/aws/ecs/launchSpec/ls%20%232?accountId=act-1"},
  };
  for (auto const& [call, wantURI] : cases) {
    SCOPED_TRACE(wantURI);
    // An empty item list is a valid answer for these reads, so the calls succeed and the test can
    // concentrate on the path.
    Answer(200, R"({"items":[]})");
    auto out = call(*service_);
    ASSERT_TRUE(out.has_value()) << out.error().message();
    ASSERT_FALSE(transport_->Requests().empty());
    // Compares the target as it was handed to the transport. A server may decode or normalise a
    // path before showing it, and the escapes would then no longer be visible.
    EXPECT_EQ(transport_->Requests().back().URL.RequestURI(), wantURI);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::quarn::aws
