#include "apiclient/service/healthcheck/service.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/session/session.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::healthcheck {
namespace {

using fake_api::Reply;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using Query = std::vector<std::pair<std::string, std::string>>;

// What an operation gave back: the ids of its records (none for an output
// without a record), or its error.
using Call = std::function<Result<std::vector<std::string>>(Service&)>;

std::vector<std::string> idsOf(std::optional<HealthCheck> const& hc) {
  if (!hc) return {};
  return {hc->ID.value_or("<no id>")};
}

Call listCall() {
  return [](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.List({}, {});
    if (!out) return out.error();
    std::vector<std::string> ids;
    for (auto const& hc : out->HealthChecks) ids.push_back(hc.ID.value_or("<no id>"));
    return ids;
  };
}

Call createCall(HealthCheck hc) {
  return [hc](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Create({}, CreateHealthCheckInput{.HealthCheck = hc});
    if (!out) return out.error();
    return idsOf(out->HealthCheck);
  };
}

Call readCall(std::optional<std::string> id) {
  return [id](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Read({}, ReadHealthCheckInput{.HealthCheckID = id});
    if (!out) return out.error();
    return idsOf(out->HealthCheck);
  };
}

Call updateCall(std::optional<HealthCheck> hc) {
  return [hc](Service& s) -> Result<std::vector<std::string>> {
    UpdateHealthCheckInput input{.HealthCheck = hc};
    auto out = s.Update({}, input);
    if (!out) return out.error();
    return idsOf(out->HealthCheck);
  };
}

Call deleteCall(std::optional<std::string> id) {
  return [id](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Delete({}, DeleteHealthCheckInput{.HealthCheckID = id});
    if (!out) return out.error();
    return std::vector<std::string>{};
  };
}

std::vector<std::string> codesOf(Error const& e) {
  std::vector<std::string> codes;
  for (auto const& d : e.details()) codes.push_back(d.code);
  return codes;
}

class HealthCheckServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto api = fake_api::FakeApi::StartPlain();
    ASSERT_TRUE(api.has_value()) << api.error().message();
    api_ = std::move(*api);
    auto config = std::make_shared<Config>();
    config->WithBaseURL(fmt::format("http://127.0.0.1:{}", api_->Port()))
        .WithCredentials(credentials::NewCredentials(
            std::make_shared<credentials::StaticProvider>(credentials::Value{.Token = "tok-1", .Account = "act-1"})));
    session_ = session::New({config});
    service_ = New(*session_);
  }

  std::unique_ptr<fake_api::FakeApi> api_;
  std::shared_ptr<session::Session> session_;
  std::unique_ptr<Service> service_;
};

struct OperationCase {
  std::string name;
  Call call;
  std::string method;
  std::string pattern;  // the path the answer is scripted on
  std::string target;   // the request target as sent
  std::string body;     // the body bytes as sent; empty for none
  Reply reply;
  std::vector<std::string> wantIds;
};

TEST_F(HealthCheckServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  auto const created = HealthCheck{}
                           .SetName("web")
                           .SetResourceId("sig-1")
                           .SetProxyAddr("http://proxy")
                           .SetProxyPort(80)
                           .SetCheck(Check{}.SetProtocol("http").SetPort(8080).SetEndpoint(std::nullopt));
  std::vector<OperationCase> const cases = {
      {"list",
       listCall(),
       "GET",
       "/healthCheck",
       "/healthCheck?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}, {{"id", "hc-2"}}, {{"id", "hc-3"}}})),
       {"hc-1", "hc-2", "hc-3"}},
      {"create",
       createCall(created),
       "POST",
       "/healthCheck",
       "/healthCheck?accountId=act-1",
       R"({"healthCheck":{"check":{"endpoint":null,"port":8080,"protocol":"http"},"name":"web",)"
       R"("proxyAddress":"http://proxy","proxyPort":80,"resourceId":"sig-1"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-9"}, {"name", "web"}}, {{"id", "hc-other"}}})),
       {"hc-9"}},
      {"read",
       readCall("hc-1"),
       "GET",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}})),
       {"hc-1"}},
      {"read escapes the id",
       readCall("hc 1"),
       "GET",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc%201?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc 1"}}})),
       {"hc 1"}},
      {"update",
       updateCall(HealthCheck{}.SetId("hc-1").SetName("db").SetCheck(std::nullopt)),
       "PUT",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       R"({"healthCheck":{"check":null,"name":"db"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}, {"name", "db"}}})),
       {"hc-1"}},
      {"delete",
       deleteCall("hc-1"),
       "DELETE",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       "",
       Reply::Ok(),
       {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    api_->ClearRequests();
    api_->Script(c.method, c.pattern, 1, c.reply);
    auto got = c.call(*service_);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.wantIds);
    auto requests = api_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_EQ(requests[0].query, (Query{{"accountId", "act-1"}}));
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok-1");
  }
}

