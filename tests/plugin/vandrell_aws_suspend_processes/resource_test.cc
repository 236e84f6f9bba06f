// The handlers of `tarvenix_vandrell_aws_suspension` through its resource
// definition, against the fake API's suspensions of one group; waits go
// through a fake clock.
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
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The one path the handlers use for listing, adding and removing; the tests tell these apart by
// the HTTP method.
constexpr char kPath[] = "/aws/ec2/group/sig-1/suspension";
// The state most tests start from. It is separate from what the fake service holds, which lets a
// test make the two disagree.
constexpr char kState[] = R"({"id": "sig-1", "group_id": "sig-1", "suspension": [{"name": "A"}, {"name": "B"}]})";

// Drives the resource's handlers against a fake API, so that a test can check the error, the id
// left behind and the exact requests. A scripted reply stands in for the next answers to a method
// and path; other requests are answered from the fake's own store.
class SuspensionHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the setup at once if the fake did not start, before any routes are mounted on it.
    ASSERT_TRUE(fake_.ok());
    // Gives the store the group that kPath and kState refer to.
    fake_api::MountAwsGroups(fake_.Api(), fake_.Store()).Insert({{"id", "sig-1"}});
    // The handle is kept so that a test can suspend processes directly, without a request that
    // would show up in the log of requests.
    suspensions_ = fake_api::FakeSuspensions::Mount(fake_.Api(), fake_.Store(), std::string(fake_api::kAwsGroupsPath));
  }

  std::vector<std::string> sent() {
    std::vector<std::string> out;
    // Method and body are joined by a space, so a request without a body reads "GET " with the
    // space at the end.
    for (auto const& r : fake_.Api().Requests()) out.push_back(r.method + " " + r.body);
    return out;
  }

  testing::FakeServiceClient fake_;
  std::shared_ptr<fake_api::FakeSuspensions> suspensions_;
  schema::Resource const resource_ = resourceTarvenixVandrellSuspendProcesses();
  retry::FakeClock clock_;
  // Has to stay below clock_: members are built in order and destroyed in reverse, so the clock
  // exists before it is installed and outlives its use.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// Refusals of the create are final: one attempt, no wait, no id.
TEST_F(SuspensionHandlers, CreateIsNeverRetried) {
  // The refusal is scripted for many requests rather than one, so a retry would meet it again and
  // be counted instead of succeeding against the fake.
  fake_.Api().Script("POST", kPath, 1000,
                     Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile (p)"}}));
  auto d = schema::TestResourceDataFromJSON(resource_, R"({"group_id": "sig-1", "suspension": [{"name": "A"}]})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.createFunc(*d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create SuspendProcesses for Vandrell: POST "));
  // No id may be set after a refusal, as an id would make the host track suspensions that were not
  // made.
  EXPECT_EQ(d->Id(), "");
  EXPECT_EQ(fake_.Api().RequestsTo("POST", kPath).size(), 1u);
  EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

// Once the service answered, the processes are suspended: an expiry time in
// the answer that fails the check fails the create, but the group's id is
// kept, so that the host taints the resource and a destroy resumes them.
TEST_F(SuspensionHandlers, CreateAnsweredWithABadExpiryKeepsTheIdAndFails) {
  // The answer is a success whose single item has an expiry that is not a time, so the failure
  // arises while the answer is read and not from the request.
  fake_.Api().Script("POST", kPath, 1,
                     Reply::Ok(json::parse(R"([{"suspensions": [{"name": "A", "expiresAt": "yesterday"}]}])")));
  auto d = schema::TestResourceDataFromJSON(resource_, R"({"group_id": "sig-1", "suspension": [{"name": "A"}]})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.createFunc(*d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create SuspendProcesses for Vandrell: "));
  EXPECT_THAT(st.error().message(), HasSubstr("yesterday"));
  EXPECT_EQ(d->Id(), "sig-1");
  // The failed check is not followed by an attempt to undo the suspension or to read the group.
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
}

