#include "apiclient/service/subscription/service.h"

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

namespace tarvenix::apiclient::subscription {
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

std::vector<std::string> idsOf(std::optional<Subscription> const& sub) {
  if (!sub) return {};
  return {sub->ID.value_or("<no id>")};
}

Call listCall() {
  return [](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.List({}, {});
    if (!out) return out.error();
    std::vector<std::string> ids;
    for (auto const& sub : out->Subscriptions) ids.push_back(sub.ID.value_or("<no id>"));
    return ids;
  };
}

Call createCall(Subscription sub) {
  return [sub](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Create({}, CreateSubscriptionInput{.Subscription = sub});
    if (!out) return out.error();
    return idsOf(out->Subscription);
  };
}

Call readCall(std::optional<std::string> id) {
  return [id](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Read({}, ReadSubscriptionInput{.SubscriptionID = id});
    if (!out) return out.error();
    return idsOf(out->Subscription);
  };
}

Call updateCall(std::optional<Subscription> sub) {
  return [sub](Service& s) -> Result<std::vector<std::string>> {
    UpdateSubscriptionInput input{.Subscription = sub};
    auto out = s.Update({}, input);
    if (!out) return out.error();
    return idsOf(out->Subscription);
  };
}

Call deleteCall(std::optional<std::string> id) {
  return [id](Service& s) -> Result<std::vector<std::string>> {
    auto out = s.Delete({}, DeleteSubscriptionInput{.SubscriptionID = id});
    if (!out) return out.error();
    return std::vector<std::string>{};
  };
}

std::vector<std::string> codesOf(Error const& e) {
  std::vector<std::string> codes;
  for (auto const& d : e.details()) codes.push_back(d.code);
  return codes;
}

class SubscriptionServiceTest : public ::testing::Test {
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

TEST_F(SubscriptionServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  auto const created = Subscription{}
                           .SetResourceId("sig-1")
                           .SetEventType("AWS_EC2_INSTANCE_LAUNCH")
                           .SetProtocol("http")
                           .SetEndpoint("http://hooks.example/x?a=1&b=2")
                           .SetFormat(EventFormat{{"event", "%event%"}, {"ids", nlohmann::json::array({1, 2})}});
  std::vector<OperationCase> const cases = {
      {"list",
       listCall(),
       "GET",
       "/events/subscription",
       "/events/subscription?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}, {{"id", "sub-2"}}, {{"id", "sub-3"}}})),
       {"sub-1", "sub-2", "sub-3"}},
      {"create",
       createCall(created),
       "POST",
       "/events/subscription",
       "/events/subscription?accountId=act-1",
       R"({"subscription":{"endpoint":"http://hooks.example/x?a=1\u0026b=2","eventFormat":{"event":"%event%","ids":[1,2]},)"
       R"("eventType":"AWS_EC2_INSTANCE_LAUNCH","protocol":"http","resourceId":"sig-1"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-9"}, {"protocol", "http"}}, {{"id", "sub-other"}}})),
       {"sub-9"}},
      {"read",
       readCall("sub-1"),
       "GET",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}})),
       {"sub-1"}},
      {"read escapes the id",
       readCall("sub 1"),
       "GET",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub%201?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub 1"}}})),
       {"sub 1"}},
      {"update",
       updateCall(Subscription{}.SetId("sub-1").SetEndpoint("ops@example.com").SetFormat(std::nullopt)),
       "PUT",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
       R"({"subscription":{"endpoint":"ops@example.com","eventFormat":null}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}, {"endpoint", "ops@example.com"}}})),
       {"sub-1"}},
      {"delete",
       deleteCall("sub-1"),
       "DELETE",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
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

TEST_F(SubscriptionServiceTest, EveryAnswerButA200Fails) {
  struct Operation {
    std::string name;
    std::string method;
    std::string pattern;
    Call call;
  };
  std::vector<Operation> const operations = {
      {"list", "GET", "/events/subscription", listCall()},
      {"create", "POST", "/events/subscription", createCall(Subscription{}.SetProtocol("email"))},
      {"read", "GET", "/events/subscription/{subscriptionId}", readCall("sub-1")},
      {"update", "PUT", "/events/subscription/{subscriptionId}",
       updateCall(Subscription{}.SetId("sub-1").SetProtocol("email"))},
      {"delete", "DELETE", "/events/subscription/{subscriptionId}", deleteCall("sub-1")},
  };
  auto const item = nlohmann::json::array({{{"id", "sub-1"}}});
  std::vector<FailureCase> const failures = {
      {"error envelope",
       Reply::ApiErrors(400, {{"SUBSCRIPTION_DOESNT_EXIST", "not found", ""}, {"BAD", "no", "name"}}),
       ErrorKind::kApi,
       {"SUBSCRIPTION_DOESNT_EXIST", "BAD"}},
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

TEST_F(SubscriptionServiceTest, ApiErrorsCarryStatusAndRequestId) {
  api_->Script("GET", "/events/subscription/{subscriptionId}", 1,
               Reply::ApiErrors(400, {{"SUBSCRIPTION_DOESNT_EXIST", "Subscription sub-1 not found", ""}}));
  auto got = service_->Read({}, {.SubscriptionID = "sub-1"});
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().HasCode("SUBSCRIPTION_DOESNT_EXIST"));
  ASSERT_EQ(got.error().details().size(), 1u);
  auto const& detail = got.error().details()[0];
  EXPECT_EQ(detail.httpStatus, 400);
  EXPECT_EQ(detail.message, "Subscription sub-1 not found");
  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(detail.requestId, requests[0].requestId);
}

TEST_F(SubscriptionServiceTest, AnswerWithoutItemsGivesNoRecordAndNoError) {
  std::vector<std::pair<std::string, Call>> const cases = {
      {"create", createCall(Subscription{}.SetProtocol("email"))},
      {"read", readCall("sub-1")},
      {"update", updateCall(Subscription{}.SetId("sub-1").SetProtocol("email"))},
  };
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    api_->Script("*", name == "create" ? "/events/subscription" : "/events/subscription/{subscriptionId}", 1,
                 Reply::Ok(nlohmann::json::array()));
    auto got = call(*service_);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_THAT(*got, IsEmpty());
  }
  api_->Script("GET", "/events/subscription", 1, Reply::Ok(nlohmann::json::array()));
  auto list = service_->List({}, {});
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_THAT(list->Subscriptions, IsEmpty());
}

TEST_F(SubscriptionServiceTest, UpdateMovesTheIdIntoThePathOnly) {
  UpdateSubscriptionInput input{.Subscription = Subscription{}.SetId("sub-1").SetEventType(std::nullopt)};
  api_->Script("PUT", "/events/subscription/{subscriptionId}", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}})));
  auto got = service_->Update({}, input);
  ASSERT_TRUE(got.has_value()) << got.error().message();

  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/events/subscription/sub-1");
  EXPECT_EQ(requests[0].body, "{\"subscription\":{\"eventType\":null}}\n");
  ASSERT_TRUE(input.Subscription.has_value());
  EXPECT_FALSE(input.Subscription->ID.has_value());
  EXPECT_THAT(input.Subscription->nullFields, ElementsAre("EventType"));
}

