// The handlers of `tarvenix_managed_instance_aws` through its resource
// definition, against the fake API; waits go through a fake clock.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Path of the collection in the fake API. The store is mounted on it, and the scripted refusals of
// POST are tied to the same path.
constexpr char kPath[] = "/aws/ec2/managedInstance";
// A configuration that is valid JSON only after config() has replaced the %s before the closing
// brace.
constexpr char kConfig[] = R"({"name": "mi", "product": "Linux/UNIX", "subnet_ids": ["subnet-1"], "vpc_id": "vpc-1",
  "instance_types": ["t3.micro"], "image_id": "ami-1", "persist_block_devices": true %s})";

// The added text follows the last member directly, so it has to begin with a comma, as in `,
// "iam_instance_profile": "p"`. The default empty text just removes the placeholder.
std::string config(std::string const& more = "") {
  std::string text = kConfig;
  text.replace(text.find("%s"), 2, more);
  return text;
}

// Status and code are the same for all refusals built here, so only the message can decide whether
// a create tries again.
Reply profileRefused(std::string const& message) {
  return Reply::ApiErrors(400, {{"InvalidParameterValue", message}});
}

// Gives a test its own fake service, clock and log capture, so ids, requests and sleeps do not
// carry over from one test to the next.
class ManagedInstanceHandlers : public ::testing::Test {
 protected:
  // The mounted collection answers with the code that the read handler takes as "gone". The store
  // belongs to the fake, and store_ only points into it.
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    store_ = &fake_.Store().Mount(kPath, "managedInstance", "smi-", {.notFoundCode = "MANAGED_INSTANCE_DOESNT_EXIST"});
  }

  // Hands the data over by value, since the handlers change it in place: after a create the tests
  // read the new id from the same object.
  schema::ResourceData data(std::string const& configJSON) {
    auto d = schema::TestResourceDataFromJSON(resource_, configJSON);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixMangedInstanceAWS();
  retry::FakeClock clock_;
  // Declared after clock_, so it is destroyed first and the fake clock outlives its use as the
  // clock for waits.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

TEST_F(ManagedInstanceHandlers, CreateWithoutAProfileGoesAtOnce) {
  auto d = data(config());
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(d.Id(), StartsWith("smi-"));
  // The configuration names no profile, so there is nothing to wait for and the clock must not
  // have been asked to sleep at all.
  EXPECT_THAT(clock_.Sleeps(), IsEmpty());
  // The GET is the read-back that follows a successful create.
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "GET"));
  EXPECT_THAT(log_.StartingWith("===> ManagedInstance create configuration: "), ::testing::SizeIs(1));
}

// With a profile: 5 s first, then the refusals of the new profile are retried.
TEST_F(ManagedInstanceHandlers, CreateWithAProfilePausesThenRetriesItsRefusal) {
  // Two refusals are scripted, so the third POST reaches the store and succeeds. That makes three
  // POSTs and then the GET of the read-back.
  fake_.Api().Script("POST", kPath, 2, profileRefused("Value (p) for parameter iamInstanceProfile.name is invalid. "
                                                      "Invalid IAM Instance Profile name"));
  auto d = data(config(R"(, "iam_instance_profile": "p")"));
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  ASSERT_FALSE(clock_.Sleeps().empty());
  // Only the first sleep is fixed, as the pause before the first POST. The waits between the
  // retries may change without breaking this test.
  EXPECT_EQ(clock_.Sleeps().front(), std::chrono::seconds(5));
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "POST", "POST", "GET"));
  EXPECT_THAT(d.Id(), StartsWith("smi-"));
}

TEST_F(ManagedInstanceHandlers, CreateFailsAtOnceOnTheSameCodeWithAnotherMessage) {
  // The configuration has a profile and the code is the one that is retried above, so the message
  // alone has to end the create after a single POST.
  fake_.Api().Script("POST", kPath, 1, profileRefused("Invalid subnet"));
  auto d = data(config(R"(, "iam_instance_profile": "p")"));
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create ManagedInstance: "));
  EXPECT_THAT(st.error().message(), ::testing::HasSubstr("Invalid subnet"));
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
  // An empty id means that the failed create leaves no instance in the state.
  EXPECT_EQ(d.Id(), "");
}

