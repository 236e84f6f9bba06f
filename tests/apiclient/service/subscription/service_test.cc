/*
 * Runs the subscription service through the record-family suite shared with other services and
 * adds checks of exact requests and answers. SubscriptionFamily gives the service's five
 * operations one common shape: an adapter makes the call, passes an error on, and otherwise
 * unwraps the output to the bare record or list. The call helpers in servicetest take that struct
 * as their template argument, as does the typed suite instantiated at the end. Tests that talk to
 * the fake API directly script an answer in api_ first, then call service_, then look at the
 * request the fake recorded.
 */
#include "apiclient/service/subscription/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/apiclient/service/record_family.h"

namespace tarvenix::apiclient::subscription {
namespace {

using fake_api::Reply;
using ::testing::ElementsAre;

// Holds only static members and type aliases, because the suite uses it as a template argument and
// never needs an instance. A member renamed here stops the shared templates that use it from
// compiling.
struct SubscriptionFamily {
  using Service = subscription::Service;
  using Record = Subscription;
  using UpdateInput = UpdateSubscriptionInput;
  // List and create go to this path; read, update and delete go to the item pattern below it.
  static constexpr char const* kPath = "/events/subscription";
  static constexpr char const* kItemPattern = "/events/subscription/{subscriptionId}";
  // Has to match the name between the braces in kItemPattern.
  static constexpr char const* kIdVariable = "subscriptionId";
  static constexpr char const* kMissingCode = "SUBSCRIPTION_DOESNT_EXIST";
  static constexpr char const* kIdPrefix = "sub";

  static std::unique_ptr<Service> New(session::Session const& session,
                                      std::span<std::shared_ptr<Config const> const> configs) {
    // The qualification is needed: inside the struct a plain New would find this static member
    // first and call itself.
    return subscription::New(session, configs);
  }
  // Carries no ID, so a test that needs one sets it itself.
  static Record Sample() { return Subscription{}.SetProtocol("email"); }

  static Result<std::vector<Record>> List(Service& s) {
    auto out = s.List({}, {});
    if (!out) return out.error();
    return out->Subscriptions;
  }
  // Two layers of result keep two outcomes apart: an error means the call failed, while an empty
  // optional means it succeeded without a record to return.
  static Result<std::optional<Record>> Create(Service& s, Record r) {
    auto out = s.Create({}, {.Subscription = std::move(r)});
    if (!out) return out.error();
    return out->Subscription;
  }
  // The id is optional so that a test can also make the call with no id at all.
  static Result<std::optional<Record>> Read(Service& s, std::optional<std::string> id) {
    auto out = s.Read({}, {.SubscriptionID = std::move(id)});
    if (!out) return out.error();
    return out->Subscription;
  }
  static Result<std::optional<Record>> Update(Service& s, UpdateInput const& input) {
    auto out = s.Update({}, input);
    if (!out) return out.error();
    return out->Subscription;
  }
  // The delete output has nothing to hand back, so success is reduced to a plain status.
  static Status Delete(Service& s, std::optional<std::string> id) {
    auto out = s.Delete({}, {.SubscriptionID = std::move(id)});
    if (!out) return out.error();
    return OkStatus();
  }
  static UpdateInput UpdateOf(std::optional<Record> r) { return {.Subscription = std::move(r)}; }
  // Undoes UpdateOf. The reference points into the input, so it is valid only while that input
  // lives.
  static std::optional<Record> const& RecordOf(UpdateInput const& input) { return input.Subscription; }
};

using SubscriptionServiceTest = servicetest::RecordFamilyTest<SubscriptionFamily>;
using F = SubscriptionFamily;

TEST_F(SubscriptionServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  auto const created = Subscription{}
                           .SetResourceId("sig-1")
                           .SetEventType("AWS_EC2_INSTANCE_LAUNCH")
                           .SetProtocol("http")
                           .SetEndpoint("http://hooks.example/x?a=1&b=2")
                           .SetFormat(EventFormat{{"event", "%event%"}, {"ids", nlohmann::json::array({1, 2})}});
  // A row gives the name, the call, the method, the path pattern, the full target with its query,
  // the exact body, the reply and the ids expected back. Bodies end in a newline, while GET and
  // DELETE send none. The create reply holds two items, sub-9 and sub-other, and only the first is
  // returned. In the update row the id shows up in the path and not in the body, and the format
  // set to std::nullopt goes out as null.
  RunOperationCases({
      {"list",
       servicetest::ListCall<F>(),
       "GET",
       "/events/subscription",
       "/events/subscription?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}, {{"id", "sub-2"}}, {{"id", "sub-3"}}})),
       {"sub-1", "sub-2", "sub-3"}},
      {"create",
       servicetest::CreateCall<F>(created),
       "POST",
       "/events/subscription",
       "/events/subscription?accountId=act-1",
       R"({"subscription":{"endpoint":"http://hooks.example/x?a=1\u0026b=2","eventFormat":{"event":"%event%","ids":[1,2]},)"
       R"("eventType":"AWS_EC2_INSTANCE_LAUNCH","protocol":"http","resourceId":"sig-1"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-9"}, {"protocol", "http"}}, {{"id", "sub-other"}}})),
       {"sub-9"}},
      {"read",
       servicetest::ReadCall<F>("sub-1"),
       "GET",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}})),
       {"sub-1"}},
      {"read escapes the id",
       servicetest::ReadCall<F>("sub 1"),
       "GET",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub%201?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "sub 1"}}})),
       {"sub 1"}},
      {"update",
       servicetest::UpdateCall<F>(
           Subscription{}.SetId("sub-1").SetEndpoint("ops@example.com").SetFormat(std::nullopt)),
       "PUT",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
       R"({"subscription":{"endpoint":"ops@example.com","eventFormat":null}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}, {"endpoint", "ops@example.com"}}})),
       {"sub-1"}},
      {"delete",
       servicetest::DeleteCall<F>("sub-1"),
       "DELETE",
       "/events/subscription/{subscriptionId}",
       "/events/subscription/sub-1?accountId=act-1",
       "",
       Reply::Ok(),
       {}},
  });
}

