// The GKE cluster service's twelve operations against a loopback fake of the
// API: what each one sends (method, path, query, body bytes) and what it makes
// of a 200 answer, an error answer and an answer without items; refused ids.
#include "apiclient/service/quarn/providers/gcp/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/service.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::quarn::gcp {
namespace {

using fake_api::Reply;
using servicetest::Written;
using ::testing::IsEmpty;

using OperationCase = servicetest::OperationCase<Service>;

// Adds the GCP service to the loopback fixture. The tests script answers on api_, call service_,
// and then read back what reached the fake through api_->Requests().
class QuarnGKEServiceTest : public servicetest::LoopbackServiceTest {
 protected:
  void SetUp() override {
    LoopbackServiceTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so control still comes
    // back here. Without this check the next line would dereference a session_ that may not have
    // been set.
    if (HasFatalFailure()) return;
    root_ = quarn::New(*session_);
    service_ = root_->CloudProviderGCP();
  }

  // Members are destroyed in reverse order, so service_ drops its reference before root_, the
  // service it was obtained from, goes away.
  std::unique_ptr<quarn::Service> root_;
  std::shared_ptr<Service> service_;
};

// Each row holds a name, the call, the method, the path to script, the full request target, the
// body bytes (nullopt where none is sent), the answer's items and the result as written back to
// JSON. Query parameters are expected in alphabetical order and with accountId=act-1, which the
// calls themselves do not pass.
std::vector<OperationCase> operationCases() {
  // The rows that use these helpers capture them by copy with [=]. The table outlives this
  // function's locals, so a capture by reference would dangle by the time a row is run.
  auto const c1 = [] { return std::optional<std::string>("c-1"); };
  auto const ls1 = [] { return std::optional<std::string>("ls-1"); };
  return {
      // ---- launch specs ----
      {"ListLaunchSpecs", [](Service& s) { return Written(s.ListLaunchSpecs({}, {.QuarnID = "q-1"})); }, "GET",
       "/quarn/gcp/k8s/launchSpec", "/quarn/gcp/k8s/launchSpec?accountId=act-1&quarnId=q-1", std::nullopt,
       R"([{"id":"ls-1"},{"id":"ls-2"}])"_json, R"({"launchSpecs":[{"id":"ls-1"},{"id":"ls-2"}]})"},
      {"CreateLaunchSpec",
       [](Service& s) {
         // Three kinds of member meet here. One set to nullopt is sent as null (taints), a zero is
         // sent as 0 (gpuPerUnit), and members that were not set are absent from the body. Keys
         // come out sorted, so autoScale precedes quarnId although it was set later.
         auto spec = LaunchSpec{}
                         .SetQuarnId("q-1")
                         .SetTaints(std::nullopt)
                         .SetAutoScale(AutoScale{}.SetHeadrooms(std::vector<AutoScaleHeadroom>{
                             AutoScaleHeadroom{}.SetNumOfUnits(2).SetGPUPerUnit(0)}));
         // The answer scripted for this row has two items, ls-1 and ls-2, and the expected result
         // holds ls-1 alone: a create takes the first item and ignores the rest.
         return Written(s.CreateLaunchSpec({}, {.LaunchSpec = spec}));
       },
       "POST", "/quarn/gcp/k8s/launchSpec", "/quarn/gcp/k8s/launchSpec?accountId=act-1",
       "{\"launchSpec\":{\"autoScale\":{\"headrooms\":[{\"gpuPerUnit\":0,\"numOfUnits\":2}]},\"quarnId\":\"q-1\","
       "\"taints\":null}}\n",
       R"([{"id":"ls-1","quarnId":"q-1"},{"id":"ls-2"}])"_json, R"({"launchSpec":{"id":"ls-1","quarnId":"q-1"}})"},
      {"ReadLaunchSpec", [=](Service& s) { return Written(s.ReadLaunchSpec({}, {.LaunchSpecID = ls1()})); }, "GET",
       "/quarn/gcp/k8s/launchSpec/ls-1", "/quarn/gcp/k8s/launchSpec/ls-1?accountId=act-1", std::nullopt,
       R"([{"id":"ls-1","labels":[{"key":"a","value":"b"}]}])"_json,
       R"({"launchSpec":{"id":"ls-1","labels":[{"key":"a","value":"b"}]}})"},
      {"UpdateLaunchSpec",
       [](Service& s) {
         // The id moves into the path and must not appear in the body, so a spec with an id and a
         // source image sends only sourceImage.
         return Written(s.UpdateLaunchSpec({}, {.LaunchSpec = LaunchSpec{}.SetId("ls-1").SetSourceImage("img")}));
       },
       "PUT", "/quarn/gcp/k8s/launchSpec/ls-1", "/quarn/gcp/k8s/launchSpec/ls-1?accountId=act-1",
       "{\"launchSpec\":{\"sourceImage\":\"img\"}}\n", R"([{"id":"ls-1","sourceImage":"img"}])"_json,
       R"({"launchSpec":{"id":"ls-1","sourceImage":"img"}})"},
      {"DeleteLaunchSpec", [=](Service& s) { return Written(s.DeleteLaunchSpec({}, {.LaunchSpecID = ls1()})); },
       "DELETE", "/quarn/gcp/k8s/launchSpec/ls-1", "/quarn/gcp/k8s/launchSpec/ls-1?accountId=act-1", std::nullopt,
       R"([{"id":"ls-1"}])"_json, "{}"},
      {"ImportQuarnGKELaunchSpecSendsBothValuesAndAnEmptyBody",
       [](Service& s) { return Written(s.ImportQuarnGKELaunchSpec({}, {.NodePoolName = "pool-a"})); }, "POST",
       "/quarn/gcp/k8s/launchSpec/import",
       "/quarn/gcp/k8s/launchSpec/import?accountId=act-1&nodePoolName=pool-a&quarnId=", "{}\n",
       R"([{"quarnId":"q-1","sourceImage":"img"}])"_json, R"({"launchSpec":{"quarnId":"q-1","sourceImage":"img"}})"},
      // ---- clusters ----
      {"ListClusters", [](Service& s) { return Written(s.ListClusters({}, {})); }, "GET", "/quarn/gcp/k8s/cluster",
       "/quarn/gcp/k8s/cluster?accountId=act-1", std::nullopt, R"([{"id":"c-1"},{"id":"c-2"}])"_json,
       R"({"clusters":[{"id":"c-1"},{"id":"c-2"}]})"},
      {"CreateCluster",
       [](Service& s) {
         // Zeros must survive at each depth: capacity.minimum and the task's batchSizePercentage
         // are both sent as 0. Some wire names differ from the setters, such as taskType for
         // SetType and rootVolumeSizeInGb for SetRootVolumeSizeInGB.
         auto cluster = Cluster{}
                            .SetName("gke")
                            .SetCapacity(Capacity{}.SetMinimum(0))
                            .SetScheduling(Scheduling{}.SetTasks(
                                std::vector<Task>{Task{}.SetType("clusterRoll").SetBatchSizePercentage(0)}))
                            .SetCompute(Compute{}.SetLaunchSpecification(
                                LaunchSpecification{}.SetRootVolumeSizeInGB(100)));
         return Written(s.CreateCluster({}, {.Cluster = cluster}));
       },
       "POST", "/quarn/gcp/k8s/cluster", "/quarn/gcp/k8s/cluster?accountId=act-1",
       "{\"cluster\":{\"capacity\":{\"minimum\":0},\"compute\":{\"launchSpecification\":{\"rootVolumeSizeInGb\":100}},"
       "\"name\":\"gke\",\"scheduling\":{\"tasks\":[{\"batchSizePercentage\":0,\"taskType\":\"clusterRoll\"}]}}}\n",
       R"([{"id":"c-1"},{"id":"c-2"}])"_json, R"({"cluster":{"id":"c-1"}})"},
      {"ReadCluster", [=](Service& s) { return Written(s.ReadCluster({}, {.ClusterID = c1()})); }, "GET",
       "/quarn/gcp/k8s/cluster/c-1", "/quarn/gcp/k8s/cluster/c-1?accountId=act-1", std::nullopt,
       R"([{"id":"c-1","controllerClusterId":"ctl","createdAt":"2024-01-01T00:00:00Z",
            "autoScaler":{"resourceLimits":{"maxVCpu":8,"maxMemoryGib":16}}}])"_json,
       R"({"cluster":{"autoScaler":{"resourceLimits":{"maxMemoryGib":16,"maxVCpu":8}},"controllerClusterId":"ctl",)"
       R"("createdAt":"2024-01-01T00:00:00Z","id":"c-1"}})"},
      {"UpdateCluster",
       [](Service& s) {
         // Setting the auto scaler to nullopt sends "autoScaler":null, while the id goes only into
         // the path.
         return Written(
             s.UpdateCluster({}, {.Cluster = Cluster{}.SetId("c-1").SetName("web").SetAutoScaler(std::nullopt)}));
       },
       "PUT", "/quarn/gcp/k8s/cluster/c-1", "/quarn/gcp/k8s/cluster/c-1?accountId=act-1",
       "{\"cluster\":{\"autoScaler\":null,\"name\":\"web\"}}\n", R"([{"id":"c-1","name":"web"}])"_json,
       R"({"cluster":{"id":"c-1","name":"web"}})"},
      {"DeleteCluster", [=](Service& s) { return Written(s.DeleteCluster({}, {.ClusterID = c1()})); }, "DELETE",
       "/quarn/gcp/k8s/cluster/c-1", "/quarn/gcp/k8s/cluster/c-1?accountId=act-1", std::nullopt,
       R"([{"id":"c-1"}])"_json, "{}"},
      {"ImportQuarnGKEClusterSendsBothValuesAndOnlyTheClusterPart",
       [](Service& s) {
         // Only ClusterName and Cluster show up as given. Location is unset yet still sent as an
         // empty value, and NodePoolName and IncludeLaunchSpecs appear in neither the target nor
         // the body. The empty InstanceTypes is kept as {} because the member is present.
         ImportQuarnGKEClusterInput input{.ClusterName = "gke-1",
                                          .NodePoolName = "pool",
                                          .IncludeLaunchSpecs = "true",
                                          .Cluster = ImportQuarnGKECluster{.InstanceTypes = InstanceTypes{}}};
         return Written(s.ImportQuarnGKECluster({}, input));
       },
       "POST", "/quarn/gcp/k8s/cluster/gke/import",
       "/quarn/gcp/k8s/cluster/gke/import?accountId=act-1&clusterName=gke-1&location=",
       "{\"cluster\":{\"instanceTypes\":{}}}\n", R"([{"cluster":{"id":"x"}},{"cluster":{"id":"y"}}])"_json,
       R"({"cluster":{"id":"x"}})"},
  };
}

