// The GCP group operations against a loopback fake of the API: what each one
// sends (method, path, sorted query, body bytes) and what it makes of a 200
// answer, an error answer and an answer without items; and the records'
// null-aware writing.
#include "apiclient/service/vandrell/providers/gcp/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/service.h"
#include "apiclient/util/jsonutil/marshal.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::vandrell::gcp {
namespace {

using fake_api::Reply;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Call = std::function<Result<std::string>(Service&)>;
using OperationCase = servicetest::OperationCase<Service>;
using servicetest::Written;

// Builds a fresh GCP service over the loopback session for each test. Answers are scripted on the
// inherited `api_`, which also keeps the requests that the assertions inspect.
class GcpServiceTest : public servicetest::LoopbackServiceTest {
 protected:
  void SetUp() override {
    LoopbackServiceTest::SetUp();
    // Needed because a fatal failure in the base SetUp does not leave this function, and
    // `session_` is dereferenced next.
    if (HasFatalFailure()) return;
    root_ = vandrell::New(*session_);
    service_ = root_->CloudProviderGCP();
  }

  std::unique_ptr<vandrell::Service> root_;
  std::shared_ptr<Service> service_;
};

std::vector<OperationCase> operationCases() {
  // A local lambda, so the rows that use it capture by copy; the table is returned and its calls
  // run after this function has ended.
  auto const sig = [] { return std::optional<std::string>("sig-1"); };
  return {
      {"Create",
       [](Service& s) {
         // Covers three things in one body: a zero minimum is sent, a description set to nullopt
         // goes out as null, and `<` is escaped. The name is set first but written last, as the
         // keys come out in alphabetical order.
         auto group = Group{}.SetName("a<b").SetCapacity(Capacity{}.SetMinimum(0)).SetDescription(std::nullopt);
         return Written(s.Create({}, {.Group = group}));
       },
       "POST", "/gcp/gce/group", "/gcp/gce/group?accountId=act-1",
       "{\"group\":{\"capacity\":{\"minimum\":0},\"description\":null,\"name\":\"a\\u003cb\"}}\n",
       R"([{"id":"sig-1","name":"a"},{"id":"sig-2"}])"_json, R"({"group":{"id":"sig-1","name":"a"}})"},
      {"Read", [=](Service& s) { return Written(s.Read({}, {.GroupID = sig()})); }, "GET", "/gcp/gce/group/sig-1",
       "/gcp/gce/group/sig-1?accountId=act-1", std::nullopt, R"([{"id":"sig-1","nodeImage":"cos"}])"_json,
       R"({"group":{"id":"sig-1","nodeImage":"cos"}})"},
      {"Update", [](Service& s) { return Written(s.Update({}, {.Group = Group{}.SetId("sig-1").SetName("web")})); },
       "PUT", "/gcp/gce/group/sig-1", "/gcp/gce/group/sig-1?accountId=act-1", "{\"group\":{\"name\":\"web\"}}\n",
       R"([{"id":"sig-1","name":"web"}])"_json, R"({"group":{"id":"sig-1","name":"web"}})"},
      {"Delete", [=](Service& s) { return Written(s.Delete({}, {.GroupID = sig()})); }, "DELETE",
       "/gcp/gce/group/sig-1", "/gcp/gce/group/sig-1?accountId=act-1", std::nullopt, R"([{"id":"sig-1"}])"_json, "{}"},
      {"List", [](Service& s) { return Written(s.List({}, {})); }, "GET", "/gcp/gce/group",
       "/gcp/gce/group?accountId=act-1", std::nullopt, R"([{"id":"sig-1"},{"id":"sig-2"}])"_json,
       R"({"groups":[{"id":"sig-1"},{"id":"sig-2"}]})"},
      {"ImportGKECluster",
       [](Service& s) {
         // The target set here must appear directly under `capacity`, as `{"target":2}`, with no
         // further object around it.
         CapacityGKE capacity;
         capacity.SetTarget(2);
         ImportGKEGroup group;
         group.SetName("gke").SetCapacity(capacity);
         // Cluster id, zone and dry run travel in the query and only the group is in the body. The
         // query is sorted by key, so `zone` comes last. In the row after this one nothing is set,
         // and the three are still sent, as `clusterId=&dryRun=false&zone=`, with `{}` for the
         // body.
         return Written(s.ImportGKECluster(
             {}, {.ClusterID = "c-1", .ClusterZoneName = "us-central1-a", .DryRun = true, .Group = group}));
       },
       "POST", "/gcp/gce/group/gke/import",
       "/gcp/gce/group/gke/import?accountId=act-1&clusterId=c-1&dryRun=true&zone=us-central1-a",
       "{\"group\":{\"capacity\":{\"target\":2},\"name\":\"gke\"}}\n", R"([{"name":"gke"}])"_json,
       R"({"group":{"name":"gke"}})"},
      {"ImportGKEClusterWithoutValues", [](Service& s) { return Written(s.ImportGKECluster({}, {})); }, "POST",
       "/gcp/gce/group/gke/import", "/gcp/gce/group/gke/import?accountId=act-1&clusterId=&dryRun=false&zone=",
       "{}\n", R"([{"name":"gke"}])"_json, R"({"group":{"name":"gke"}})"},
      {"Status", [=](Service& s) { return Written(s.Status({}, {.GroupID = sig()})); }, "GET",
       "/gcp/gce/group/sig-1/status", "/gcp/gce/group/sig-1/status?accountId=act-1", std::nullopt,
       R"([{"instanceName":"i-1","statusName":"RUNNING","zone":"a"},{"machineType":"n1"}])"_json,
       R"({"instances":[{"instanceName":"i-1","statusName":"RUNNING","zone":"a"},{"machineType":"n1"}]})"},
  };
}

TEST_F(GcpServiceTest, EachOperationSendsItsRequestAndDecodesItsAnswer) {
  ExpectOperations(*service_, operationCases(), "GROUP_DOESNT_EXIST");
}

// An id that names no group never reaches a path.
TEST_F(GcpServiceTest, MissingOrDotIdsAreRefusedBeforeAnythingIsSent) {
  // A name and a call are enough for a case here, since each of the four operations must complain
  // about the same `groupId`.
  std::vector<std::pair<std::string, Call>> cases;
  // Absent, empty and the two dot segments, for four operations each, make 16 cases.
  for (auto const& id : std::vector<std::optional<std::string>>{std::nullopt, "", ".", ".."}) {
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    cases.emplace_back("Read " + label, [=](Service& s) { return Written(s.Read({}, {.GroupID = id})); });
    cases.emplace_back("Update " + label, [=](Service& s) {
      Group group;
      // Set without `SetId`, so that nullopt means absent and is not noted down as an explicit
      // null.
      group.ID = id;
      return Written(s.Update({}, {.Group = group}));
    });
    cases.emplace_back("Delete " + label, [=](Service& s) { return Written(s.Delete({}, {.GroupID = id})); });
    cases.emplace_back("Status " + label, [=](Service& s) { return Written(s.Status({}, {.GroupID = id})); });
  }
  // No answers are scripted: a call that reached the server would already be a failure.
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    api_->ClearRequests();
    auto out = call(*service_);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(out.error().message(), HasSubstr("groupId"));
    // Shows that the refusal happened before any request, which the error kind by itself does not
    // prove.
    EXPECT_THAT(api_->Requests(), IsEmpty());
  }
}

