// `tarvenix_health_check` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/healthCheck" collection.
#include <memory>
#include <optional>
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

using fake_api::ApiError;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_health_check";

// A configuration with every attribute, the check block included.
constexpr char kFullConfig[] = R"({
  "name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 8080,
  "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
             "unhealthy": 2, "healthy": 3}]
})";

class HealthCheckE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = fake_api::FakeTarvenix::Start();
    ASSERT_TRUE(fake) << fake.error().message();
    fake_ = std::move(*fake);
    store_ = &fake_->Store().Mount("/healthCheck", "healthCheck", "hc-", {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"});
    driver_ = ResourceDriver::Start(*fake_, kType, home_.path().string());
    ASSERT_TRUE(driver_);
  }

  void TearDown() override {
    driver_.reset();  // ends the plugin before the fake goes away
    fake_.reset();
  }

  value::Value config(std::string_view json) { return driver_->Value(json); }

  // Creates the health check of the configuration; its state.
  value::Value create(std::string_view configJson) {
    auto created = driver_->ApplyConfig(driver_->Null(), config(configJson));
    EXPECT_THAT(created.diagnostics, IsEmpty()) << DiagnosticsText(created.diagnostics) << driver_->LogText();
    return created.state;
  }

  // The bodies of the requests of one method, as JSON.
  std::vector<json> bodies(std::string_view method) const {
    std::vector<json> out;
    for (auto const& r : fake_->Requests())
      if (r.method == method) out.push_back(r.Json());
    return out;
  }

  std::string idOf(value::Value const& state) const {
    auto id = state.GetAttr("id");
    return id.IsKnownAndNotNull() ? id.AsString() : std::string();
  }

  plugin::testing::TempDir home_;
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  fake_api::Collection* store_ = nullptr;
  std::unique_ptr<ResourceDriver> driver_;
};

TEST_F(HealthCheckE2E, CreateSendsTheRecordAndTheNextPlanProposesNoChange) {
  auto cfg = config(kFullConfig);
  auto plan = driver_->PlanChange(driver_->Null(), cfg);
  ASSERT_THAT(plan.diagnostics, IsEmpty()) << DiagnosticsText(plan.diagnostics);
  EXPECT_TRUE(plan.planned.GetAttr("id").IsUnknown()) << Text(plan.planned);

  auto created = driver_->Apply(driver_->Null(), plan, cfg);
  ASSERT_THAT(created.diagnostics, IsEmpty()) << DiagnosticsText(created.diagnostics) << driver_->LogText();
  std::string const id = idOf(created.state);
  ASSERT_THAT(id, StartsWith("hc-"));
  auto const want = driver_->Value(fmt::format(R"({{
    "id": "{}", "name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 8080,
    "check": [{{"protocol": "http", "port": 80, "endpoint": "/health", "end_point": "", "interval": 10,
               "timeout": 5, "time_out": 0, "unhealthy": 2, "healthy": 3}}]
  }})",
                                               id));
  EXPECT_EQ(created.state, want) << Text(created.state);

  EXPECT_THAT(bodies("POST"), ElementsAre(json::parse(R"({"healthCheck": {
    "name": "web", "resourceId": "sig-1", "proxyAddress": "http://proxy.example", "proxyPort": 8080,
    "check": {"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
              "unhealthyThreshold": 2, "healthyThreshold": 3}}})")));
  EXPECT_THAT(driver_->LogText(), HasSubstr("===> HealthCheck created successfully: " + id + " <==="));

  // The next command refreshes, then plans the same configuration.
  auto refreshed = driver_->Refresh(created.state);
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << DiagnosticsText(refreshed.diagnostics);
  EXPECT_EQ(refreshed.state, created.state) << Text(refreshed.state);
  auto again = driver_->PlanChange(refreshed.state, cfg);
  ASSERT_THAT(again.diagnostics, IsEmpty()) << DiagnosticsText(again.diagnostics);
  EXPECT_TRUE(again.NoChange(refreshed.state)) << Text(again.planned);
}

