// Shared tests of the API families whose records live under one collection
// path (client::Collection): list, create, read, update and delete against the
// loopback fake of the API.
//
// A family's test file describes the family in a traits struct and
// instantiates the suite:
//
//   struct HealthCheckFamily {
//     using Service = healthcheck::Service;
//     using Record = healthcheck::HealthCheck;
//     using UpdateInput = healthcheck::UpdateHealthCheckInput;
//     static constexpr char const* kPath = "/healthCheck";
//     static constexpr char const* kItemPattern = "/healthCheck/{healthCheckId}";
//     static constexpr char const* kIdVariable = "healthCheckId";
//     static constexpr char const* kMissingCode = "HEALTH_CHECK_DOESNT_EXIST";
//     static constexpr char const* kIdPrefix = "hc";  // ids in answers: hc-1, ...
//     static std::unique_ptr<Service> New(session, configs);
//     static Record Sample();  // a record without an id, one member set
//     // The five operations, each with what it answers:
//     static Result<std::vector<Record>> List(Service&);
//     static Result<std::optional<Record>> Create(Service&, Record);
//     static Result<std::optional<Record>> Read(Service&, std::optional<std::string> id);
//     static Result<std::optional<Record>> Update(Service&, UpdateInput const&);
//     static Status Delete(Service&, std::optional<std::string> id);
//     static UpdateInput UpdateOf(std::optional<Record>);
//     static std::optional<Record> const& RecordOf(UpdateInput const&);
//   };
//   namespace servicetest {
//   INSTANTIATE_TYPED_TEST_SUITE_P(HealthCheck, RecordFamilyTest, healthcheck::HealthCheckFamily);
//   }
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/session/session.h"
#include "common/result.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::servicetest {

using Query = std::vector<std::pair<std::string, std::string>>;

// What an operation gave back: the ids of its records (none for an answer
// without a record), or its error.
template <class F>
using Call = std::function<Result<std::vector<std::string>>(typename F::Service&)>;

// Keeps two outcomes apart: no record gives an empty list, while a record that came back without
// an id gives one "<no id>" entry.
template <class R>
std::vector<std::string> IdsOf(std::optional<R> const& record) {
  if (!record) return {};
  return {record->ID.value_or("<no id>")};
}

// This and the next four builders wrap a family's operations in one signature, so that tests can
// keep them in a table and compare plain ids. An error is passed on unchanged, which lets tests
// inspect its kind and details.
template <class F>
Call<F> ListCall() {
  return [](typename F::Service& s) -> Result<std::vector<std::string>> {
    auto records = F::List(s);
    if (!records) return records.error();
    std::vector<std::string> ids;
    // A record without an id still adds an entry, so the length of the result equals the number of
    // records decoded.
    for (auto const& r : *records) ids.push_back(r.ID.value_or("<no id>"));
    return ids;
  };
}

// The record is captured by value, so the call can outlive the argument and be run repeatedly, as
// the failure test does with three answers for each operation.
template <class F>
Call<F> CreateCall(typename F::Record record) {
  return [record](typename F::Service& s) -> Result<std::vector<std::string>> {
    auto got = F::Create(s, record);
    if (!got) return got.error();
    return IdsOf(*got);
  };
}

// The id stays optional all the way to F::Read, so the refusal test can pass an absent id as well
// as an empty one.
template <class F>
Call<F> ReadCall(std::optional<std::string> id) {
  return [id](typename F::Service& s) -> Result<std::vector<std::string>> {
    auto got = F::Read(s, id);
    if (!got) return got.error();
    return IdsOf(*got);
  };
}

template <class F>
Call<F> UpdateCall(std::optional<typename F::Record> record) {
  return [record](typename F::Service& s) -> Result<std::vector<std::string>> {
    // The input is built afresh on each run from the captured record. With nullopt it is an update
    // that carries no record at all.
    auto got = F::Update(s, F::UpdateOf(record));
    if (!got) return got.error();
    return IdsOf(*got);
  };
}

// A delete answers a Status and no record, so success becomes an empty list to fit the common
// signature.
template <class F>
Call<F> DeleteCall(std::optional<std::string> id) {
  return [id](typename F::Service& s) -> Result<std::vector<std::string>> {
    if (auto st = F::Delete(s, id); !st) return st.error();
    return std::vector<std::string>{};
  };
}

// Sample() comes without an id. Passing nullopt leaves it that way, which is how the refusal test
// builds an update whose record has no id.
template <class F>
typename F::Record SampleWithId(std::optional<std::string> id) {
  auto record = F::Sample();
  record.ID = std::move(id);
  return record;
}