// The empty name is sent as an empty object in its own place, so the request has as many entries
// as the configuration has blocks.
TEST_F(SuspensionHandlers, CreateLogsTheConfigurationAndSendsEmptyNamesAsNoName) {
  auto d = schema::TestResourceDataFromJSON(resource_,
                                            R"({"group_id": "sig-1", "suspension": [{"name": ""}, {"name": "A"}]})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.createFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(d->Id(), "sig-1");
  auto posts = fake_.Api().RequestsTo("POST", kPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Json(), json::parse(R"({"suspensions": [{}, {"name": "A"}]})"));
  // The configuration is expected in the log once, as indented JSON; the full log text is printed
  // if the count is wrong.
  EXPECT_THAT(log_.StartingWith("===> SuspendProcesses create configuration: {\n  \"suspensions\": ["),
              ::testing::SizeIs(1))
      << log_.Text();
}

// Each failing request of an update ends it with its own message; nothing
// after it is sent.
TEST_F(SuspensionHandlers, UpdateFailuresNameTheirStep) {
  // `wantMethods` is the complete sequence of requests up to and including the failing one.
  struct Case {
    std::string name;
    std::string method;
    std::string config;
    std::string wantError;
    std::vector<std::string> wantMethods;
  };
  // With A and B suspended, wanting A alone leaves nothing to add, so the listing is followed
  // directly by a DELETE for B. Wanting C needs both steps, and the sequence GET, POST shows that
  // adding comes before removing: when the POST fails, A and B are left suspended.
  std::vector<Case> const cases = {
      {"Listing", "GET", R"({"group_id": "sig-1", "suspension": [{"name": "A"}]})",
       "[ERROR] failed to update suspend processes: GET ", {"GET"}},
      {"Adding", "POST", R"({"group_id": "sig-1", "suspension": [{"name": "C"}]})",
       "[ERROR] failed to update suspend processes: POST ", {"GET", "POST"}},
      {"Removing", "DELETE", R"({"group_id": "sig-1", "suspension": [{"name": "A"}]})",
       "[ERROR] onDelete() -> Failed to delete suspendProcesses for Vandrell: DELETE ", {"GET", "DELETE"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    suspensions_->Suspend("sig-1", {"A", "B"});
    // The fake is shared by the cases of the loop, so the requests of the previous one are cleared
    // before the sequence is compared.
    fake_.Api().ClearRequests();
    // A single scripted failure is enough: a repeated request would reach the fake itself and show
    // up as an extra method.
    fake_.Api().Script(c.method, kPath, 1, Reply::ApiErrors(400, {{"SERVICE_BUSY", "try later"}}));
    auto d = schema::TestResourceDataWithState(resource_, kState, c.config);
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.updateFunc(*d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith(c.wantError));
    EXPECT_EQ(fake_.Methods(), c.wantMethods);
    // A failed update keeps the id, so the resource stays in the state.
    EXPECT_EQ(d->Id(), "sig-1");
  }
}

// A listing without an item counts as nothing suspended: the update
// suspends every wanted name, the delete still sends its request.
TEST_F(SuspensionHandlers, ListingWithoutAnItemIsNothingSuspended) {
  // Only the first GET gets the empty answer. The update's closing GET, the read after the change,
  // is answered from the fake's own data.
  fake_.Api().Script("GET", kPath, 1, Reply::Ok(json::array()));
  auto d = schema::TestResourceDataWithState(resource_, kState,
                                             R"({"group_id": "sig-1", "suspension": [{"name": "A"}]})");
  ASSERT_TRUE(d) << d.error().message();
  ASSERT_TRUE(resource_.updateFunc(*d, fake_.Client()));
  // A is sent although the state already has it, and no DELETE follows for B although the
  // configuration dropped it: the handler compares the wanted names with the listing and not with
  // the state.
  EXPECT_THAT(sent(), ElementsAre("GET ", "POST {\"suspensions\":[{\"name\":\"A\"}]}\n", "GET "));

  // Clears the update's requests and scripts a second empty listing, because the first one has
  // been used up.
  fake_.Api().ClearRequests();
  fake_.Api().Script("GET", kPath, 1, Reply::Ok(json::array()));
  auto gone = schema::TestResourceDataWithState(resource_, kState);
  ASSERT_TRUE(gone) << gone.error().message();
  ASSERT_TRUE(resource_.deleteFunc(*gone, fake_.Client()));
  // With nothing listed there are no names to send, so the DELETE carries an empty object instead
  // of being skipped.
  EXPECT_THAT(sent(), ElementsAre("GET ", "DELETE {}\n"));
  EXPECT_EQ(gone->Id(), "");
}

// The id may go only once the DELETE has succeeded; clearing it earlier would make the host forget
// suspensions that are still in place.
TEST_F(SuspensionHandlers, FailedDeleteKeepsTheID) {
  struct Case {
    std::string name;
    std::string method;
    std::string wantError;
  };
  // A delete lists first and then removes, so either request can fail. The failed listing is
  // reported with the same "failed to update" wording as in an update, which is why that text is
  // expected here.
  for (auto const& c : std::vector<Case>{
           {"Listing", "GET", "[ERROR] failed to update suspend processes: GET "},
           {"Deleting", "DELETE", "[ERROR] onDelete() -> Failed to delete suspendProcesses for Vandrell: DELETE "},
       }) {
    SCOPED_TRACE(c.name);
    fake_.Api().Script(c.method, kPath, 1, Reply::ApiErrors(400, {{"SERVICE_BUSY", "try later"}}));
    auto d = schema::TestResourceDataWithState(resource_, kState);
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.deleteFunc(*d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith(c.wantError));
    EXPECT_EQ(d->Id(), "sig-1");
  }
}

// Both replies have status 400, so the error code alone decides: SUSPEND_PROCESSES_DOESNT_EXIST
// counts as gone and gives no error, while GROUP_DOESNT_EXIST is reported as a failed read.
TEST_F(SuspensionHandlers, ReadClearsTheIdOnlyForAGroupWithoutSuspensions) {
  testing::ExpectReadOutcomes(
      resource_, fake_, kPath, kState,
      {
          {"NotFoundCode", Reply::ApiErrors(400, {{"SUSPEND_PROCESSES_DOESNT_EXIST", "no such group"}}), ""},
          {"OtherCode", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no such group"}}),
           "SUSPEND_PROCESSES:READ failed to read group: GET "},
      });
}

}  // namespace
}  // namespace tarvenix::plugin::provider