TEST_F(SubscriptionServiceTest, ReadKeepsTheEventFormatAsAnswered) {
  auto const format = nlohmann::json::parse(R"({"a":{"b":[1,{"c":null}],"d":"x"},"e":[[]],"f":2.5})");
  api_->Script("GET", "/events/subscription/{subscriptionId}", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}, {"eventFormat", format}}})));
  auto got = service_->Read({}, {.SubscriptionID = "sub-1"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  ASSERT_TRUE(got->Subscription.has_value());
  ASSERT_TRUE(got->Subscription->Format.has_value());
  EXPECT_EQ(nlohmann::json(*got->Subscription->Format), format);
}

TEST_F(SubscriptionServiceTest, ListFailsOnAnItemThatIsNoObject) {
  api_->Script("GET", "/events/subscription", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}, "sub-2", {{"id", "sub-3"}}})));
  auto got = service_->List({}, {});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

TEST_F(SubscriptionServiceTest, DeleteDoesNotReadTheAnswerBody) {
  api_->Script("DELETE", "/events/subscription/{subscriptionId}", 1, Reply::Raw(200, "not an envelope"));
  auto got = service_->Delete({}, {.SubscriptionID = "sub-1"});
  EXPECT_TRUE(got.has_value()) << got.error().message();
}

TEST_F(SubscriptionServiceTest, IdsThatNameNoSubscriptionAreRefusedAndNothingIsSent) {
  std::vector<std::pair<std::string, Call>> cases;
  for (std::optional<std::string> id : {std::optional<std::string>{}, std::optional<std::string>{""},
                                        std::optional<std::string>{"."}, std::optional<std::string>{".."}}) {
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    cases.emplace_back("read " + label, readCall(id));
    cases.emplace_back("delete " + label, deleteCall(id));
    Subscription sub = Subscription{}.SetProtocol("email");
    sub.ID = id;
    cases.emplace_back("update " + label, updateCall(sub));
  }
  cases.emplace_back("update without a record", updateCall(std::nullopt));
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    auto got = call(*service_);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(got.error().message(), ::testing::HasSubstr("subscriptionId"));
  }
  EXPECT_THAT(api_->Requests(), IsEmpty());
}

TEST_F(SubscriptionServiceTest, RefusedUpdateLeavesTheCallersRecordAlone) {
  UpdateSubscriptionInput input{.Subscription = Subscription{}.SetId("..").SetProtocol("email")};
  auto got = service_->Update({}, input);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(input.Subscription->ID, "..");
}

TEST_F(SubscriptionServiceTest, FurtherConfigurationsAreLaidOverTheSession) {
  auto userAgentOnly = std::make_shared<Config>();
  userAgentOnly->WithUserAgent("extra/2.0");
  std::vector<std::shared_ptr<Config const>> const further = {userAgentOnly};
  auto withAgent = New(*session_, further);

  for (auto* service : {service_.get(), withAgent.get()}) {
    api_->Script("GET", "/events/subscription", 1, Reply::Ok(nlohmann::json::array()));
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
}  // namespace tarvenix::apiclient::subscription
