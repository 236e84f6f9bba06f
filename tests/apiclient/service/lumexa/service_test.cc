/*
 * Checks the lumexa client's operations against a scripted fake API. A macro stamps out one traits
 * struct for each of seven entities, and the shared typed suite is instantiated with them at the
 * end. What that suite does not cover is driven by a table of calls: each entry scripts a reply,
 * runs one operation and compares the recorded request and the ids decoded from the answer.
 * Further tests cover input left unchanged by an update, answers that do not decode, and the JSON
 * form of the delete inputs.
 */
#include "apiclient/service/lumexa/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"
#include "tests/apiclient/service/record_family.h"

namespace tarvenix::apiclient::lumexa {
namespace {

using fake_api::Reply;
using json = nlohmann::json;

// One traits struct per entity with the five record operations, for the
// shared record-family suite.
#define TARVENIX_LUMEXA_FAMILY(E, R, Member, Many, ListName, Id, path, idVariable, prefix, sample)               \
  struct E##Family {                                                                                          \
    using Service = lumexa::Service;                                                                          \
    using Record = R;                                                                                         \
    using UpdateInput = Update##E##Input;                                                                     \
    static constexpr char const* kPath = path;                                                                \
    static constexpr char const* kItemPattern = path "/{" idVariable "}";                                     \
    static constexpr char const* kIdVariable = idVariable;                                                    \
    static constexpr char const* kMissingCode = "NOT_FOUND";                                                  \
    static constexpr char const* kIdPrefix = prefix;                                                          \
    static std::unique_ptr<Service> New(session::Session const& session,                                      \
                                        std::span<std::shared_ptr<Config const> const> configs) {             \
      return lumexa::New(session, configs);                                                                   \
    }                                                                                                         \
    static Record Sample() { return Record{}.sample; }                                                        \
    static Result<std::vector<Record>> List(Service& s) {                                                     \
      auto out = s.List##ListName({}, {});                                                                    \
      if (!out) return out.error();                                                                           \
      return out->Many;                                                                                       \
    }                                                                                                         \
    static Result<std::optional<Record>> Create(Service& s, Record r) {                                       \
      auto out = s.Create##E({}, {.Member = std::move(r)});                                                   \
      if (!out) return out.error();                                                                           \
      return out->Member;                                                                                     \
    }                                                                                                         \
    static Result<std::optional<Record>> Read(Service& s, std::optional<std::string> id) {                    \
      auto out = s.Read##E({}, {.Id = std::move(id)});                                                        \
      if (!out) return out.error();                                                                           \
      return out->Member;                                                                                     \
    }                                                                                                         \
    /* An update answers without a record. */                                                                 \
    static Result<std::optional<Record>> Update(Service& s, UpdateInput const& input) {                       \
      auto out = s.Update##E({}, input);                                                                      \
      if (!out) return out.error();                                                                           \
      return std::optional<Record>{};                                                                         \
    }                                                                                                         \
    static tarvenix::Status Delete(Service& s, std::optional<std::string> id) {                                      \
      auto out = s.Delete##E({}, {.Id = std::move(id)});                                                      \
      if (!out) return out.error();                                                                           \
      return OkStatus();                                                                                      \
    }                                                                                                         \
    static UpdateInput UpdateOf(std::optional<Record> r) { return {.Member = std::move(r)}; }                 \
    static std::optional<Record> const& RecordOf(UpdateInput const& input) { return input.Member; }           \
  };

// The entity name builds the operation names, while Member and Many name the fields of the inputs
// and outputs, which can differ: here LoadBalancer operations carry a Balancer. The sample
// argument is pasted after "Record{}.", giving Record{}.SetName("web"). Adjacent literals join
// into the item pattern, so this line yields "/loadBalancer/balancer/{balancerId}". The path and
// variable arguments must therefore be string literals. Delete's result is spelled
// tarvenix::Status because this namespace has a Status record of its own.
TARVENIX_LUMEXA_FAMILY(LoadBalancer, LoadBalancer, Balancer, Balancers, LoadBalancers, BalancerID,
                       "/loadBalancer/balancer", "balancerId", "lb", SetName("web"))
TARVENIX_LUMEXA_FAMILY(Listener, Listener, Listener, Listeners, Listeners, ListenerID, "/loadBalancer/listener",
                       "listenerId", "ls", SetPort(443))
TARVENIX_LUMEXA_FAMILY(RoutingRule, RoutingRule, RoutingRule, RoutingRules, RoutingRules, RoutingRuleID,
                       "/loadBalancer/routingRule", "routingRuleId", "rr", SetRoute("PathPrefix(`/`)"))
TARVENIX_LUMEXA_FAMILY(Middleware, Middleware, Middleware, Middlewares, Middlewares, MiddlewareID,
                       "/loadBalancer/middleware", "middlewareId", "mw", SetType("headers"))
TARVENIX_LUMEXA_FAMILY(TargetSet, TargetSet, TargetSet, TargetSets, TargetSets, TargetSetID,
                       "/loadBalancer/targetSet", "targetSetId", "ts", SetName("web"))
TARVENIX_LUMEXA_FAMILY(Target, Target, Target, Targets, Targets, TargetID, "/loadBalancer/target", "targetId", "t",
                       SetName("web"))
TARVENIX_LUMEXA_FAMILY(Deployment, Deployment, Deployment, Deployments, Deployments, DeploymentID,
                       "/loadBalancer/deployment", "deploymentId", "dp", SetName("web"))
#undef TARVENIX_LUMEXA_FAMILY

class LumexaServiceTest : public servicetest::RecordFamilyTest<LoadBalancerFamily> {
 protected:
  // Expects exactly one recorded request and returns it. It uses EXPECT because the ASSERT macros
  // need a function returning void. With nothing recorded it returns an empty request, so the
  // caller's comparisons fail without indexing an empty vector. Call ClearRequests first when a
  // test makes several calls.
  fake_api::RecordedRequest only() {
    auto requests = api_->Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? fake_api::RecordedRequest{} : requests[0];
  }
};

// The operations the shared suite does not reach: every entity's paths and
// keys, the list filters, the target's target set id, runtimes, middlewares
// and certificates.
TEST_F(LumexaServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  struct Case {
    std::string name;
    // Reduces the typed output to a list of ids, so operations with different output types fit one
    // table. Operations whose answer is not read return an empty list.
    std::function<Result<std::vector<std::string>>(Service&)> call;
    std::string method;
    std::string target;  // with the query as sent (accountId last: sorted)
    std::string body;       // as sent, with the encoder's closing line feed
    std::string answerKey;  // the item's id prefix; empty: no answer read
  };
  // A record decoded without an id still adds an entry, so the count stays right and the mismatch
  // shows in the failure text.
  auto ids = [](auto const& records) {
    std::vector<std::string> out;
    for (auto const& r : records) out.push_back(r.ID.value_or("<no id>"));
    return out;
  };
  // Gives one id for a record and an empty list for none, matching what the table compares for
  // reads and creates.
  auto one = [](auto const& record) {
    return record ? std::vector<std::string>{record->ID.value_or("<no id>")} : std::vector<std::string>{};
  };
  // The lambdas capture ids and one by reference, which holds because the table does not outlive
  // this function.
  std::vector<Case> const cases = {
      {"list balancers of a deployment",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // The filter ends up in the query and not in the path. It sorts after accountId, which
         // the client adds without the case passing it.
         auto out = s.ListLoadBalancers({}, {.DeploymentID = "dp-1"});
         if (!out) return out.error();
         return ids(out->Balancers);
       },
       "GET", "/loadBalancer/balancer?accountId=act-1&deploymentId=dp-1", "", "lb"},
      {"list targets by both filters",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // Both filters are sent together, each under its own key.
         auto out = s.ListTargets({}, {.BalancerID = "lb-1", .TargetSetID = "ts-1"});
         if (!out) return out.error();
         return ids(out->Targets);
       },
       "GET", "/loadBalancer/target?accountId=act-1&balancerId=lb-1&targetSetId=ts-1", "", "t"},
      {"list targets with an empty balancer filter",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // An empty string is still a filter that was given, so the query has "balancerId=" with
         // no value. Only an unset filter drops the key, as the balancer-less listing below shows.
         auto out = s.ListTargets({}, {.BalancerID = ""});
         if (!out) return out.error();
         return ids(out->Targets);
       },
       "GET", "/loadBalancer/target?accountId=act-1&balancerId=", "", "t"},
      {"list listeners without a filter",
       [&](Service& s) -> Result<std::vector<std::string>> {
         auto out = s.ListListeners({}, {});
         if (!out) return out.error();
         return ids(out->Listeners);
       },
       "GET", "/loadBalancer/listener?accountId=act-1", "", "ls"},
      {"list certificates",
       [&](Service& s) -> Result<std::vector<std::string>> {
         auto out = s.ListCertificates({}, {});
         if (!out) return out.error();
         return ids(out->Certificates);
       },
       "GET", "/loadBalancer/certificate?accountId=act-1", "", "crt"},
      {"create a target in its target set",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // The target set id travels beside the target in the body, not inside it and not in the
         // query. The weight of 0 must be sent, since it is a value and not an unset field. The
         // outer keys keep the input's order, targetSetId before target.
         auto out = s.CreateTarget({}, {.TargetSetID = "ts-1", .Target = Target{}.SetHost("10.0.0.1").SetWeight(0)});
         if (!out) return out.error();
         return one(out->Target);
       },
       "POST", "/loadBalancer/target?accountId=act-1", R"({"targetSetId":"ts-1","target":{"host":"10.0.0.1","weight":0}})" "\n",
       "t"},
      {"read a target: its target set takes no part in the path",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // The target set id is accepted as input but appears in neither the path nor the query of
         // the expected target.
         auto out = s.ReadTarget({}, {.TargetSetID = "ts-1", .TargetID = "t-1"});
         if (!out) return out.error();
         return one(out->Target);
       },
       "GET", "/loadBalancer/target/t-1?accountId=act-1", "", "t"},
      {"update a listener: the id only in the path",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // The id is used up by the path, leaving the port as the body's sole key.
         auto out = s.UpdateListener({}, {.Listener = Listener{}.SetId("ls-1").SetPort(443)});
         if (!out) return out.error();
         return std::vector<std::string>{};
       },
       "PUT", "/loadBalancer/listener/ls-1?accountId=act-1", R"({"listener":{"port":443}})" "\n", ""},
      {"create a middleware with a spec",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // The double braces make a JSON object with the key b, not an array, and it is embedded
         // in the body as it is.
         auto out = s.CreateMiddleware({}, {.Middleware = Middleware{}.SetSpec(json{{"b", 1}})});
         if (!out) return out.error();
         return one(out->Middleware);
       },
       "POST", "/loadBalancer/middleware?accountId=act-1", R"({"middleware":{"spec":{"b":1}}})" "\n", "mw"},
      {"read a runtime",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // Runtimes have no traits struct, so their read and list are covered in this table alone.
         auto out = s.ReadRuntime({}, {.RuntimeID = "rt-1"});
         if (!out) return out.error();
         return one(out->Runtime);
       },
       "GET", "/loadBalancer/runtime/rt-1?accountId=act-1", "", "rt"},
      {"list runtimes of a deployment",
       [&](Service& s) -> Result<std::vector<std::string>> {
         auto out = s.ListRuntimes({}, {.DeploymentID = "dp-1"});
         if (!out) return out.error();
         return ids(out->Runtimes);
       },
       "GET", "/loadBalancer/runtime?accountId=act-1&deploymentId=dp-1", "", "rt"},
      {"delete a deployment",
       [&](Service& s) -> Result<std::vector<std::string>> {
         // Expects no body, and its empty answerKey selects the reply that cannot be parsed.
         auto out = s.DeleteDeployment({}, {.DeploymentID = "dp-1"});
         if (!out) return out.error();
         return std::vector<std::string>{};
       },
       "DELETE", "/loadBalancer/deployment/dp-1?accountId=act-1", "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of earlier cases, because only() expects exactly one.
    api_->ClearRequests();
    // Replies are scripted by path without the query: "/loadBalancer/target/t-1?accountId=act-1"
    // is cut to "/loadBalancer/target/t-1". A target without a question mark would be used whole.
    auto const path = c.target.substr(0, c.target.find('?'));
    // For an operation that ignores its answer, the reply is text that would fail to decode, so
    // success shows that the body was not read. Otherwise the answer holds two items: the key "lb"
    // gives lb-1 and lb-2.
    api_->Script(c.method, path, 1,
                 c.answerKey.empty() ? Reply::Raw(200, "not an envelope")
                                     : Reply::Ok(json::array({{{"id", c.answerKey + "-1"}}, {{"id", c.answerKey + "-2"}}})));
    auto got = c.call(*service_);
    // A failure here ends the whole test, so the cases after it do not run. The checks below it
    // let the loop go on.
    ASSERT_TRUE(got.has_value()) << got.error().message();
    auto const request = only();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.body, c.body);
    // Reads and lists are both GET, so the case name decides: a name starting with "list" expects
    // both items. The other cases that read an answer expect the first item and ignore the second.
    // Renaming a list case would change what is expected of it.
    if (c.answerKey.empty()) {
      EXPECT_TRUE(got->empty());
    } else if (c.method == "GET" && c.name.starts_with("list")) {
      EXPECT_EQ(*got, (std::vector<std::string>{c.answerKey + "-1", c.answerKey + "-2"}));
    } else {
      EXPECT_EQ(*got, std::vector<std::string>{c.answerKey + "-1"});
    }
  }
}

