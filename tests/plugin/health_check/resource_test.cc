// The handlers of `tarvenix_health_check` through its resource definition,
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

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the create, read and update handlers against a fake HTTP service and checks what they send,
// which error text they give and which id they keep. A test either scripts the next answers for a
// method and path or lets the mounted collection answer, then calls the handler with the fake's
// client record. The request methods in arrival order tell retries and follow-up reads apart, and
// the id in the resource data is empty when no object is held.
constexpr char kConfig[] = R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p",
  "check": [{"protocol": "http", "port": 80, "interval": 10, "unhealthy": 2, "healthy": 3}]})";
constexpr char kProfileRefused[] = "Invalid IAM Instance Profile (arn:aws:iam::1:instance-profile/p)";

class HealthCheckHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    // Comes after the ok() check because Store() needs a started server. Objects created here get
    // ids that begin with hc-, and the code is the one on which a read clears the id.
    store_ = &fake_.Store().Mount("/healthCheck", "healthCheck", "hc-", {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"});
  }

  schema::ResourceData createData() {
    auto d = schema::TestResourceDataFromJSON(resource_, kConfig);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixHealthCheck();
  retry::FakeClock clock_;
  // Declared after clock_, which it refers to, so that it takes effect once the clock exists and
  // is undone before the clock is destroyed.
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// Refused until the deadline: the create fails with the refusing entry alone,
// and no id is kept.
TEST_F(HealthCheckHandlers, CreateGivesUpOnTheInstanceProfileAtItsDeadline) {
  // A thousand refusals outlast the deadline, so no POST reaches the collection. The warning
  // stands first in the answer, so an error made from the first entry, or from both, would fail
  // the checks below.
  fake_.Api().Script(
      "POST", "/healthCheck", 1000,
      Reply::ApiErrors(400, {{"VALIDATION_WARNING", "proxy is slow"}, {"InvalidParameterValue", kProfileRefused}}));
  auto d = createData();
  auto const start = clock_.Now();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create HealthCheck: POST "));
  EXPECT_THAT(st.error().message(), EndsWith(std::string("InvalidParameterValue: ") + kProfileRefused));
  EXPECT_THAT(st.error().message(), Not(HasSubstr("VALIDATION_WARNING")));
  // Retried until the next wait (10 s by then) would pass the 60 s deadline.
  EXPECT_GT(clock_.Now() - start, std::chrono::seconds(50));
  // With waits of 10 s, the last try falls where one more wait would end past 60 s: at 51 s the
  // next would end at 61 s. Hence the window above 50 s and up to 60 s.
  EXPECT_LE(clock_.Now() - start, std::chrono::seconds(60));
  EXPECT_EQ(d.Id(), "");
  EXPECT_THAT(store_->All(), IsEmpty());
}

TEST_F(HealthCheckHandlers, CreateAnsweredWithoutAnIdFailsAndKeepsNoId) {
  fake_.Api().Script("POST", "/healthCheck", 1, Reply::Ok(json::array({{{"name", "web"}}})));
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create HealthCheck: "));
  EXPECT_EQ(d.Id(), "");
  // One answer is scripted, so a second POST would reach the collection. The single POST shows
  // that this failure is not retried and that no read follows it.
  EXPECT_THAT(fake_.Methods(), ::testing::ElementsAre("POST"));
}

TEST_F(HealthCheckHandlers, CreateLogsTheConfigurationAndReadsBack) {
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(d.Id(), StartsWith("hc-"));
  EXPECT_THAT(fake_.Methods(), ::testing::ElementsAre("POST", "GET"));
  auto lines = log_.StartingWith("===> HealthCheck create configuration: ");
  ASSERT_EQ(lines.size(), 1u) << log_.Text();
  EXPECT_THAT(lines[0], HasSubstr("\n  \"check\": {\n"));  // indented JSON, nulls as sent
  EXPECT_THAT(lines[0], HasSubstr("\"endpoint\": null"));
}

TEST_F(HealthCheckHandlers, FailedUpdateNamesTheIdAndSkipsTheRead) {
  store_->Insert(json::parse(R"({"id": "hc-1", "name": "web", "resourceId": "sig-1", "proxyAddress": "http://p"})"));
  fake_.Api().Script("PUT", "/healthCheck/hc-1", 1, Reply::ApiErrors(400, {{"BAD_PORT", "port out of range"}}));
  auto d = schema::TestResourceDataWithState(
      resource_, R"({"id": "hc-1", "name": "web", "resource_id": "sig-1", "proxy_address": "http://p"})",
      R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p", "proxy_port": 99999})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.updateFunc(*d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] Failed to update HealthCheck [hc-1]: PUT "));
  EXPECT_THAT(st.error().message(), HasSubstr("BAD_PORT: port out of range"));
  // Insert fills the collection without a request, so the list holds the handler's calls alone. A
  // GET here would mean that the handler read the object back after the refusal.
  EXPECT_THAT(fake_.Methods(), ::testing::ElementsAre("PUT"));
}

TEST_F(HealthCheckHandlers, UpdateWithoutChangesSendsNothingAndReads) {
  store_->Insert(json::parse(R"({"id": "hc-1", "name": "web", "resourceId": "sig-1", "proxyAddress": "http://p"})"));
  // Equal to the stored state but for the id, which is no part of a configuration, so no change is
  // found and no PUT goes out.
  constexpr char kSame[] = R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p"})";
  auto d = schema::TestResourceDataWithState(
      resource_, R"({"id": "hc-1", "name": "web", "resource_id": "sig-1", "proxy_address": "http://p"})", kSame);
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.updateFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_THAT(fake_.Methods(), ::testing::ElementsAre("GET"));
  EXPECT_THAT(log_.StartingWith("===> HealthCheck updated successfully: hc-1 <==="), ::testing::SizeIs(1));
}

// The removed port stores nothing: an empty change is sent, and the read
// after it brings back the port the service kept.
TEST_F(HealthCheckHandlers, RemovedProxyPortSendsAnEmptyChangeAndReadsThePortBack) {
  store_->Insert(json::parse(
      R"({"id": "hc-1", "name": "web", "resourceId": "sig-1", "proxyAddress": "http://p", "proxyPort": 8080})"));
  auto d = schema::TestResourceDataWithState(
      resource_, R"({"id": "hc-1", "name": "web", "resource_id": "sig-1", "proxy_address": "http://p",
                     "proxy_port": 8080})",
      R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p"})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.updateFunc(*d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  auto puts = fake_.Api().RequestsTo("PUT", "/healthCheck/hc-1");
  ASSERT_EQ(puts.size(), 1u);
  // The record goes out under its wrapper key. A removed port counts as a change, so the PUT is
  // sent although the record in it is empty; with no change at all there would be no PUT.
  EXPECT_EQ(puts[0].Json(), json::parse(R"({"healthCheck": {}})"));
  EXPECT_EQ(d->GetInt("proxy_port"), 8080);
}

// A read drops the resource only when the service says it holds no such
// health check, by its code or by an answer without a record.
TEST_F(HealthCheckHandlers, ReadClearsTheIdOnlyWhenTheServiceHoldsNothing) {
  // The first and third answers share status 400, so the code alone decides. An empty last string
  // means that the read must succeed and clear the id; otherwise the error must start with that
  // string and hc-1 stays. Each case starts from fresh data made of this state.
  testing::ExpectReadOutcomes(
      resource_, fake_, "/healthCheck/hc-1",
      R"({"id": "hc-1", "name": "web", "resource_id": "sig-1", "proxy_address": "http://p"})",
      {
          {"NotFoundCode", Reply::ApiErrors(400, {{"HEALTH_CHECK_DOESNT_EXIST", "no such health check"}}), ""},
          {"AnswerWithoutRecord", Reply::Ok(json::array()), ""},
          {"OtherCode", Reply::ApiErrors(400, {{"HEALTH_CHECK_LOCKED", "busy"}}), "failed to read health check: GET "},
      });
}

}  // namespace
}  // namespace tarvenix::plugin::provider