struct FailureCase {
  std::string name;
  Reply reply;
  ErrorKind kind;
  std::vector<std::string> codes;
};

TEST_F(HealthCheckServiceTest, EveryAnswerButA200Fails) {
  struct Operation {
    std::string name;
    std::string method;
    std::string pattern;
    Call call;
  };
  std::vector<Operation> const operations = {
      {"list", "GET", "/healthCheck", listCall()},
      {"create", "POST", "/healthCheck", createCall(HealthCheck{}.SetName("web"))},
      {"read", "GET", "/healthCheck/{healthCheckId}", readCall("hc-1")},
      {"update", "PUT", "/healthCheck/{healthCheckId}", updateCall(HealthCheck{}.SetId("hc-1").SetName("x"))},
      {"delete", "DELETE", "/healthCheck/{healthCheckId}", deleteCall("hc-1")},
  };
  auto const item = nlohmann::json::array({{{"id", "hc-1"}}});
  std::vector<FailureCase> const failures = {
      {"error envelope",
       Reply::ApiErrors(400, {{"HEALTH_CHECK_DOESNT_EXIST", "not found", ""}, {"BAD", "no", "name"}}),
       ErrorKind::kApi,
       {"HEALTH_CHECK_DOESNT_EXIST", "BAD"}},
      {"201 with items",
       [&] {
         auto r = Reply::Ok(item);
         r.status = 201;
         return r;
       }(),
       ErrorKind::kApi,
       {"201"}},
      {"500 without an envelope", Reply::Raw(500, "<html>down</html>"), ErrorKind::kDecode, {}},
  };
  for (auto const& op : operations) {
    for (auto const& f : failures) {
      SCOPED_TRACE(op.name + ": " + f.name);
      api_->Script(op.method, op.pattern, 1, f.reply);
      auto got = op.call(*service_);
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().kind(), f.kind) << got.error().message();
      EXPECT_EQ(codesOf(got.error()), f.codes);
    }
  }
}

TEST_F(HealthCheckServiceTest, ApiErrorsCarryStatusAndRequestId) {
  api_->Script("GET", "/healthCheck/{healthCheckId}", 1,
               Reply::ApiErrors(400, {{"HEALTH_CHECK_DOESNT_EXIST", "Health check hc-1 not found", ""}}));
  auto got = service_->Read({}, {.HealthCheckID = "hc-1"});
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().HasCode("HEALTH_CHECK_DOESNT_EXIST"));
  ASSERT_EQ(got.error().details().size(), 1u);
  auto const& detail = got.error().details()[0];
  EXPECT_EQ(detail.httpStatus, 400);
  EXPECT_EQ(detail.message, "Health check hc-1 not found");
  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(detail.requestId, requests[0].requestId);
}

TEST_F(HealthCheckServiceTest, AnswerWithoutItemsGivesNoRecordAndNoError) {
  std::vector<std::pair<std::string, Call>> const cases = {
      {"create", createCall(HealthCheck{}.SetName("web"))},
      {"read", readCall("hc-1")},
      {"update", updateCall(HealthCheck{}.SetId("hc-1").SetName("web"))},
  };
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    api_->Script("*", name == "create" ? "/healthCheck" : "/healthCheck/{healthCheckId}", 1,
                 Reply::Ok(nlohmann::json::array()));
    auto got = call(*service_);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_THAT(*got, IsEmpty());
  }
  api_->Script("GET", "/healthCheck", 1, Reply::Ok(nlohmann::json::array()));
  auto list = service_->List({}, {});
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_THAT(list->HealthChecks, IsEmpty());
}