TEST_F(LumexaServiceTest, UpdateLeavesTheCallersRecordAndItsIdAlone) {
  // The input is const, and the weight of 0 leaves a key to send once the id has moved to the
  // path.
  UpdateTargetSetInput const input{.TargetSet = TargetSet{}.SetId("ts-1").SetWeight(0)};
  // An empty item array is a good answer here, as an update returns no record.
  api_->Script("PUT", "/loadBalancer/targetSet/ts-1", 1, Reply::Ok(json::array()));
  auto got = service_->UpdateTargetSet({}, input);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(only().body, R"({"targetSet":{"weight":0}})" "\n");
  // Taking the id out of the body must not take it out of the caller's record.
  EXPECT_EQ(input.TargetSet->ID, "ts-1");
}

TEST_F(LumexaServiceTest, TimesThatAreNotRfc3339FailTheRead) {
  // The envelope and the item are well formed and only the time is bad, so the failure can come
  // from nothing but the time's parsing.
  api_->Script("GET", "/loadBalancer/balancer/{id}", 1,
               Reply::Ok(json::array({{{"id", "lb-1"}, {"createdAt", "yesterday"}}})));
  auto got = service_->ReadLoadBalancer({}, {.BalancerID = "lb-1"});
  ASSERT_FALSE(got.has_value());
  // The kind separates an answer that could not be understood from a call the API refused.
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
  // The message has to quote the offending text, so that a reader of the error can find the bad
  // value.
  EXPECT_THAT(got.error().message(), ::testing::HasSubstr("yesterday"));
}

