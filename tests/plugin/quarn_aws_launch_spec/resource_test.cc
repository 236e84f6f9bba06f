// The handlers of `tarvenix_quarn_aws_launch_spec` through its resource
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
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The profile name here must match the one in the error text that the deadline test scripts.
constexpr char kWithProfile[] = R"({"quarn_id": "qc-1", "iam_instance_profile": "nodes"})";

class LaunchSpecHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a fake
    // API that did not start.
    ASSERT_TRUE(fake_.ok());
    // The collection is kept so that the delete test can seed it and look into it; the `ols-`
    // prefix is what the create test expects on a new id.
    store_ = &fake_.Store().Mount("/quarn/aws/k8s/launchSpec", "launchSpec", "ols-",
                                  {.notFoundCode = "CANT_GET_QUARN_LAUNCH_SPEC"});
  }

  schema::ResourceData data(std::string const& config) {
    auto d = schema::TestResourceDataFromJSON(resource_, config);
    // ASSERT_TRUE needs a function that returns void, so a helper that returns data has to use
    // EXPECT_TRUE.
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixQuarnAWSLaunchSpec();
  retry::FakeClock clock_;
  // Declared after `clock_`, because members are built in order and destroyed in reverse: the
  // clock exists before it is put to use and outlives that use.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// A launch spec names its profile but never waits for it.
TEST_F(LaunchSpecHandlers, CreateGoesAtOnceWithAnInstanceProfile) {
  auto d = data(kWithProfile);
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(d.Id(), StartsWith("ols-"));
  EXPECT_THAT(clock_.Sleeps(), IsEmpty());
  // The match is exact, so a second POST or a further read would fail it: one create, then one
  // read of the new spec.
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST", "GET"));
  EXPECT_THAT(log_.StartingWith("===> LaunchSpec create configuration: "), ::testing::SizeIs(1));
}

TEST_F(LaunchSpecHandlers, CreateGivesUpOnTheInstanceProfileAtItsDeadline) {
  fake_.Api().Script("POST", "/quarn/aws/k8s/launchSpec", 1000,
                     Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile nodes"}}));
  auto d = data(kWithProfile);
  // Taken just before the create, so the difference measured below is the time the create spent
  // waiting.
  auto const start = clock_.Now();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  // The start and the end of the message are checked apart, which leaves the request's address
  // between them free.
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create launchSpec: POST "));
  EXPECT_THAT(st.error().message(), EndsWith("InvalidParameterValue: Invalid IAM Instance Profile nodes"));
  // More than 50 seconds shows that this error is retried, since failing at the first answer would
  // leave the clock where it was; the upper bound of 60 shows that the retries stop in time.
  EXPECT_GT(clock_.Now() - start, std::chrono::seconds(50));
  EXPECT_LE(clock_.Now() - start, std::chrono::seconds(60));
  // A failed create must leave the id empty, because the host takes a set id for an existing
  // resource.
  EXPECT_EQ(d.Id(), "");
}

TEST_F(LaunchSpecHandlers, DeleteLogsItsInputAndClearsTheId) {
  // The record and the state below share the id `ols-1`, so the delete finds something to remove.
  store_->Insert(json::parse(R"({"id": "ols-1", "quarnId": "qc-1"})"));
  auto d = schema::TestResourceDataWithState(resource_, R"({"id": "ols-1", "quarn_id": "qc-1"})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.deleteFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(d->Id(), "");
  EXPECT_THAT(log_.Entries(),
              ::testing::Contains("===> launchSpec delete configuration: {\n  \"launchSpecId\": \"ols-1\"\n}"));
  // The cleared id shows just the local side; this shows that the request also reached the
  // service.
  EXPECT_FALSE(store_->Get("ols-1").has_value());
}

}  // namespace
}  // namespace tarvenix::plugin::provider