TEST_F(HealthCheckServiceTest, UpdateMovesTheIdIntoThePathOnly) {
  UpdateHealthCheckInput input{.HealthCheck = HealthCheck{}.SetId("hc-1").SetProxyPort(std::nullopt)};
  api_->Script("PUT", "/healthCheck/{healthCheckId}", 1, Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}})));
  auto got = service_->Update({}, input);
  ASSERT_TRUE(got.has_value()) << got.error().message();

  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/healthCheck/hc-1");
  EXPECT_EQ(requests[0].body, "{\"healthCheck\":{\"proxyPort\":null}}\n");
  ASSERT_TRUE(input.HealthCheck.has_value());
  EXPECT_FALSE(input.HealthCheck->ID.has_value());
  EXPECT_THAT(input.HealthCheck->nullFields, ElementsAre("ProxyPort"));
}

TEST_F(HealthCheckServiceTest, ListFailsOnAnItemThatIsNoObject) {
  api_->Script("GET", "/healthCheck", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}, "hc-2", {{"id", "hc-3"}}})));
  auto got = service_->List({}, {});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

TEST_F(HealthCheckServiceTest, DeleteDoesNotReadTheAnswerBody) {
  api_->Script("DELETE", "/healthCheck/{healthCheckId}", 1, Reply::Raw(200, "not an envelope"));
  auto got = service_->Delete({}, {.HealthCheckID = "hc-1"});
  EXPECT_TRUE(got.has_value()) << got.error().message();
}

TEST_F(HealthCheckServiceTest, IdsThatNameNoHealthCheckAreRefusedAndNothingIsSent) {
  std::vector<std::pair<std::string, Call>> cases;
  for (std::optional<std::string> id : {std::optional<std::string>{}, std::optional<std::string>{""},
                                        std::optional<std::string>{"."}, std::optional<std::string>{".."}}) {
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    cases.emplace_back("read " + label, readCall(id));
    cases.emplace_back("delete " + label, deleteCall(id));
    HealthCheck hc = HealthCheck{}.SetName("web");
    hc.ID = id;
    cases.emplace_back("update " + label, updateCall(hc));
  }
  cases.emplace_back("update without a record", updateCall(std::nullopt));
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    auto got = call(*service_);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(got.error().message(), ::testing::HasSubstr("healthCheckId"));
  }
  EXPECT_THAT(api_->Requests(), IsEmpty());
}

TEST_F(HealthCheckServiceTest, RefusedUpdateLeavesTheCallersRecordAlone) {
  UpdateHealthCheckInput input{.HealthCheck = HealthCheck{}.SetId("..").SetName("web")};
  auto got = service_->Update({}, input);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(input.HealthCheck->ID, "..");
}

TEST_F(HealthCheckServiceTest, FurtherConfigurationsAreLaidOverTheSession) {
  auto userAgentOnly = std::make_shared<Config>();
  userAgentOnly->WithUserAgent("extra/2.0");
  std::vector<std::shared_ptr<Config const>> const further = {userAgentOnly};
  auto withAgent = New(*session_, further);

  for (auto* service : {service_.get(), withAgent.get()}) {
    api_->Script("GET", "/healthCheck", 1, Reply::Ok(nlohmann::json::array()));
    auto got = service->List({}, {});
    ASSERT_TRUE(got.has_value()) << got.error().message();
  }
  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("User-Agent"), session_->Config->UserAgent);
  EXPECT_EQ(requests[1].Header("User-Agent"), "extra/2.0");
  // Everything else still comes from the session: address, credentials, content type.
  EXPECT_EQ(requests[1].Header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[1].Header("Accept"), "application/json");
  EXPECT_EQ(requests[1].query, (Query{{"accountId", "act-1"}}));
}

}  // namespace
}  // namespace tarvenix::apiclient::healthcheck