TEST_F(LumexaServiceTest, ListFailsOnAnItemOfTheWrongType) {
  // The bad port sits in the second of three items. The list fails as a whole: t-1 is not returned
  // on its own, and t-2 is not skipped.
  api_->Script("GET", "/loadBalancer/target", 1,
               Reply::Ok(json::array({{{"id", "t-1"}}, {{"id", "t-2"}, {"port", "eighty"}}, {{"id", "t-3"}}})));
  auto got = service_->ListTargets({}, {});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

// The delete inputs' JSON form, as the handlers' log lines show it.
TEST(LumexaDeleteInputs, WriteTheirIdKeys) {
  // On failure the error's message is returned as the text, so it appears in the failed
  // comparison.
  auto text = [](auto const& input) {
    auto out = jsonutil::Marshal(input);
    return out ? *out : out.error().message();
  };
  // This key is "deployment", unlike the others, which end in "Id".
  EXPECT_EQ(text(DeleteDeploymentInput{.DeploymentID = "dp-1"}), R"({"deployment":"dp-1"})");
  // The keys follow the input's member order, which puts targetSetId before targetId although
  // sorting would reverse them.
  EXPECT_EQ(text(DeleteTargetInput{.TargetSetID = "ts-1", .TargetID = "t-1"}), R"({"targetSetId":"ts-1","targetId":"t-1"})");
  EXPECT_EQ(text(DeleteRoutingRuleInput{.RoutingRuleID = "rr-1"}), R"({"routingRuleId":"rr-1"})");
}

}  // namespace
}  // namespace tarvenix::apiclient::lumexa

namespace tarvenix::apiclient::servicetest {
// One line is needed per traits struct, as a family without one would compile but not run. The
// first argument must differ between them, because it tells the instantiations of the one suite
// apart.
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaBalancer, RecordFamilyTest, lumexa::LoadBalancerFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaListener, RecordFamilyTest, lumexa::ListenerFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaRoutingRule, RecordFamilyTest, lumexa::RoutingRuleFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaMiddleware, RecordFamilyTest, lumexa::MiddlewareFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaTargetSet, RecordFamilyTest, lumexa::TargetSetFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaTarget, RecordFamilyTest, lumexa::TargetFamily);
INSTANTIATE_TYPED_TEST_SUITE_P(LumexaDeployment, RecordFamilyTest, lumexa::DeploymentFamily);
}  // namespace tarvenix::apiclient::servicetest