// The id leaves the body of the one request only.
TEST_F(GcpServiceTest, CallersInputKeepsItsId) {
  // The input is const, so Update has to leave the id out without clearing it in the caller's
  // record.
  UpdateGroupInput const update{.Group = Group{}.SetId("sig-1").SetName("web")};
  // The scripted path contains the id, so the call gets this answer only if the id was still used
  // for the path.
  api_->Script("PUT", "/gcp/gce/group/sig-1", 1, Reply::Ok(R"([{"id":"sig-1"}])"_json));
  ASSERT_TRUE(service_->Update({}, update).has_value());
  EXPECT_EQ(update.Group->ID, "sig-1");
}

TEST_F(GcpServiceTest, AnswersThatDoNotDecodeFailTheOperation) {
  // The kind separates an answer that could not be read from one that was turned down as an API
  // error.
  struct Case {
    std::string name;
    Reply reply;
    ErrorKind kind;
    std::string mentions;
  };
  // In the first row only the second item is bad. Create returns just the first one, yet the call
  // must fail, so every item is decoded before one is picked. In the second row the body is well
  // formed, but a status of 201 is not taken as success and gives an API error.
  std::vector<Case> cases = {
      {"SecondItemOfTheWrongShape", Reply::Ok(R"([{"id":"sig-1"},{"capacity":{"target":"two"}}])"_json),
       ErrorKind::kDecode, "cannot unmarshal string"},
      {"Created201", Reply::Raw(201, R"({"response":{"items":[{"id":"sig-1"}]}})", "application/json"),
       ErrorKind::kApi, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    api_->Script("POST", "/gcp/gce/group", 1, c.reply);
    // An empty group will do, since the outcome depends on the answer alone.
    auto out = service_->Create({}, {.Group = Group{}});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind(), c.kind) << out.error().message();
    EXPECT_THAT(out.error().message(), HasSubstr(c.mentions));
  }
}