// Keeps the order of the details, so comparing the result checks both which codes arrived and
// their sequence.
inline std::vector<std::string> CodesOf(Error const& e) {
  std::vector<std::string> codes;
  for (auto const& d : e.details()) codes.push_back(d.code);
  return codes;
}

// A family's service on a session whose configuration points at the fake.
template <class F>
class RecordFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto api = fake_api::FakeApi::StartPlain();
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a null
    // api_ or service_.
    ASSERT_TRUE(api.has_value()) << api.error().message();
    api_ = std::move(*api);
    auto config = std::make_shared<Config>();
    // The token and account set here are what the tests later expect on the wire: "Bearer tok-1"
    // in the Authorization header and accountId=act-1 in the query.
    config->WithBaseURL(fmt::format("http://127.0.0.1:{}", api_->Port()))
        .WithCredentials(credentials::NewCredentials(
            std::make_shared<credentials::StaticProvider>(credentials::Value{.Token = "tok-1", .Account = "act-1"})));
    session_ = session::New({config});
    // The empty list means no further configurations, so this service runs on the session's
    // settings alone.
    service_ = F::New(*session_, {});
  }

  // With the prefix "hc", Id(1) is "hc-1" and ItemPath of that is "/healthCheck/hc-1".
  std::string Id(int n) const { return fmt::format("{}-{}", F::kIdPrefix, n); }
  std::string ItemPath(std::string const& id) const { return fmt::format("{}/{}", F::kPath, id); }
  nlohmann::json Items(std::vector<std::string> const& ids) const {
    // Starts from an explicit array because a default json value is null; with no ids the result
    // must be [] and not null. Items({"hc-1"}) gives [{"id":"hc-1"}].
    auto items = nlohmann::json::array();
    for (auto const& id : ids) items.push_back({{"id", id}});
    return items;
  }

  // One operation, the request it must send and the answer it decodes.
  struct OperationCase {
    std::string name;
    Call<F> call;
    std::string method;
    // May hold a variable, as in "/healthCheck/{healthCheckId}", whereas target below is the
    // concrete path with its query, such as "/healthCheck/hc-1?accountId=act-1".
    std::string pattern;  // the path the answer is scripted on
    std::string target;   // the request target as sent
    std::string body;     // the body bytes as sent; empty for none
    fake_api::Reply reply;
    // Empty for a delete, which yields no record.
    std::vector<std::string> wantIds;
  };

  // Runs a family's own table of successful calls. The ASSERT lines return from this function, so
  // a call that fails or sends the wrong number of requests leaves the remaining cases unrun; a
  // mere mismatch is reported and the loop goes on.
  void RunOperationCases(std::vector<OperationCase> const& cases) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.name);
      // The fake is shared by all cases, so the log is emptied first; otherwise the count of one
      // below would fail from the second case on.
      api_->ClearRequests();
      api_->Script(c.method, c.pattern, 1, c.reply);
      auto got = c.call(*service_);
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, c.wantIds);
      auto requests = api_->Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, c.method);
      EXPECT_EQ(requests[0].target, c.target);
      // Compares the whole query, so an operation that sends any parameter besides accountId does
      // not fit this helper.
      EXPECT_EQ(requests[0].query, (Query{{"accountId", "act-1"}}));
      EXPECT_EQ(requests[0].body, c.body);
      EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok-1");
    }
  }

  // Declared first and therefore destroyed last: the fake stays up until the service and the
  // session reference have been released.
  std::unique_ptr<fake_api::FakeApi> api_;
  std::shared_ptr<session::Session> session_;
  std::unique_ptr<typename F::Service> service_;
};

// The suite is only a pattern here. Its tests are defined against TypeParam, listed by name at the
// end, and come to life when a family's test file instantiates them.
TYPED_TEST_SUITE_P(RecordFamilyTest);