TEST_F(HealthCheckE2E, CreateWithoutOptionalsSendsAnEmptyNameAndNoPortOrCheck) {
  auto state = create(R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example"})");
  EXPECT_THAT(bodies("POST"),
              ElementsAre(json::parse(
                  R"({"healthCheck": {"name": "", "resourceId": "sig-1", "proxyAddress": "http://proxy.example"}})")));
  auto again =
      driver_->PlanChange(state, config(R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example"})"));
  EXPECT_TRUE(again.NoChange(state)) << Text(state) << "\n" << Text(again.planned);
}

// Each step changes one thing of the configuration before it: only that
// member is sent, the state follows, and planning it again changes nothing.
struct UpdateStep {
  std::string name;
  std::string config;
  json wantBody;  // the "healthCheck" object sent
};

TEST_F(HealthCheckE2E, UpdateSendsOnlyTheChangedMember) {
  auto state = create(kFullConfig);
  std::string const id = idOf(state);
  ASSERT_FALSE(id.empty());

  std::vector<UpdateStep> const steps = {
      {"ProxyPort",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       json::parse(R"({"proxyPort": 9090})")},
      {"CheckInterval",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 30, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       json::parse(R"({"check": {"protocol": "http", "port": 80, "endpoint": "/health", "interval": 30,
                                 "timeout": 5, "unhealthyThreshold": 2, "healthyThreshold": 3}})")},
      {"CheckRemoved",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090})",
       json::parse(R"({"check": null})")},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    fake_->Api().ClearRequests();
    auto cfg = config(step.config);
    auto updated = driver_->ApplyConfig(state, cfg);
    ASSERT_THAT(updated.diagnostics, IsEmpty()) << DiagnosticsText(updated.diagnostics) << driver_->LogText();
    auto puts = fake_->Api().RequestsTo("PUT", "/healthCheck/" + id);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].Json(), json({{"healthCheck", step.wantBody}}));
    state = updated.state;
    EXPECT_EQ(idOf(state), id);
    auto again = driver_->PlanChange(driver_->Refresh(state).state, cfg);
    EXPECT_TRUE(again.NoChange(state)) << Text(state) << "\n" << Text(again.planned);
  }
  EXPECT_EQ(store_->Get(id).value_or(json()).count("check"), 0u) << "the service still holds the removed block";
  EXPECT_EQ(state.GetAttr("check").Length(), 0u) << Text(state);
}

// Counts below 1 go out as null; the service then holds none, and the next
// plan of the same configuration still changes nothing.
TEST_F(HealthCheckE2E, CountsSentAsNullPlanNoChange) {
  constexpr char kCfg[] = R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example",
    "check": [{"protocol": "http", "port": 80, "interval": -1, "timeout": -3, "unhealthy": 2, "healthy": 0}]})";
  auto state = create(kCfg);
  ASSERT_THAT(idOf(state), StartsWith("hc-"));
  auto posts = bodies("POST");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["healthCheck"]["check"], json::parse(R"({"protocol": "http", "port": 80, "endpoint": null,
    "interval": null, "timeout": null, "unhealthyThreshold": 2, "healthyThreshold": null})"));

  auto refreshed = driver_->Refresh(state);
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << DiagnosticsText(refreshed.diagnostics);
  auto plan = driver_->PlanChange(refreshed.state, config(kCfg));
  ASSERT_THAT(plan.diagnostics, IsEmpty()) << DiagnosticsText(plan.diagnostics);
  EXPECT_TRUE(plan.NoChange(refreshed.state)) << Text(refreshed.state) << "\n" << Text(plan.planned);
}

TEST_F(HealthCheckE2E, PlanOfAnUnchangedConfigurationSendsNothing) {
  auto state = create(kFullConfig);
  fake_->Api().ClearRequests();
  auto plan = driver_->PlanChange(state, config(kFullConfig));
  EXPECT_TRUE(plan.NoChange(state)) << Text(plan.planned);
  EXPECT_THAT(fake_->Requests(), IsEmpty());
}