TEST_F(SubscriptionServiceTest, UpdateMovesTheIdIntoThePathOnly) {
  // The cleared event type leaves something in the body once the id is gone from it.
  UpdateSubscriptionInput const input{.Subscription = Subscription{}.SetId("sub-1").SetEventType(std::nullopt)};
  api_->Script("PUT", "/events/subscription/{subscriptionId}", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}}})));
  auto got = service_->Update({}, input);
  ASSERT_TRUE(got.has_value()) << got.error().message();

  auto requests = api_->Requests();
  // Stops the test here when no request arrived, since requests[0] would then read past the end.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/events/subscription/sub-1");
  EXPECT_EQ(requests[0].body, "{\"subscription\":{\"eventType\":null}}\n");
  // The caller's record is left untouched.
  ASSERT_TRUE(input.Subscription.has_value());
  EXPECT_EQ(input.Subscription->ID, "sub-1");
  // The list holds the member's name, EventType, and not the JSON key eventType seen in the body.
  EXPECT_THAT(input.Subscription->nullFields, ElementsAre("EventType"));
}

TEST_F(SubscriptionServiceTest, ReadKeepsTheEventFormatAsAnswered) {
  // Mixes the shapes that a conversion could flatten or drop: a null inside a list, an empty list
  // inside a list, and a fraction.
  auto const format = nlohmann::json::parse(R"({"a":{"b":[1,{"c":null}],"d":"x"},"e":[[]],"f":2.5})");
  api_->Script("GET", "/events/subscription/{subscriptionId}", 1,
               Reply::Ok(nlohmann::json::array({{{"id", "sub-1"}, {"eventFormat", format}}})));
  auto got = service_->Read({}, {.SubscriptionID = "sub-1"});
  ASSERT_TRUE(got.has_value()) << got.error().message();
  ASSERT_TRUE(got->Subscription.has_value());
  // Both optionals are asserted before use, because dereferencing an empty one is undefined.
  ASSERT_TRUE(got->Subscription->Format.has_value());
  EXPECT_EQ(nlohmann::json(*got->Subscription->Format), format);
}

}  // namespace
}  // namespace tarvenix::apiclient::subscription

namespace tarvenix::apiclient::servicetest {
// Stands in servicetest because the macro looks the suite up by its unqualified name; the family
// struct is still reachable from there, being in the same translation unit.
INSTANTIATE_TYPED_TEST_SUITE_P(Subscription, RecordFamilyTest, subscription::SubscriptionFamily);
}  // namespace tarvenix::apiclient::servicetest