// Cluster and launch spec rows run through the same helper with a single error code.
TEST_F(QuarnGKEServiceTest, EachOperationSendsItsRequestAndDecodesItsAnswer) {
  ExpectOperations(*service_, operationCases(), "CLUSTER_DOESNT_EXIST");
}

// Complements the import row of the table: with no Cluster in the input, the body is a bare object
// instead of one with a "cluster" key.
TEST_F(QuarnGKEServiceTest, ImportWithoutAClusterPartSendsAnEmptyBody) {
  api_->Script("POST", "/quarn/gcp/k8s/cluster/gke/import", 1, Reply::Ok(R"([{"id":"bare"}])"_json));
  auto out = service_->ImportQuarnGKECluster({}, {.ClusterName = "gke-1", .Location = "l"});
  ASSERT_TRUE(out) << out.error().message();
  // An item without "cluster" proposes nothing.
  EXPECT_FALSE(out->Cluster.has_value());
  auto requests = api_->Requests();
  // Stops the test before requests[0] is read if nothing was sent, and also catches a second
  // request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "{}\n");
}

// An absent or empty id would leave the item path without its last segment, and "." or ".." are
// dot segments that URL normalisation removes: cluster/.. would then point at the parent of the
// collection.
TEST_F(QuarnGKEServiceTest, IdsThatNameNoRecordAreRefusedBeforeAnythingIsSent) {
  for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>(""),
                                        std::optional<std::string>("."), std::optional<std::string>("..")}) {
    SCOPED_TRACE(id.value_or("<absent>"));
    EXPECT_FALSE(service_->ReadCluster({}, {.ClusterID = id}));
    EXPECT_FALSE(service_->DeleteCluster({}, {.ClusterID = id}));
    // Updates have no separate id field; the id checked here is the one inside the record.
    EXPECT_FALSE(service_->UpdateCluster({}, {.Cluster = Cluster{}.SetId(id)}));
    EXPECT_FALSE(service_->ReadLaunchSpec({}, {.LaunchSpecID = id}));
    EXPECT_FALSE(service_->DeleteLaunchSpec({}, {.LaunchSpecID = id}));
    EXPECT_FALSE(service_->UpdateLaunchSpec({}, {.LaunchSpec = LaunchSpec{}.SetId(id)}));
  }
  // An input without any cluster has no id to take either, and must be refused rather than
  // dereferenced.
  EXPECT_FALSE(service_->UpdateCluster({}, {}));
  // The checks above would also pass if a call had reached the fake and failed there. The empty
  // request log shows that all 25 calls, six for each of four ids and one without a record,
  // stopped earlier.
  EXPECT_THAT(api_->Requests(), IsEmpty());
}

