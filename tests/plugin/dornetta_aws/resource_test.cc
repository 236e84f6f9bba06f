// The handlers of `tarvenix_dornetta_aws` through its resource definition,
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
#include "tests/testing/fake_api/dornetta_scalers.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The smallest configuration these tests apply. It agrees with kState on both attributes it sets,
// so applying it to that state gives no change.
constexpr char kConfig[] = R"({"name": "emr", "strategy": "new"})";
// Has the same id and name as the record storeScaler() inserts, so a handler started from this
// state finds that record. With expose_cluster_id false, a read makes one GET and leaves the
// cluster endpoint alone.
constexpr char kState[] = R"({"id": "dor-1", "name": "emr", "strategy": "new", "core_unit": "instance",
                              "task_unit": "instance", "task_ebs_optimized": false, "expose_cluster_id": false})";
// Create retries only when this text comes with the code InvalidParameterValue. The same code with
// another text, or this text with another code, fails on the first POST.
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile (arn:aws:iam::1:instance-profile/p)";

// Gives each test its own fake service, scaler collection, clock and log capture, so requests,
// sleeps and log lines counted in one test never include those of another.
class DornettaHandlers : public ::testing::Test {
 protected:
  // The fake's constructor can only report a failed start and return early. This fatal check ends
  // the test before Api() and Store() are used on a fake that never came up.
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    store_ = &fake_api::MountDornettaScalers(fake_.Api(), fake_.Store());
  }

  // Puts the scaler straight into the collection, so no POST shows up in Methods(). The record
  // holds the strategy as a nested object, while kState holds the flat string "new".
  void storeScaler() { store_->Insert(json::parse(R"({"id": "dor-1", "name": "emr", "strategy": {"new": {}}})")); }

  // Data with a configuration but no prior state, so the id stays empty until createFunc sets it.
  schema::ResourceData createData() {
    auto d = schema::TestResourceDataFromJSON(resource_, kConfig);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }
  // Data for a scaler that already exists. Where config differs from state, the difference is the
  // change updateFunc sees; reads and deletes leave config empty.
  schema::ResourceData stateData(std::string_view config = {}, std::string_view state = kState) {
    auto d = schema::TestResourceDataWithState(resource_, state, config);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  // Not owned: it points at the collection mounted on fake_, and is null until SetUp has run.
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixDornettaAWS();
  retry::FakeClock clock_;
  // Must be declared after clock_, which it refers to: members are destroyed in reverse order, so
  // the override ends before the clock does. Without it the 10 second read pauses and the create
  // retries would wait in real time.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

TEST_F(DornettaHandlers, CreateStoresTheIdAndReadsAfterTheReadPause) {
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(d.Id(), StartsWith("dor-"));
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "GET"));
  // A single sleep means that a create accepted at once adds no wait of its own; the 10 seconds
  // belong to the read that follows it.
  EXPECT_THAT(clock_.Sleeps(), ElementsAre(seconds(10)));
  auto lines = log_.StartingWith("===> Scaler create configuration: ");
  ASSERT_EQ(lines.size(), 1u) << log_.Text();
  // The configuration is logged as indented JSON over several lines, not as one compact line.
  EXPECT_THAT(lines[0], HasSubstr("\n  \"compute\": {\n"));
}

// Refused twice, once by the second entry of the list: retried, then the id
// is kept and read once.
TEST_F(DornettaHandlers, CreateRetriesTheInstanceProfileRefusal) {
  // Each script answers one POST, in the order given. The third POST finds no script left and
  // reaches the collection, which creates the scaler, hence POST, POST, POST, GET.
  fake_.Api().Script("POST", "/aws/emr/dornetta", 1, Reply::ApiErrors(400, {{"InvalidParameterValue", kProfileRefused}}));
  // The refusal stands second here, so a handler that looked only at the first error would give up
  // instead of retrying.
  fake_.Api().Script(
      "POST", "/aws/emr/dornetta", 1,
      Reply::ApiErrors(400, {{"VALIDATION_WARNING", "slow"}, {"InvalidParameterValue", kProfileRefused}}));
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(d.Id(), StartsWith("dor-"));
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "POST", "POST", "GET"));
}

