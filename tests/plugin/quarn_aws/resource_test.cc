// The handlers of `tarvenix_quarn_aws` through its resource definition,
// against the fake API; waits go through a fake clock.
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
#include "tests/testing/fake_api/cluster_roll.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Used both in the scripted refusal and as the expected end of the create's error, so the two
// texts cannot drift apart.
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile (arn:aws:iam::123456789012:instance-profile/p)";
// The state before an update or delete. It has to agree with the cluster that updateData inserts,
// so that the differences in an update come from the test's configuration alone.
constexpr char kStored[] = R"({"id": "qc-1", "name": "k8s", "subnet_ids": ["s-1"], "security_groups": ["sg-1"]})";

// Runs the resource's create, update and delete handlers against one mounted collection of
// clusters. Requests, log entries and waits are recorded, and the tests check their order and
// content.
class ClusterHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    // The collection belongs to the fake's store, and store_ only points to it. The roll route
    // gets the same collection, so a roll acts on the clusters that the other requests see.
    store_ = &fake_.Store().Mount("/quarn/aws/k8s/cluster", "cluster", "qc-", {.notFoundCode = "CLUSTER_DOESNT_EXIST"});
    fake_api::RouteClusterRoll(fake_.Api(), *store_);
  }

  // Data for a create: a configuration with no state behind it. The check is an EXPECT because
  // googletest's ASSERT macros need a function that returns void.
  schema::ResourceData data(std::string const& config) {
    auto d = schema::TestResourceDataFromJSON(resource_, config);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  // The stored cluster, and the data of an update to the configuration.
  schema::ResourceData updateData(std::string const& config) {
    // The cluster has to exist in the fake before the handler runs, since the update's PUT and the
    // GET after it both address qc-1.
    store_->Insert(json::parse(R"({"id": "qc-1", "name": "k8s", "compute": {"subnetIds": ["s-1"],
      "launchSpecification": {"securityGroupIds": ["sg-1"]}}})"));
    auto d = schema::TestResourceDataWithState(resource_, kStored, config);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixQuarnAWS();
  retry::FakeClock clock_;
  // Declared after clock_, which it refers to, and therefore destroyed before it.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// A configured instance profile makes the create wait 10 s before its first
// attempt; without one it goes at once.
TEST_F(ClusterHandlers, CreateWaitsOnlyForAConfiguredInstanceProfile) {
  struct Case {
    std::string name;
    std::string config;
    // The waits expected, in order; an empty list means that the create never slept.
    std::vector<retry::Duration> sleeps;
  };
  std::vector<Case> const cases = {
      {"WithProfile",
       R"({"subnet_ids": ["s-1"], "security_groups": ["sg-1"], "iam_instance_profile": "nodes"})",
       {std::chrono::seconds(10)}},
      {"WithoutProfile", R"({"subnet_ids": ["s-1"], "security_groups": ["sg-1"]})", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A clock for this case alone, in force until the end of the loop body, so that the 10 s of
    // the first case do not show up among the sleeps of the second.
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    // The fake is shared by both cases; without this the second would also find the first one's
    // POST and GET.
    fake_.Api().ClearRequests();
    auto d = data(c.config);
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(clock.Sleeps(), c.sleeps);
    EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "GET"));
  }
}

// Refused until the deadline: after the pause, 60 s of attempts; the create
// fails with the refusing entry alone and keeps no id.
TEST_F(ClusterHandlers, CreateGivesUpOnTheInstanceProfileAtItsDeadline) {
  // Enough scripted refusals that the attempts run out of time before they run out of replies;
  // otherwise a later POST would reach the collection and succeed. The warning comes first in the
  // reply, so the test can tell that the error picks out the refusing entry and not simply the
  // first.
  fake_.Api().Script(
      "POST", "/quarn/aws/k8s/cluster", 1000,
      Reply::ApiErrors(400, {{"VALIDATION_WARNING", "slow"}, {"InvalidParameterValue", kProfileRefused}}));
  auto d = data(R"({"subnet_ids": ["s-1"], "security_groups": ["sg-1"], "iam_instance_profile": "p"})");
  auto const start = clock_.Now();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create cluster: POST "));
  EXPECT_THAT(st.error().message(), EndsWith(std::string("InvalidParameterValue: ") + kProfileRefused));
  EXPECT_THAT(st.error().message(), ::testing::Not(HasSubstr("VALIDATION_WARNING")));
  auto sleeps = clock_.Sleeps();
  ASSERT_THAT(sleeps, ::testing::Not(IsEmpty()));
  EXPECT_EQ(sleeps.front(), std::chrono::seconds(10));
  // Time on the fake clock after the initial pause. The upper bound is the deadline; the lower one
  // shows that the attempts went on until close to it and did not stop after a few tries.
  auto const retrying = clock_.Now() - start - std::chrono::seconds(10);
  EXPECT_GT(retrying, std::chrono::seconds(50));
  EXPECT_LE(retrying, std::chrono::seconds(60));
  EXPECT_EQ(d.Id(), "");
  EXPECT_THAT(store_->All(), IsEmpty());
}