// The id is left out of the body, but that must happen without changing the input the caller still
// holds.
TEST_F(QuarnGKEServiceTest, UpdateLeavesTheCallersIdAndSendsNone) {
  api_->Script("PUT", "/quarn/gcp/k8s/cluster/c-1", 1, Reply::Ok(R"([{"id":"c-1"}])"_json));
  UpdateClusterInput const input{.Cluster = Cluster{}.SetId("c-1")};
  ASSERT_TRUE(service_->UpdateCluster({}, input));
  EXPECT_EQ(input.Cluster->ID, "c-1");
  // A member set to nullopt is sent as null, so dropping the id that way on the caller's own
  // cluster could leave a trace here.
  EXPECT_THAT(input.Cluster->nullFields, IsEmpty());
  // With its only member moved to the path, the cluster is still sent as an empty object; the
  // "cluster" key does not disappear.
  EXPECT_EQ(api_->Requests().at(0).body, "{\"cluster\":{}}\n");
}

// The answer is a 200 with a well-formed item, so the failure can come only from the text of
// updatedAt. The table's ReadCluster row covers a valid time, 2024-01-01T00:00:00Z.
TEST_F(QuarnGKEServiceTest, ClusterTimesMustBeRFC3339) {
  api_->Script("GET", "/quarn/gcp/k8s/cluster/c-1", 1, Reply::Ok(R"([{"id":"c-1","updatedAt":"yesterday"}])"_json));
  EXPECT_FALSE(service_->ReadCluster({}, {.ClusterID = "c-1"}));
}

}  // namespace
}  // namespace tarvenix::apiclient::quarn::gcp