// A full answer comes back out exactly as it went in.
TEST_F(GcpServiceTest, FullAnswerIsWrittenBackUnchanged) {
  // The sample holds falses, a zero grace period and a negative `minCapacity`, which must all come
  // back as they are. It has no empty list, because a writer that leaves those out would make the
  // two sides differ.
  auto const group = R"({"id":"sig-1","name":"web","description":"d","nodeImage":"cos",
    "capacity":{"maximum":3,"minimum":1,"target":2},
    "compute":{"availabilityZones":["a"],"gpu":{"count":1,"type":"t4"},
      "health":{"autoHealing":true,"gracePeriod":0,"healthCheckType":"HTTP","unhealthyDuration":60},
      "instanceTypes":{"custom":[{"vCPU":2,"memoryGiB":10}],"ondemand":"n1","preemptible":["n1","n2"]},
      "launchSpecification":{"backendServiceConfig":{"backendServices":[{"backendServiceName":"be",
          "locationType":"global","namedPorts":{"name":"http","ports":[80]},"scheme":"EXTERNAL"}]},
        "disks":[{"autoDelete":false,"boot":true,"deviceName":"d","initializeParams":{"diskSizeGb":10,
          "diskType":"pd","sourceImage":"img"},"interface":"SCSI","mode":"RW","source":"s","type":"PERSISTENT"}],
        "ipForwarding":false,"labels":[{"key":"k","value":"v"}],"metadata":[{"key":"m","value":"n"}],
        "networkInterfaces":[{"accessConfigs":[{"name":"nat","type":"ONE"}],
          "aliasIpRanges":[{"ipCidrRange":"10.0.0.0/24","subnetworkRangeName":"r"}],"network":"net","projectId":"p"}],
        "serviceAccount":"sa","shutdownScript":"c2g=","startupScript":"up","tags":["t"]},
      "subnets":[{"region":"r","subnetNames":["s"]}]},
    "scaling":{"down":[{"metricName":"cpu","namespace":"ns","threshold":1.5}],
      "up":[{"action":{"adjustment":1,"type":"adjustment"},"cooldown":60,"dimensions":[{"name":"n","value":"v"}],
        "evaluationPeriods":2,"metricName":"cpu","namespace":"ns","operator":"gte","period":300,"policyName":"up",
        "source":"s","statistic":"average","threshold":80,"unit":"percent"}]},
    "scheduling":{"tasks":[{"cronExpression":"* * * * *","isEnabled":true,"maxCapacity":5,"minCapacity":-1,
      "targetCapacity":3,"taskType":"setCapacity"}]},
    "strategy":{"drainingTimeout":60,"fallbackToOd":false,"onDemandCount":1,"preemptiblePercentage":80},
    "thirdPartiesIntegration":{"dockerSwarm":{"masterHost":"h","masterPort":2376},
      "gke":{"autoScale":{"cooldown":60,"down":{"evaluationPeriods":3},"headroom":{"cpuPerUnit":1,"memoryPerUnit":2,
        "numOfUnits":3},"isAutoConfig":false,"isEnabled":true,"labels":[{"key":"a","value":"b"}]},
        "autoUpdate":true,"clusterIdentifier":"c-1","clusterZoneName":"z","location":"l"}},
    "createdAt":"2024-01-01T00:00:00Z","updatedAt":"2024-01-02T00:00:00Z"})"_json;
  // `nlohmann::json::array` makes the one-item list explicit, so the group is an item of the
  // answer and not the answer itself.
  api_->Script("GET", "/gcp/gce/group/sig-1", 1, Reply::Ok(nlohmann::json::array({group})));
  auto out = service_->Read({}, {.GroupID = "sig-1"});
  ASSERT_TRUE(out.has_value()) << out.error().message();
  ASSERT_TRUE(out->Group.has_value());
  // Only the group is written, because the output around it is not part of what was received.
  auto written = jsonutil::Marshal(*out->Group);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  // Compared as parsed values, so the order of keys and the line breaks in the sample do not
  // count. A key that reading or writing loses does.
  EXPECT_EQ(nlohmann::json::parse(*written), group);
}

