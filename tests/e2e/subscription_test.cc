// `tarvenix_subscription` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/events/subscription" collection.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/resource_driver.h"
#include "tests/plugin/test_support.h"
#include "tests/testing/fake_api/fake_tarvenix.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_subscription";

constexpr char kConfig[] = R"({
  "resource_id": "sig-1", "event_type": "aws_ec2_instance_launch", "protocol": "web",
  "endpoint": "https://hooks.example/in", "format": {"event": "%event%", "instance": "%instance-id%"}
})";

class SubscriptionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = fake_api::FakeTarvenix::Start();
    ASSERT_TRUE(fake) << fake.error().message();
    fake_ = std::move(*fake);
    store_ = &fake_->Store().Mount("/events/subscription", "subscription", "sis-");
    driver_ = ResourceDriver::Start(*fake_, kType, home_.path().string());
    ASSERT_TRUE(driver_);
  }

  void TearDown() override {
    driver_.reset();  // ends the plugin before the fake goes away
    fake_.reset();
  }

  value::Value config(std::string_view json) { return driver_->Value(json); }

  value::Value create(std::string_view configJson) {
    auto created = driver_->ApplyConfig(driver_->Null(), config(configJson));
    EXPECT_THAT(created.diagnostics, IsEmpty()) << DiagnosticsText(created.diagnostics) << driver_->LogText();
    return created.state;
  }

  static std::string idOf(value::Value const& state) {
    auto id = state.GetAttr("id");
    return id.IsKnownAndNotNull() ? id.AsString() : std::string();
  }

  plugin::testing::TempDir home_;
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  fake_api::Collection* store_ = nullptr;
  std::unique_ptr<ResourceDriver> driver_;
};

TEST_F(SubscriptionE2E, EventTypeIsSentAndKeptInUpperCase) {
  auto state = create(kConfig);
  std::string const id = idOf(state);
  ASSERT_THAT(id, StartsWith("sis-"));

  auto posts = fake_->Api().RequestsTo("POST", "/events/subscription");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Json(), json::parse(R"({"subscription": {
    "resourceId": "sig-1", "eventType": "AWS_EC2_INSTANCE_LAUNCH", "protocol": "web",
    "endpoint": "https://hooks.example/in", "eventFormat": {"event": "%event%", "instance": "%instance-id%"}}})"));
  auto const want = driver_->Value(fmt::format(R"({{
    "id": "{}", "resource_id": "sig-1", "event_type": "AWS_EC2_INSTANCE_LAUNCH", "protocol": "web",
    "endpoint": "https://hooks.example/in", "format": {{"event": "%event%", "instance": "%instance-id%"}}
  }})",
                                               id));
  EXPECT_EQ(state, want) << Text(state);

  // The same configuration, and one that differs only in the event type's
  // letter case, plan no change after a refresh.
  auto refreshed = driver_->Refresh(state);
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << DiagnosticsText(refreshed.diagnostics);
  for (std::string eventType : {"aws_ec2_instance_launch", "Aws_Ec2_Instance_Launch", "AWS_EC2_INSTANCE_LAUNCH"}) {
    SCOPED_TRACE(eventType);
    auto cfg = config(kConfig);
    auto attrs = cfg.Attributes();
    attrs["event_type"] = value::Value::String(eventType);
    auto plan = driver_->PlanChange(refreshed.state, value::Value::Object(driver_->Type().Attributes(), attrs));
    ASSERT_THAT(plan.diagnostics, IsEmpty()) << DiagnosticsText(plan.diagnostics);
    EXPECT_TRUE(plan.NoChange(refreshed.state)) << Text(plan.planned);
  }
}

struct UpdateStep {
  std::string name;
  std::string config;
  json wantBody;  // the "subscription" object sent
};

TEST_F(SubscriptionE2E, UpdateSendsOnlyTheChangedMember) {
  auto state = create(kConfig);
  std::string const id = idOf(state);
  ASSERT_FALSE(id.empty());

  std::vector<UpdateStep> const steps = {
      {"Endpoint",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_launch", "protocol": "web",
           "endpoint": "https://hooks.example/other", "format": {"event": "%event%", "instance": "%instance-id%"}})",
       json::parse(R"({"endpoint": "https://hooks.example/other"})")},
      {"EventType",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_terminate", "protocol": "web",
           "endpoint": "https://hooks.example/other", "format": {"event": "%event%", "instance": "%instance-id%"}})",
       json::parse(R"({"eventType": "AWS_EC2_INSTANCE_TERMINATE"})")},
      // Without a format the service is told to drop its own.
      {"FormatRemoved",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_terminate", "protocol": "web",
           "endpoint": "https://hooks.example/other"})",
       json::parse(R"({"eventFormat": null})")},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    fake_->Api().ClearRequests();
    auto cfg = config(step.config);
    auto updated = driver_->ApplyConfig(state, cfg);
    ASSERT_THAT(updated.diagnostics, IsEmpty()) << DiagnosticsText(updated.diagnostics) << driver_->LogText();
    auto puts = fake_->Api().RequestsTo("PUT", "/events/subscription/" + id);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].Json(), json({{"subscription", step.wantBody}}));
    state = updated.state;
    auto again = driver_->PlanChange(driver_->Refresh(state).state, cfg);
    EXPECT_TRUE(again.NoChange(state)) << Text(state) << "\n" << Text(again.planned);
  }
  EXPECT_EQ(store_->Get(id).value_or(json()).count("eventFormat"), 0u);
}

TEST_F(SubscriptionE2E, ImportIsRefused) {
  store_->Insert(json::parse(R"({"id": "sis-1", "resourceId": "sig-1", "eventType": "X", "protocol": "web",
                                 "endpoint": "https://hooks.example/in"})"));
  auto imported = driver_->Import("sis-1");
  EXPECT_EQ(FirstError(imported.diagnostics), "resource tarvenix_subscription doesn't support import");
  EXPECT_TRUE(imported.state.IsNull()) << Text(imported.state);
  EXPECT_THAT(fake_->Requests(), IsEmpty());
}

// The service names no code for a subscription it does not hold: a failed
// read fails the refresh, whatever the code, and the resource stays.
TEST_F(SubscriptionE2E, RefreshFailsOnAnyReadError) {
  auto state = create(kConfig);
  ASSERT_TRUE(store_->Erase(idOf(state)));
  auto refreshed = driver_->Refresh(state);
  EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("[ERROR] Failed to read subscription: GET "));
  EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr("RESOURCE_DOESNT_EXIST"));
}

TEST_F(SubscriptionE2E, DeleteRemovesTheSubscription) {
  auto state = create(kConfig);
  std::string const id = idOf(state);
  auto destroyed = driver_->Destroy(state);
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << DiagnosticsText(destroyed.diagnostics);
  EXPECT_TRUE(destroyed.state.IsNull()) << Text(destroyed.state);
  EXPECT_FALSE(store_->Get(id).has_value());
}

TEST_F(SubscriptionE2E, CreateIsTriedOnce) {
  fake_->Api().Script("POST", "/events/subscription", 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile"}}));
  auto created = driver_->ApplyConfig(driver_->Null(), config(kConfig));
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create subscription: POST "));
  EXPECT_TRUE(created.state.IsNull()) << Text(created.state);
  EXPECT_EQ(fake_->Api().RequestsTo("POST", "/events/subscription").size(), 1u);
}

}  // namespace
}  // namespace tarvenix::e2e