TEST_F(HealthCheckE2E, ImportByIdFillsTheStateFromTheService) {
  std::string const id = store_->Insert(json::parse(R"({
    "id": "hc-imported", "name": "db", "resourceId": "sig-9", "proxyAddress": "http://proxy.example",
    "proxyPort": 3128, "check": {"protocol": "tcp", "port": 5432, "interval": 20, "timeout": 4,
                                 "healthyThreshold": 1, "unhealthyThreshold": 5}})"));
  auto imported = driver_->Import(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << DiagnosticsText(imported.diagnostics) << driver_->LogText();
  auto const want = driver_->Value(R"({
    "id": "hc-imported", "name": "db", "resource_id": "sig-9", "proxy_address": "http://proxy.example",
    "proxy_port": 3128,
    "check": [{"protocol": "tcp", "port": 5432, "endpoint": "", "end_point": "", "interval": 20, "timeout": 4,
               "time_out": 0, "unhealthy": 5, "healthy": 1}]
  })");
  EXPECT_EQ(imported.state, want) << Text(imported.state);

  // Written into the configuration as it is, it plans no change.
  auto plan = driver_->PlanChange(imported.state, config(R"({
    "name": "db", "resource_id": "sig-9", "proxy_address": "http://proxy.example", "proxy_port": 3128,
    "check": [{"protocol": "tcp", "port": 5432, "interval": 20, "timeout": 4, "unhealthy": 5, "healthy": 1}]
  })"));
  ASSERT_THAT(plan.diagnostics, IsEmpty()) << DiagnosticsText(plan.diagnostics);
  EXPECT_TRUE(plan.NoChange(imported.state)) << Text(plan.planned);
}

TEST_F(HealthCheckE2E, ImportOfAnUnknownIdFindsNothing) {
  auto imported = driver_->Import("hc-missing");
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << DiagnosticsText(imported.diagnostics);
  EXPECT_TRUE(imported.state.IsNull()) << Text(imported.state);
}

TEST_F(HealthCheckE2E, DeleteRemovesTheHealthCheck) {
  auto state = create(kFullConfig);
  std::string const id = idOf(state);
  auto destroyed = driver_->Destroy(state);
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << DiagnosticsText(destroyed.diagnostics);
  EXPECT_TRUE(destroyed.state.IsNull()) << Text(destroyed.state);
  EXPECT_FALSE(store_->Get(id).has_value());
  EXPECT_THAT(driver_->LogText(), HasSubstr("===> HealthCheck deleted successfully: " + id + " <==="));
}

// Removed outside Terraform and destroyed without a refresh first: what the
// destroy asks for already holds, so it succeeds.
TEST_F(HealthCheckE2E, DeleteOfAnAlreadyDeletedHealthCheckSucceeds) {
  auto state = create(kFullConfig);
  std::string const id = idOf(state);
  ASSERT_TRUE(store_->Erase(id));
  auto destroyed = driver_->Destroy(state);
  EXPECT_THAT(destroyed.diagnostics, IsEmpty()) << DiagnosticsText(destroyed.diagnostics);
  EXPECT_TRUE(destroyed.state.IsNull()) << Text(destroyed.state);
}

TEST_F(HealthCheckE2E, DeleteFailureKeepsTheResource) {
  auto state = create(kFullConfig);
  std::string const id = idOf(state);
  fake_->Api().Script("DELETE", "/healthCheck/{id}", 1, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto destroyed = driver_->Destroy(state);
  EXPECT_THAT(FirstError(destroyed.diagnostics),
              StartsWith("[ERROR] onDelete() -> Failed to delete HealthCheck: DELETE "));
  EXPECT_THAT(FirstError(destroyed.diagnostics), HasSubstr("INTERNAL_ERROR: try again later"));
  EXPECT_EQ(idOf(destroyed.state), id) << Text(destroyed.state);
  EXPECT_TRUE(store_->Get(id).has_value());
}

TEST_F(HealthCheckE2E, CreateRetriesWhileTheInstanceProfileIsRefused) {
  Reply const refused =
      Reply::ApiErrors(400, {{"InvalidParameterValue",
                              "Value (arn:aws:iam::1:instance-profile/p) for parameter iamInstanceProfile.arn "
                              "is invalid. Invalid IAM Instance Profile"}});
  fake_->Api().Script("POST", "/healthCheck", 2, refused);
  auto state = create(kFullConfig);
  EXPECT_THAT(idOf(state), StartsWith("hc-"));
  std::vector<int> statuses;
  for (auto const& r : fake_->Api().RequestsTo("POST", "/healthCheck")) statuses.push_back(r.answerStatus);
  EXPECT_THAT(statuses, ElementsAre(400, 400, 200));
}

TEST_F(HealthCheckE2E, CreateFailsAtOnceOnAnyOtherRefusal) {
  fake_->Api().Script("POST", "/healthCheck", 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "proxyPort must be a port number"}}));
  auto created = driver_->ApplyConfig(driver_->Null(), config(kFullConfig));
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create HealthCheck: POST "));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("InvalidParameterValue: proxyPort must be a port number"));
  EXPECT_TRUE(created.state.IsNull()) << Text(created.state);
  EXPECT_EQ(fake_->Api().RequestsTo("POST", "/healthCheck").size(), 1u);
  EXPECT_THAT(store_->All(), IsEmpty());
}