// Crosses five operations with three answers, fifteen combinations in all. Success means exactly
// 200: even a 201 with a usable item must come back as an error.
TYPED_TEST_P(RecordFamilyTest, EveryAnswerButA200Fails) {
  using F = TypeParam;
  struct Operation {
    std::string name;
    std::string method;
    std::string pattern;
    Call<F> call;
  };
  // List and create work on the collection path, the other three on the item pattern. Members are
  // reached through this-> because the fixture is a dependent base class, where plain names would
  // not be found.
  std::vector<Operation> const operations = {
      {"list", "GET", F::kPath, ListCall<F>()},
      {"create", "POST", F::kPath, CreateCall<F>(F::Sample())},
      {"read", "GET", F::kItemPattern, ReadCall<F>(this->Id(1))},
      {"update", "PUT", F::kItemPattern, UpdateCall<F>(SampleWithId<F>(this->Id(1)))},
      {"delete", "DELETE", F::kItemPattern, DeleteCall<F>(this->Id(1))},
  };
  struct Failure {
    std::string name;
    fake_api::Reply reply;
    ErrorKind kind;
    std::vector<std::string> codes;
  };
  // The kind depends on what can be read from the answer. An envelope gives kApi with its codes in
  // order, a 201 gives kApi with the status itself as the code, and a 500 whose body is HTML gives
  // kDecode with no codes.
  std::vector<Failure> const failures = {
      {"error envelope",
       fake_api::Reply::ApiErrors(400, {{F::kMissingCode, "not found", ""}, {"BAD", "no", "name"}}),
       ErrorKind::kApi,
       {F::kMissingCode, "BAD"}},
      {"201 with items",
       [&] {
         // Ok builds a 200 answer, so the status is changed afterwards to get a body that would
         // otherwise decode.
         auto r = fake_api::Reply::Ok(this->Items({this->Id(1)}));
         r.status = 201;
         return r;
       }(),
       ErrorKind::kApi,
       {"201"}},
      {"500 without an envelope", fake_api::Reply::Raw(500, "<html>down</html>"), ErrorKind::kDecode, {}},
  };
  for (auto const& op : operations) {
    for (auto const& f : failures) {
      SCOPED_TRACE(op.name + ": " + f.name);
      this->api_->Script(op.method, op.pattern, 1, f.reply);
      auto got = op.call(*this->service_);
      // error() may only be read once the call is known to have failed, so this check has to be
      // fatal.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().kind(), f.kind) << got.error().message();
      EXPECT_EQ(CodesOf(got.error()), f.codes);
    }
  }
}

// One envelope entry must become one detail that keeps the message unchanged and adds the HTTP
// status.
TYPED_TEST_P(RecordFamilyTest, ApiErrorsCarryStatusAndRequestId) {
  using F = TypeParam;
  auto const message = this->Id(1) + " not found";
  this->api_->Script("GET", F::kItemPattern, 1, fake_api::Reply::ApiErrors(400, {{F::kMissingCode, message, ""}}));
  auto got = F::Read(*this->service_, this->Id(1));
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().HasCode(F::kMissingCode));
  ASSERT_EQ(got.error().details().size(), 1u);
  auto const& detail = got.error().details()[0];
  EXPECT_EQ(detail.httpStatus, 400);
  EXPECT_EQ(detail.message, message);
  auto requests = this->api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The id is compared with the one the fake logged for this very request, so an error can be
  // matched to the exchange that caused it.
  EXPECT_EQ(detail.requestId, requests[0].requestId);
}

// Delete is left out because it returns no record, and list is checked separately because its
// empty result is an empty vector, not an absent record.
TYPED_TEST_P(RecordFamilyTest, AnswerWithoutItemsGivesNoRecordAndNoError) {
  using F = TypeParam;
  std::vector<std::pair<std::string, Call<F>>> const cases = {
      {"create", CreateCall<F>(F::Sample())},
      {"read", ReadCall<F>(this->Id(1))},
      {"update", UpdateCall<F>(SampleWithId<F>(this->Id(1)))},
  };
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    // The table carries no method, so the answer is scripted under "*" to serve POST, GET and PUT
    // alike. Only create goes to the collection path.
    this->api_->Script("*", name == "create" ? F::kPath : F::kItemPattern, 1,
                       fake_api::Reply::Ok(nlohmann::json::array()));
    auto got = call(*this->service_);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    // A decoded record without an id would show up as "<no id>", so an empty list here really
    // means that no record was returned.
    EXPECT_THAT(*got, ::testing::IsEmpty());
  }
  this->api_->Script("GET", F::kPath, 1, fake_api::Reply::Ok(nlohmann::json::array()));
  auto list = F::List(*this->service_);
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_THAT(*list, ::testing::IsEmpty());
}