TEST_F(ManagedInstanceHandlers, CreateGivesUpOnTheProfileAtItsDeadline) {
  // Far more refusals than the create can use up, so it is the deadline that ends the retries and
  // not the end of the script.
  fake_.Api().Script("POST", kPath, 1000, profileRefused("Invalid IAM Instance Profile p"));
  auto d = data(config(R"(, "iam_instance_profile": "p")"));
  auto const start = clock_.Now();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create ManagedInstance: POST "));
  // The error is the service's last refusal, not a bare timeout, so the user sees which profile
  // was rejected.
  EXPECT_THAT(st.error().message(), EndsWith("InvalidParameterValue: Invalid IAM Instance Profile p"));
  // The start is taken before the handler runs, so the 65 s also have to cover the first pause of
  // 5 s. The time is that of the fake clock, and the test does not really wait.
  EXPECT_LE(clock_.Now() - start, std::chrono::seconds(65));
  EXPECT_EQ(d.Id(), "");
  EXPECT_THAT(store_->All(), IsEmpty());
}

TEST_F(ManagedInstanceHandlers, ReadClearsOnlyForItsNotFoundCode) {
  store_->Insert(nlohmann::json::parse(R"({"id": "smi-1", "name": "mi"})"));
  // An empty last value stands for a read that clears the id without an error, a text for the
  // start of the error. The first and third replies share status 400, so the code alone tells a
  // missing instance from a failure that must keep the state. An empty list of items counts as
  // missing too.
  testing::ExpectReadOutcomes(
      resource_, fake_, "/aws/ec2/managedInstance/{id}", R"({"id": "smi-1", "name": "mi"})",
      {
          {"not found", Reply::ApiErrors(400, {{"MANAGED_INSTANCE_DOESNT_EXIST", "gone"}}), ""},
          {"no item", Reply::Ok(nlohmann::json::array()), ""},
          {"another code", Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "gone"}}), "failed to read ManagedInstance: "},
      });
}

// A device index that is no number fails the create before anything is sent.
TEST_F(ManagedInstanceHandlers, CreateWithABadDeviceIndexSendsNothing) {
  auto d = data(config(R"(, "network_interface": [{"device_index": "1a"}])"));
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), ::testing::HasSubstr("parsing \"1a\": invalid syntax"));
  EXPECT_THAT(fake_.Api().Requests(), IsEmpty());
  EXPECT_EQ(d.Id(), "");
}

// Nothing changed: no PUT, the success line all the same, and the read-back.
TEST_F(ManagedInstanceHandlers, UpdateWithoutAChangeOnlyReads) {
  store_->Insert(nlohmann::json::parse(R"({"id": "smi-1", "name": "mi"})"));
  // State and configuration agree on the name, so the update finds no field to send. The instance
  // is inserted first because the read-back has to find it.
  auto d = schema::TestResourceDataWithState(resource_, R"({"id": "smi-1", "name": "mi"})", R"({"name": "mi"})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.updateFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(fake_.Methods(), ElementsAre("GET"));
  EXPECT_THAT(log_.StartingWith("===> ManagedInstance updated successfully: smi-1 <==="), ::testing::SizeIs(1));
}

// An id that names no instance is refused before anything is sent.
TEST_F(ManagedInstanceHandlers, IdsThatNameNoInstanceAreNeverSent) {
  // In a URL path these are dot segments: once resolved, ".." would turn the instance's path into
  // that of its parent, and a delete would address something other than an instance.
  for (char const* id : {".", ".."}) {
    SCOPED_TRACE(id);
    auto d = schema::TestResourceDataWithState(resource_, std::string(R"({"id": ")") + id + R"(", "name": "mi"})");
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_FALSE(resource_.readFunc(*d, fake_.Client()));
    EXPECT_FALSE(resource_.deleteFunc(*d, fake_.Client()));
    // The id stays, so a refused read does not drop the resource from the state as a missing one
    // would.
    EXPECT_EQ(d->Id(), id);
  }
  EXPECT_THAT(fake_.Api().Requests(), IsEmpty());
}

}  // namespace
}  // namespace tarvenix::plugin::provider