TEST_F(DornettaHandlers, CreateGivesUpOnTheInstanceProfileAtItsDeadline) {
  // Far more refusals than the retries can use up, so the create can end only by its deadline and
  // never by reaching the collection.
  fake_.Api().Script(
      "POST", "/aws/emr/dornetta", 1000,
      Reply::ApiErrors(400, {{"VALIDATION_WARNING", "slow"}, {"InvalidParameterValue", kProfileRefused}}));
  auto d = createData();
  auto const start = clock_.Now();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create scaler: POST "));
  // Of the two errors in the answer, the message carries the one that caused the retries, not the
  // warning listed before it.
  EXPECT_THAT(st.error().message(), EndsWith(std::string("InvalidParameterValue: ") + kProfileRefused));
  EXPECT_THAT(st.error().message(), Not(HasSubstr("VALIDATION_WARNING")));
  // Measured on the fake clock. Giving up after the first refusal would leave about 0 seconds
  // here, and retrying past one minute would break the upper bound.
  EXPECT_GT(clock_.Now() - start, seconds(50));
  EXPECT_LE(clock_.Now() - start, seconds(60));
  EXPECT_EQ(d.Id(), "");
  EXPECT_THAT(store_->All(), IsEmpty());
}

TEST_F(DornettaHandlers, CreateFailsAtOnceOnAnyOtherRefusalOrAnAnswerWithoutTheScaler) {
  struct Case {
    std::string name;
    Reply reply;
    std::string want;
  };
  // The first two cases each match one half of the retry condition, code or text, but not both.
  // The third is a successful answer with an empty list, which must be an error because there is
  // no id to store.
  std::vector<Case> const cases = {
      {"OtherMessage", Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid subnet"}}), "Invalid subnet"},
      {"OtherCode", Reply::ApiErrors(400, {{"InvalidParameter", kProfileRefused}}), "InvalidParameter: "},
      {"NoScaler", Reply::Ok(json::array()), "the service answered without the created scaler"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the case before; otherwise the second case would see two POSTs and
    // fail the check at the end of the loop.
    fake_.Api().ClearRequests();
    fake_.Api().Script("POST", "/aws/emr/dornetta", 1, c.reply);
    auto d = createData();
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create scaler: "));
    EXPECT_THAT(st.error().message(), HasSubstr(c.want));
    EXPECT_EQ(d.Id(), "");
    // One POST and no GET: the create neither retries nor goes on to the read.
    EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
  }
}

// No code says a scaler is gone: only an answer without it drops the id.
TEST_F(DornettaHandlers, ReadClearsTheIdOnlyForAnAnswerWithoutTheScaler) {
  // The last field of a case is the start of the expected error; an empty one stands for a read
  // that succeeds and clears the id.
  testing::ExpectReadOutcomes(resource_, fake_, "/aws/emr/dornetta/dor-1", kState,
                              {
                                  {"AnswerWithoutRecord", Reply::Ok(json::array()), ""},
                                  {"NotFoundLikeCode",
                                   Reply::ApiErrors(400, {{"DORNETTA_DOESNT_EXIST", "no such scaler"}}),
                                   "failed to read dornetta: GET "},
                                  {"ServerError", Reply::ApiErrors(500, {{"INTERNAL", "later"}}),
                                   "failed to read dornetta: GET "},
                              });
  // Three cases give three pauses, so failing reads pause too, and the 500 is not retried with a
  // further wait.
  EXPECT_THAT(clock_.Sleeps(), ElementsAre(seconds(10), seconds(10), seconds(10)));
}

TEST_F(DornettaHandlers, ReadAsksForTheClusterIdOnlyWhenExposed) {
  storeScaler();
  auto d = stateData();
  ASSERT_TRUE(resource_.readFunc(d, fake_.Client()));
  EXPECT_THAT(fake_.Methods(), ElementsAre("GET"));

  // Differs from kState in this one flag, so the extra cluster request can come from nothing else.
  json exposedState = json::parse(kState);
  exposedState["expose_cluster_id"] = true;
  std::string const exposed = exposedState.dump();
  auto e = stateData({}, exposed);
  auto st = resource_.readFunc(e, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(e.GetString("output_cluster_id"), fake_api::DornettaClusterID("dor-1"));

  // An answer without an id leaves the stored one; a failure fails the read.
  fake_.Api().Script("GET", "/aws/emr/dornetta/dor-1/cluster", 1, Reply::Ok(json::array()));
  // Only the cluster endpoint is scripted; the scaler itself is still answered from the
  // collection. The stored cluster id therefore survives an empty answer.
  ASSERT_TRUE(resource_.readFunc(e, fake_.Client()));
  EXPECT_EQ(e.GetString("output_cluster_id"), fake_api::DornettaClusterID("dor-1"));
  fake_.Api().Script("GET", "/aws/emr/dornetta/dor-1/cluster", 1, Reply::ApiErrors(500, {{"INTERNAL", "later"}}));
  st = resource_.readFunc(e, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("failed reading cloned cluster id of dornetta : GET "));
  // The scaler was found before the cluster request failed, so the error must not drop it from the
  // state.
  EXPECT_EQ(e.Id(), "dor-1");
}

TEST_F(DornettaHandlers, UpdateSendsTheChangeWithoutTheIdThenReads) {
  storeScaler();
  auto d = stateData(R"({"name": "emr-2", "strategy": "new"})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  auto puts = fake_.Api().BodiesTo("PUT", "/aws/emr/dornetta/dor-1");
  ASSERT_EQ(puts.size(), 1u);
  // Compares the whole body, so a stray field fails the test. Only the changed name has a value;
  // the unchanged strategy and the other groups go out as empty objects, and the id appears only
  // in the path.
  EXPECT_EQ(puts[0], json::parse(R"({"dornetta": {"name": "emr-2", "strategy": {}, "scaling": {}, "coreScaling": {},
                                     "scheduling": {}, "compute": {"instanceGroups": {"taskGroup": {}}}}})"));
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT", "GET"));
  EXPECT_THAT(clock_.Sleeps(), ElementsAre(seconds(10)));
}

TEST_F(DornettaHandlers, UpdateWithoutChangesOnlyReads) {
  storeScaler();
  auto d = stateData(kConfig);
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  // With no difference between state and configuration the PUT is skipped, but the read and the
  // success log line still happen.
  EXPECT_THAT(fake_.Methods(), ElementsAre("GET"));
  EXPECT_THAT(log_.StartingWith("===> Dornetta updated successfully: dor-1 <==="), ::testing::SizeIs(1));
}

TEST_F(DornettaHandlers, FailedUpdateOrDeleteKeepsTheId) {
  storeScaler();
  fake_.Api().Script("PUT", "/aws/emr/dornetta/dor-1", 1, Reply::ApiErrors(400, {{"BAD", "refused"}}));
  auto d = stateData(R"({"name": "emr-2", "strategy": "new"})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] Failed to update scaler [dor-1]: PUT "));
  EXPECT_EQ(d.Id(), "dor-1");
  // The refused PUT ends the update, so no GET follows.
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT"));

  // A scaler already gone fails the delete as well.
  for (Reply reply : {Reply::ApiErrors(503, {{"UNAVAILABLE", "later"}}),
                      Reply::ApiErrors(400, {{"DORNETTA_DOESNT_EXIST", "no such scaler"}})}) {
    // The answer is scripted, so the DELETE never reaches the collection and dor-1 stays stored
    // for the last part of the test.
    fake_.Api().Script("DELETE", "/aws/emr/dornetta/dor-1", 1, reply);
    auto g = stateData();
    st = resource_.deleteFunc(g, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("[ERROR] onDelete() -> Failed to delete scaler: DELETE "));
    EXPECT_EQ(g.Id(), "dor-1");
  }
  // Both scripted refusals are used up, so this DELETE reaches the collection; only now are the id
  // cleared and the record removed.
  auto g = stateData();
  ASSERT_TRUE(resource_.deleteFunc(g, fake_.Client()));
  EXPECT_EQ(g.Id(), "");
  EXPECT_THAT(store_->All(), IsEmpty());
}

// An update that changes an attribute fixed at creation sends nothing.
TEST_F(DornettaHandlers, ImmutableChangeFailsBeforeAnyRequest) {
  storeScaler();
  // Name and strategy match kState, so region, which that state lacks, is the only change.
  auto d = stateData(R"({"name": "emr", "strategy": "new", "region": "us-west-2"})");
  auto st = resource_.updateFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "field [region] is immutable, cannot be changed post creation");
  EXPECT_THAT(fake_.Methods(), IsEmpty());
}

// The attributes fixed at creation that the service never reports back: an
// import by id leaves them out of the state, and on the first apply after it
// the configuration's value is no change: the update sends nothing and keeps
// it. Outside that apply, adding one fails as immutable (from a stored value
// too: see the field tests).
TEST_F(DornettaHandlers, UnreportedFixedAttributesAreNoChangeAfterAnImport) {
  // Each value is JSON text, parsed before it goes into the configuration, so strings carry their
  // own quotes: "emr-6.9.0" is quoted and 2 is not.
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"release_label", R"("emr-6.9.0")"},
      {"retries", "2"},
      {"availability_zones", R"(["us-east-1a:subnet-1"])"},
      {"additional_primary_security_groups", R"(["sg-1"])"},
      {"additional_replica_security_groups", R"(["sg-1"])"},
      {"applications", R"([{"name": "Spark"}])"},
      {"core_instance_types", R"(["m5.xlarge"])"},
      {"task_instance_types", R"(["m5.xlarge"])"},
      {"task_lifecycle", R"("SPOT")"},
  };
  storeScaler();
  for (auto const& [attribute, value] : cases) {
    SCOPED_TRACE(attribute);
    // Requests pile up over the loop, so each case looks only at those after this count. It is 0
    // in the first case and 1 in the second, as the refused update at the end of a case sends
    // nothing.
    auto const before = fake_.Methods().size();
    auto config = json::parse(kConfig);
    config[attribute] = json::parse(value);
    auto imported = schema::TestResourceDataAfterImport(resource_, kState, config.dump());
    ASSERT_TRUE(imported) << imported.error().message();
    auto st = resource_.updateFunc(*imported, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    auto const methods = fake_.Methods();
    EXPECT_THAT(std::vector<std::string>(methods.begin() + static_cast<std::ptrdiff_t>(before), methods.end()),
                ElementsAre("GET"));
    auto state = schema::TestStateJSON(resource_, *imported);
    ASSERT_TRUE(state) << state.error().message();
    // Indexing gives null for a missing key too, so this fails both when the read blanks the
    // attribute and when it drops it.
    EXPECT_FALSE(json::parse(*state)[attribute].is_null());

    // Added to a scaler created without it, it would never reach the
    // service: the attribute is fixed at creation.
    auto created = stateData(config.dump());
    // Same state and configuration as above, but not marked as an import, which is all that turns
    // the accepted update into a refusal.
    auto refused = resource_.updateFunc(created, fake_.Client());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "field [" + attribute + "] is immutable, cannot be changed post creation");
  }
}

}  // namespace
}  // namespace tarvenix::plugin::provider