TYPED_TEST_P(RecordFamilyTest, ListFailsOnAnItemThatIsNoObject) {
  using F = TypeParam;
  auto items = this->Items({this->Id(1)});
  // Puts a bare string between two good objects, for example [{"id":"hc-1"},"hc-2",{"id":"hc-3"}].
  // The whole list must fail; skipping the bad item or returning the first record alone would hide
  // lost data.
  items.push_back(this->Id(2));
  items.push_back({{"id", this->Id(3)}});
  this->api_->Script("GET", F::kPath, 1, fake_api::Reply::Ok(items));
  auto got = F::List(*this->service_);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

// For a delete the 200 status decides alone. The same body would be a decoding error for an
// operation that has to return a record.
TYPED_TEST_P(RecordFamilyTest, DeleteDoesNotReadTheAnswerBody) {
  using F = TypeParam;
  this->api_->Script("DELETE", F::kItemPattern, 1, fake_api::Reply::Raw(200, "not an envelope"));
  auto got = F::Delete(*this->service_, this->Id(1));
  EXPECT_TRUE(got.has_value()) << got.error().message();
}

// Builds thirteen calls: read, delete and update for each of four ids, and one update without a
// record.
TYPED_TEST_P(RecordFamilyTest, IdsThatNameNoRecordAreRefusedAndNothingIsSent) {
  using F = TypeParam;
  std::vector<std::pair<std::string, Call<F>>> cases;
  for (std::optional<std::string> id : {std::optional<std::string>{}, std::optional<std::string>{""},
                                        std::optional<std::string>{"."}, std::optional<std::string>{".."}}) {
    // Quotes present ids so that the trace tells an empty id ("") from an absent one.
    auto const label = id ? "\"" + *id + "\"" : std::string("absent");
    cases.emplace_back("read " + label, ReadCall<F>(id));
    cases.emplace_back("delete " + label, DeleteCall<F>(id));
    cases.emplace_back("update " + label, UpdateCall<F>(SampleWithId<F>(id)));
  }
  cases.emplace_back("update without a record", UpdateCall<F>(std::nullopt));
  for (auto const& [name, call] : cases) {
    SCOPED_TRACE(name);
    auto got = call(*this->service_);
    ASSERT_FALSE(got.has_value());
    // The kind separates a refusal made before sending from an error in the answer, and the
    // message must name the path variable that could not be filled.
    EXPECT_EQ(got.error().kind(), ErrorKind::kValidation);
    EXPECT_THAT(got.error().message(), ::testing::HasSubstr(F::kIdVariable));
  }
  // Checked once after the loop, since a single request from any of the calls would be a failure.
  EXPECT_THAT(this->api_->Requests(), ::testing::IsEmpty());
}

// An update takes the id out of the record for the path. If it did so on the caller's input before
// checking the id, a refused call would leave that input without it.
TYPED_TEST_P(RecordFamilyTest, RefusedUpdateLeavesTheCallersRecordAlone) {
  using F = TypeParam;
  auto const input = F::UpdateOf(SampleWithId<F>(".."));
  auto got = F::Update(*this->service_, input);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(F::RecordOf(input)->ID, "..");
}

// Sets a single member in the further configuration, so any other difference in the second request
// would mean that the overlay had replaced session settings instead of adding to them.
TYPED_TEST_P(RecordFamilyTest, FurtherConfigurationsAreLaidOverTheSession) {
  using F = TypeParam;
  auto userAgentOnly = std::make_shared<Config>();
  userAgentOnly->WithUserAgent("extra/2.0");
  std::vector<std::shared_ptr<Config const>> const further = {userAgentOnly};
  auto withAgent = F::New(*this->session_, further);

  // The order matters: requests[0] comes from the plain service and requests[1] from the one with
  // the extra configuration.
  for (auto* service : {this->service_.get(), withAgent.get()}) {
    this->api_->Script("GET", F::kPath, 1, fake_api::Reply::Ok(nlohmann::json::array()));
    auto got = F::List(*service);
    ASSERT_TRUE(got.has_value()) << got.error().message();
  }
  auto requests = this->api_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("User-Agent"), this->session_->Config->UserAgent);
  EXPECT_EQ(requests[1].Header("User-Agent"), "extra/2.0");
  // Everything else still comes from the session: address, credentials, content type.
  EXPECT_EQ(requests[1].Header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[1].Header("Accept"), "application/json");
  EXPECT_EQ(requests[1].query, (Query{{"accountId", "act-1"}}));
}

// A test defined with TYPED_TEST_P must also be named here; googletest treats one that is left out
// as an error.
REGISTER_TYPED_TEST_SUITE_P(RecordFamilyTest, EveryAnswerButA200Fails, ApiErrorsCarryStatusAndRequestId,
                            AnswerWithoutItemsGivesNoRecordAndNoError, ListFailsOnAnItemThatIsNoObject,
                            DeleteDoesNotReadTheAnswerBody,
                            IdsThatNameNoRecordAreRefusedAndNothingIsSent, RefusedUpdateLeavesTheCallersRecordAlone,
                            FurtherConfigurationsAreLaidOverTheSession);

}  // namespace tarvenix::apiclient::servicetest
