/*
 * Checks the health check client against a scripted fake API: what request an operation sends and
 * what it makes of the answer. HealthCheckFamily adapts the service to the shared record-family
 * suite by reducing typed inputs and outputs to plain records, ids and statuses. A test scripts a
 * reply on api_, calls through service_, then compares the recorded request and the decoded
 * result. The reply has to be scripted before the call that consumes it. The same traits also
 * drive the typed suite instantiated at the end.
 */
#include "apiclient/service/healthcheck/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/apiclient/service/record_family.h"

namespace tarvenix::apiclient::healthcheck {
namespace {

using fake_api::Reply;
using ::testing::ElementsAre;

struct HealthCheckFamily {
  using Service = healthcheck::Service;
  using Record = HealthCheck;
  using UpdateInput = UpdateHealthCheckInput;
  static constexpr char const* kPath = "/healthCheck";
  static constexpr char const* kItemPattern = "/healthCheck/{healthCheckId}";
  static constexpr char const* kIdVariable = "healthCheckId";
  static constexpr char const* kMissingCode = "HEALTH_CHECK_DOESNT_EXIST";
  static constexpr char const* kIdPrefix = "hc";

  static std::unique_ptr<Service> New(session::Session const& session,
                                      std::span<std::shared_ptr<Config const> const> configs) {
    // Qualified, because a plain New would find this static member again and not the namespace's
    // factory.
    return healthcheck::New(session, configs);
  }
  static Record Sample() { return HealthCheck{}.SetName("web"); }

  static Result<std::vector<Record>> List(Service& s) {
    auto out = s.List({}, {});
    if (!out) return out.error();
    return out->HealthChecks;
  }
  // The result has two layers: an error when the call failed, and an optional that can be empty
  // when it succeeded without a record.
  static Result<std::optional<Record>> Create(Service& s, Record r) {
    auto out = s.Create({}, {.HealthCheck = std::move(r)});
    if (!out) return out.error();
    return out->HealthCheck;
  }
  static Result<std::optional<Record>> Read(Service& s, std::optional<std::string> id) {
    auto out = s.Read({}, {.HealthCheckID = std::move(id)});
    if (!out) return out.error();
    return out->HealthCheck;
  }
  static Result<std::optional<Record>> Update(Service& s, UpdateInput const& input) {
    auto out = s.Update({}, input);
    if (!out) return out.error();
    return out->HealthCheck;
  }
  static Status Delete(Service& s, std::optional<std::string> id) {
    auto out = s.Delete({}, {.HealthCheckID = std::move(id)});
    if (!out) return out.error();
    return OkStatus();
  }
  static UpdateInput UpdateOf(std::optional<Record> r) { return {.HealthCheck = std::move(r)}; }
  // Returns a reference into the input, so the input must outlive its use.
  static std::optional<Record> const& RecordOf(UpdateInput const& input) { return input.HealthCheck; }
};

using HealthCheckServiceTest = servicetest::RecordFamilyTest<HealthCheckFamily>;
using F = HealthCheckFamily;

TEST_F(HealthCheckServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  // Giving SetEndpoint std::nullopt makes the key go out as null, whereas a field that is not set
  // at all, such as the id here, is left out of the body.
  auto const created = HealthCheck{}
                           .SetName("web")
                           .SetResourceId("sig-1")
                           .SetProxyAddr("http://proxy")
                           .SetProxyPort(80)
                           .SetCheck(Check{}.SetProtocol("http").SetPort(8080).SetEndpoint(std::nullopt));
  // The create reply holds hc-9 and hc-other but expects hc-9 alone: a single-record operation
  // returns the first item. In the escaping case the space of "hc 1" is sent as %20, while the
  // decoded id keeps it. Bodies that are not empty have sorted keys and end in a line feed.
  RunOperationCases({
      {"list",
       servicetest::ListCall<F>(),
       "GET",
       "/healthCheck",
       "/healthCheck?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}, {{"id", "hc-2"}}, {{"id", "hc-3"}}})),
       {"hc-1", "hc-2", "hc-3"}},
      {"create",
       servicetest::CreateCall<F>(created),
       "POST",
       "/healthCheck",
       "/healthCheck?accountId=act-1",
       R"({"healthCheck":{"check":{"endpoint":null,"port":8080,"protocol":"http"},"name":"web",)"
       R"("proxyAddress":"http://proxy","proxyPort":80,"resourceId":"sig-1"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-9"}, {"name", "web"}}, {{"id", "hc-other"}}})),
       {"hc-9"}},
      {"read",
       servicetest::ReadCall<F>("hc-1"),
       "GET",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}})),
       {"hc-1"}},
      {"read escapes the id",
       servicetest::ReadCall<F>("hc 1"),
       "GET",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc%201?accountId=act-1",
       "",
       Reply::Ok(nlohmann::json::array({{{"id", "hc 1"}}})),
       {"hc 1"}},
      {"update",
       servicetest::UpdateCall<F>(HealthCheck{}.SetId("hc-1").SetName("db").SetCheck(std::nullopt)),
       "PUT",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       R"({"healthCheck":{"check":null,"name":"db"}})"
       "\n",
       Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}, {"name", "db"}}})),
       {"hc-1"}},
      {"delete",
       servicetest::DeleteCall<F>("hc-1"),
       "DELETE",
       "/healthCheck/{healthCheckId}",
       "/healthCheck/hc-1?accountId=act-1",
       "",
       Reply::Ok(),
       {}},
  });
}

TEST_F(HealthCheckServiceTest, UpdateMovesTheIdIntoThePathOnly) {
  // The explicit null leaves one key to send once the id has been taken out of the body.
  UpdateHealthCheckInput const input{.HealthCheck = HealthCheck{}.SetId("hc-1").SetProxyPort(std::nullopt)};
  api_->Script("PUT", "/healthCheck/{healthCheckId}", 1, Reply::Ok(nlohmann::json::array({{{"id", "hc-1"}}})));
  auto got = service_->Update({}, input);
  ASSERT_TRUE(got.has_value()) << got.error().message();

  auto requests = api_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/healthCheck/hc-1");
  // The null asked for is kept, and there is no id key.
  EXPECT_EQ(requests[0].body, "{\"healthCheck\":{\"proxyPort\":null}}\n");
  // The caller's record is left untouched.
  ASSERT_TRUE(input.HealthCheck.has_value());
  EXPECT_EQ(input.HealthCheck->ID, "hc-1");
  // The list holds the field's name, ProxyPort, and not the JSON key proxyPort.
  EXPECT_THAT(input.HealthCheck->nullFields, ElementsAre("ProxyPort"));
}

}  // namespace
}  // namespace tarvenix::apiclient::healthcheck

namespace tarvenix::apiclient::servicetest {
// Has to stand in the suite's own namespace, since the macro refers to names that registering the
// suite created there.
INSTANTIATE_TYPED_TEST_SUITE_P(HealthCheck, RecordFamilyTest, healthcheck::HealthCheckFamily);
}  // namespace tarvenix::apiclient::servicetest