TEST_F(HealthCheckE2E, CreateAnsweredWithoutARecordFailsAndKeepsNoId) {
  fake_->Api().Script("POST", "/healthCheck", 1, Reply::Ok(json::array()));
  auto created = driver_->ApplyConfig(driver_->Null(), config(kFullConfig));
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create HealthCheck: "));
  EXPECT_TRUE(created.state.IsNull()) << Text(created.state);
}

// A refresh of a health check whose read fails with the error code given.
struct ReadErrorCase {
  std::string name;
  std::string code;
  bool dropped;  // the resource leaves the state without an error
};

TEST_F(HealthCheckE2E, RefreshDropsOnlyAHealthCheckTheServiceDoesNotHold) {
  auto state = create(kFullConfig);
  std::string const id = idOf(state);
  std::vector<ReadErrorCase> const cases = {
      {"NotFoundCode", "HEALTH_CHECK_DOESNT_EXIST", true},
      {"SimilarCode", "HEALTH_CHECK_DOESNT_EXISTS", false},
      {"OtherCode", "UNAUTHORIZED", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_->Api().Script("GET", "/healthCheck/{id}", 1, Reply::ApiErrors(400, {{c.code, "no luck"}}));
    auto refreshed = driver_->Refresh(state);
    if (c.dropped) {
      EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << DiagnosticsText(refreshed.diagnostics);
      EXPECT_TRUE(refreshed.state.IsNull()) << Text(refreshed.state);
    } else {
      EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("failed to read health check: GET "));
      EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr(c.code + ": no luck"));
    }
  }
  // A health check removed at the service leaves the state on the next refresh.
  ASSERT_TRUE(store_->Erase(id));
  auto refreshed = driver_->Refresh(state);
  EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << DiagnosticsText(refreshed.diagnostics);
  EXPECT_TRUE(refreshed.state.IsNull()) << Text(refreshed.state);
}

TEST_F(HealthCheckE2E, SchemaOffersTheAttributesAndOneCheckBlock) {
  auto got = driver_->Host().GetSchema();
  ASSERT_TRUE(got) << got.error().message();
  auto it = got->resourceSchemas.find(kType);
  ASSERT_NE(it, got->resourceSchemas.end());
  auto const& block = it->second.block;
  std::map<std::string, std::pair<bool, std::string>> attrs;  // name -> (required, type)
  for (auto const& a : block.attributes) attrs[a.name] = {a.required, a.type};
  EXPECT_EQ(attrs, (std::map<std::string, std::pair<bool, std::string>>{
                       {"id", {false, "\"string\""}},
                       {"name", {false, "\"string\""}},
                       {"resource_id", {true, "\"string\""}},
                       {"proxy_address", {true, "\"string\""}},
                       {"proxy_port", {false, "\"number\""}},
                   }));
  ASSERT_EQ(block.blockTypes.size(), 1u);
  auto const& check = block.blockTypes[0];
  EXPECT_EQ(check.typeName, "check");
  EXPECT_EQ(check.nesting, tf::NestingMode::kList);
  EXPECT_EQ(check.maxItems, 1);
  std::map<std::string, bool> required;
  for (auto const& a : check.block.attributes) required[a.name] = a.required;
  EXPECT_EQ(required, (std::map<std::string, bool>{{"protocol", true},
                                                   {"port", true},
                                                   {"endpoint", false},
                                                   {"end_point", false},
                                                   {"interval", true},
                                                   {"timeout", false},
                                                   {"time_out", false},
                                                   {"unhealthy", true},
                                                   {"healthy", true}}));
}

}  // namespace
}  // namespace tarvenix::e2e