TEST_F(ClusterHandlers, CreateAnsweredWithoutAnIdFailsAndKeepsNoId) {
  // A successful answer whose one item has a name but no id.
  fake_.Api().Script("POST", "/quarn/aws/k8s/cluster", 1, Reply::Ok(json::array({{{"name", "k8s"}}})));
  auto d = data(R"({"subnet_ids": ["s-1"], "security_groups": ["sg-1"]})");
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create cluster: "));
  EXPECT_EQ(d.Id(), "");
  // The POST is not repeated, and no read follows, since there is no id to read.
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
}

TEST_F(ClusterHandlers, UpdateWithoutARollSaysSo) {
  // The new name gives the update something to send. The roll configuration is filled in, so it is
  // should_roll alone that prevents the roll.
  auto d = updateData(R"({"name": "k8s-2", "subnet_ids": ["s-1"], "security_groups": ["sg-1"],
    "update_policy": [{"should_roll": false, "roll_config": [{"batch_size_percentage": 20}]}]})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT", "GET"));
  EXPECT_THAT(log_.StartingWith("onRoll() -> Field [should_roll] is false, skipping cluster roll"), SizeIs(1));
  // The configuration logged has the id; the request does not.
  auto lines = log_.StartingWith("===> Cluster update configuration: ");
  ASSERT_THAT(lines, SizeIs(1));
  EXPECT_THAT(lines[0], HasSubstr("\"id\": \"qc-1\""));
  // count() gives 0 for a missing key, so this also rules out an id sent as null.
  EXPECT_EQ(fake_.Api().RequestsTo("PUT", "/quarn/aws/k8s/cluster/qc-1")[0].Json()["cluster"].count("id"), 0u);
}

TEST_F(ClusterHandlers, RollLogsItsConfiguration) {
  auto d = updateData(R"({"name": "k8s-2", "subnet_ids": ["s-1"], "security_groups": ["sg-1"],
    "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 0}]}]})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  // The order matters: the roll comes after the update has gone through, and the read comes last.
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT", "POST", "GET"));
  // A batch size of 0 is sent too.
  EXPECT_EQ(fake_.Api().RequestsTo("POST", "/quarn/aws/k8s/cluster/qc-1/roll")[0].Json(),
            json::parse(R"({"roll": {"batchSizePercentage": 0}})"));
  // The whole entry is compared, so the line breaks and the two-space indentation of the logged
  // JSON are part of the expectation.
  EXPECT_THAT(log_.Entries(), ::testing::Contains("onRoll() -> Rolling cluster [qc-1] with configuration [\n  {\n"
                                                  "    \"batch_size_percentage\": 0\n  }\n]"));
  EXPECT_THAT(log_.StartingWith("onRoll() -> Successfully rolled cluster [qc-1]"), SizeIs(1));
}

TEST_F(ClusterHandlers, FailedUpdateNamesTheIdAndNeitherRollsNorReads) {
  // The one scripted reply fails the PUT. The configuration asks for a roll, so the absence of a
  // POST below shows that the failure stopped the handler.
  fake_.Api().Script("PUT", "/quarn/aws/k8s/cluster/qc-1", 1, Reply::ApiErrors(400, {{"BAD_NAME", "too long"}}));
  auto d = updateData(R"({"name": "k8s-2", "subnet_ids": ["s-1"], "security_groups": ["sg-1"],
    "update_policy": [{"should_roll": true, "roll_config": [{"batch_size_percentage": 20}]}]})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] Failed to update cluster [qc-1]: PUT "));
  EXPECT_THAT(st.error().message(), HasSubstr("BAD_NAME: too long"));
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT"));
}

TEST_F(ClusterHandlers, DeleteLogsItsInputAndClearsTheId) {
  store_->Insert(json::parse(R"({"id": "qc-1"})"));
  // State without a configuration, as a delete has it.
  auto d = schema::TestResourceDataWithState(resource_, kStored);
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.deleteFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(d->Id(), "");
  EXPECT_THAT(log_.Entries(),
              ::testing::Contains("===> Cluster delete configuration: {\n  \"clusterId\": \"qc-1\"\n}"));
  EXPECT_THAT(log_.StartingWith("===> Cluster deleted successfully: qc-1 <==="), SizeIs(1));
}

}  // namespace
}  // namespace tarvenix::plugin::provider