// Nulls go where a setter was given no value, in the record that holds the
// member; an embedded record writes its keys inline under its own lists.
TEST(GcpRecords, NullsAndEmbeddedRecords) {
  // `write` is a function so that each row builds its record only when it runs, and `want` is
  // compared as plain text.
  struct Case {
    std::string name;
    std::function<Result<std::string>()> write;
    std::string want;
  };
  // Because text is compared, key order matters in these rows. Records with setters expect
  // alphabetical keys, while CustomInstance, filled by its members, expects `vCPU` before
  // `memoryGiB`. For tags, an empty list gives `{}` but nullopt gives `{"tags":null}`. The null in
  // Health must show up inside `health`, not beside it.
  std::vector<Case> const cases = {
      {"Empty", [] { return jsonutil::Marshal(Group{}); }, "{}"},
      {"NullName", [] { return jsonutil::Marshal(Group{}.SetName(std::nullopt)); }, R"({"name":null})"},
      {"EmptyTagsLeftOut", [] { return jsonutil::Marshal(LaunchSpecification{}.SetTags(std::vector<std::string>{})); },
       "{}"},
      {"NullTags", [] { return jsonutil::Marshal(LaunchSpecification{}.SetTags(std::nullopt)); }, R"({"tags":null})"},
      {"NullInsideHealth",
       [] { return jsonutil::Marshal(Compute{}.SetHealth(Health{}.SetGracePeriod(std::nullopt))); },
       R"({"health":{"gracePeriod":null}})"},
      {"CapacityGKE",
       [] {
         // The three values are set as minimum, maximum, target and come out as maximum, minimum,
         // target, all on one level under `capacity`.
         CapacityGKE c;
         c.SetMinimum(1).SetMaximum(3).SetTarget(2);
         return jsonutil::Marshal(ImportGKEGroup{}.SetCapacity(c));
       },
       R"({"capacity":{"maximum":3,"minimum":1,"target":2}})"},
      {"CapacityGKENullMinimum",
       [] {
         // The null is recorded by the embedded record, so it is lost if only the outer record's
         // list is looked at when writing.
         CapacityGKE c;
         c.SetMinimum(std::nullopt);
         return jsonutil::Marshal(c);
       },
       R"({"minimum":null})"},
      {"AutoScaleGKE",
       [] {
         // Mixes a value, a null and a list. They must merge into one flat object in key order:
         // `cooldown` as null, then `isEnabled`, then `labels`.
         AutoScaleGKE a;
         a.SetIsEnabled(true).SetCooldown(std::nullopt);
         a.SetLabels(std::vector<AutoScaleLabel>{AutoScaleLabel{}.SetKey("k").SetValue("v")});
         return jsonutil::Marshal(a);
       },
       R"({"cooldown":null,"isEnabled":true,"labels":[{"key":"k","value":"v"}]})"},
      {"CustomInstance", [] { return jsonutil::Marshal(CustomInstance{.VCPU = 2, .MemoryGiB = 10}); },
       R"({"vCPU":2,"memoryGiB":10})"},
      {"FallbackFalse", [] { return jsonutil::Marshal(Strategy{}.SetFallbackToOnDemand(false)); },
       R"({"fallbackToOd":false})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = c.write();
    // Stops on an error because the next line dereferences the result.
    ASSERT_TRUE(out.has_value()) << out.error().message();
    EXPECT_EQ(*out, c.want);
  }

  // A member set to null and then to a value cannot be written.
  Group both;
  // The second call does not undo the null noted by the first, which leaves the record
  // contradicting itself.
  both.SetName(std::nullopt).SetName("web");
  auto out = jsonutil::Marshal(both);
  ASSERT_FALSE(out.has_value());
  // The quotes are part of the match, so the message must give the member's name `Name` and not
  // the key `name`.
  EXPECT_THAT(out.error().message(), HasSubstr("\"Name\""));
}

}  // namespace
}  // namespace tarvenix::apiclient::vandrell::gcp
