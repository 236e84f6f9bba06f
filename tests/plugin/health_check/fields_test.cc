// The fields of `tarvenix_health_check` through its adapter: the record that
// a configuration makes (as it goes on the wire), the partial record of an
// update, and the state that a record read back gives.
#include "plugin/health_check/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/marshal.h"
#include "plugin/commons/common_health_check.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::health_check {
namespace {

using apiclient::healthcheck::Check;
using apiclient::healthcheck::HealthCheck;
using json = nlohmann::json;

// Checks how a health check is translated between configuration, wire record and state, with no
// service involved. The fixture's tests call the adapter directly: creates go from configuration
// through OnCreate to JSON, updates go from kStored to a new configuration through expectUpdates,
// and reads hand OnRead a built record and compare the state it leaves. The directions depend on
// each other: what a create sends as null decides what a later read has to keep, so that an
// unchanged configuration plans no change. A change to one direction has to hold against the
// other's cases too.
class HealthCheckFields
    : public testing::FieldsFixture<commons::HealthCheckWrapper, commons::HealthCheckTerraformResource> {
 protected:
  // The base's build step fills a field map through Setup, expects no field to be declared twice
  // and hands the map to the factory. This runs anew for each test, so no test sees another's
  // adapter.
  HealthCheckFields() : FieldsFixture(&health_check::Setup, &commons::NewHealthCheckResource) {}

  // The record a create of the configuration sends, as JSON.
  json created(std::string const& config) {
    auto d = schema::TestResourceDataFromJSON(resource_, config);
    EXPECT_TRUE(d) << d.error().message();
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and the null only keeps *d from being read. The callers' comparisons then fail as well.
    if (!d) return nullptr;
    auto hc = adapter_.OnCreate(*d, meta_);
    EXPECT_TRUE(hc) << hc.error().message();
    return hc ? wire(*hc) : json();
  }
};

// A check block: the given members over a complete one.
std::string withCheck(std::string const& members) {
  // The text stops inside the block so that members can be appended before the brackets are
  // closed. A member may then occur twice: `"port": 0` gives a block with port 80 and later port
  // 0, and the case that expects a null port relies on the later one to count.
  return R"({"resource_id": "sig-1", "proxy_address": "http://p", "check": [{"protocol": "http", "port": 80,
      "interval": 10, "unhealthy": 2, "healthy": 3)" +
         (members.empty() ? "" : ", " + members) + "}]}";
}

struct CheckCase {
  std::string name;
  std::string members;  // block members over the complete block
  json want;            // the "check" object sent
};

TEST_F(HealthCheckFields, CheckBlockGoesOutWithNullsForEmptyMembers) {
  json const base = {{"protocol", "http"},    {"port", 80},          {"interval", 10},    {"unhealthyThreshold", 2},
                     {"healthyThreshold", 3}, {"endpoint", nullptr}, {"timeout", nullptr}};
  auto with = [&](json patch) {
    json out = base;
    for (auto const& [k, v] : patch.items()) out[k] = v;
    return out;
  };
  // Two members of the block can feed one wire member: the first spelling counts when it holds a
  // usable value, else the second, else null is sent. For the timeout, usable means above zero: 0
  // with 5 gives 5, 7 with 5 gives 7, and -3 with 0 gives null.
  std::vector<CheckCase> const cases = {
      {"EndpointWinsOverEndPoint", R"("endpoint": "/health", "end_point": "/other")", with({{"endpoint", "/health"}})},
      {"EndPointWhenEndpointIsEmpty", R"("endpoint": "", "end_point": "/other")", with({{"endpoint", "/other"}})},
      {"NeitherEndpointSendsNull", R"("endpoint": "", "end_point": "")", base},
      {"TimeOutWhenTimeoutIsZero", R"("timeout": 0, "time_out": 5)", with({{"timeout", 5}})},
      {"TimeoutWinsOverTimeOut", R"("timeout": 7, "time_out": 5)", with({{"timeout", 7}})},
      {"NegativeTimeoutAndZeroTimeOutSendNull", R"("timeout": -3, "time_out": 0)", base},
      {"ZeroPortAndNegativeIntervalSendNull", R"("port": 0, "interval": -1)",
       with({{"port", nullptr}, {"interval", nullptr}})},
      {"EmptyProtocolSendsNull", R"("protocol": "")", with({{"protocol", nullptr}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    json got = created(withCheck(c.members));
    // Indexing a null result by key gives null, so a failed create shows as a mismatch in its own
    // case and the loop goes on.
    EXPECT_EQ(got["check"], c.want);
  }
}

TEST_F(HealthCheckFields, CreateWithoutOptionalsSendsAnEmptyNameOnly) {
  // The whole record is compared, so proxyPort and check must be absent, not null. Of the settings
  // left out, name alone goes out, as an empty string.
  EXPECT_EQ(created(R"({"resource_id": "sig-1", "proxy_address": "http://p"})"),
            json::parse(R"({"name": "", "resourceId": "sig-1", "proxyAddress": "http://p"})"));
}

TEST(ExpandCheck, AnEmptyOrNilBlockGivesAnEmptyRecord) {
  // Two shapes of nothing: a list without elements, and a list whose one element is a default
  // Datum. In both, the record sets no member at all, so the text is {} and not the explicit nulls
  // that a filled block gives for its empty members.
  for (schema::List const& block : {schema::List{}, schema::List{schema::Datum()}}) {
    auto text = apiclient::jsonutil::MarshalJSON(expandCheck(block));
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text, "{}");
  }
}

// The starting state of the update cases. Each configuration below differs from it in at most one
// setting, so a setting added here has to be added to those configurations too, or it would count
// as removed in them.
constexpr char kStored[] = R"({"id": "hc-1", "name": "web", "resource_id": "sig-1", "proxy_address": "http://p",
  "proxy_port": 8080, "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10,
  "timeout": 5, "unhealthy": 2, "healthy": 3}]})";

TEST_F(HealthCheckFields, UpdateHoldsOnlyTheChangedMembers) {
  // Removal differs by member: a removed check goes out as null, a removed name as an empty
  // string, and a removed port not at all. The change flag is still true for the port, so it
  // cannot be derived from whether the record is empty.
  std::vector<UpdateCase> const cases = {
      {"NothingChanged",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p", "proxy_port": 8080,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       false, json::object()},
      {"ProxyPortChanged",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p", "proxy_port": 9090,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       true, json::parse(R"({"proxyPort": 9090})")},
      // The callback runs but stores nothing: the service keeps its port.
      {"ProxyPortRemoved",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p",
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       true, json::object()},
      {"CheckRemoved", R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://p", "proxy_port": 8080})",
       true, json::parse(R"({"check": null})")},
      {"NameRemoved",
       R"({"resource_id": "sig-1", "proxy_address": "http://p", "proxy_port": 8080,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       true, json::parse(R"({"name": ""})")},
  };
  expectUpdates(kStored, cases);
}

struct ReadCase {
  std::string name;
  std::string state;  // what the resource data holds before the read
  HealthCheck record;
  std::string want;  // the state after it
};

TEST_F(HealthCheckFields, ReadWritesTheServicesValues) {
  // Sets all seven members. In the two spelling cases the held port, interval and unhealthy are 1,
  // so the 5432, 20 and 5 expected there can only come from this record.
  auto const probe = Check{}
                         .SetProtocol("tcp")
                         .SetPort(5432)
                         .SetEndpoint("/ready")
                         .SetInterval(20)
                         .SetTimeout(4)
                         .SetHealthy(1)
                         .SetUnhealthy(5);
  auto const record =
      HealthCheck{}.SetId("hc-1").SetName("db").SetResourceId("sig-9").SetProxyAddr("http://q").SetProxyPort(3128);
  // The expected states list both spellings, since a member that is not set is written as "" or 0.
  // Whether a count missing from the answer is kept depends on the held value: interval -1 stays
  // -1, while interval 10 becomes 0. With both spellings held, only the first is refreshed:
  // timeout 3 becomes 4 and time_out stays 9.
  std::vector<ReadCase> const cases = {
      {"ImportedById", R"({"id": "hc-1"})", HealthCheck(record).SetCheck(probe),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 5432, "endpoint": "/ready", "end_point": "", "interval": 20,
                      "timeout": 4, "time_out": 0, "unhealthy": 5, "healthy": 1}]})"},
      // The service's values go to the spellings the block uses, so the
      // configuration that wrote them plans no change.
      {"AlternativeSpellingsKept",
       R"({"id": "hc-1", "check": [{"protocol": "tcp", "port": 1, "end_point": "/old", "interval": 1,
                                    "time_out": 9, "unhealthy": 1, "healthy": 1}]})",
       HealthCheck(record).SetCheck(probe),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 5432, "endpoint": "", "end_point": "/ready", "interval": 20,
                      "timeout": 0, "time_out": 4, "unhealthy": 5, "healthy": 1}]})"},
      {"BothSpellingsSet",
       R"({"id": "hc-1", "check": [{"protocol": "tcp", "port": 1, "endpoint": "/a", "end_point": "/b",
                                    "interval": 1, "timeout": 3, "time_out": 9, "unhealthy": 1, "healthy": 1}]})",
       HealthCheck(record).SetCheck(probe),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 5432, "endpoint": "/ready", "end_point": "/b", "interval": 20,
                      "timeout": 4, "time_out": 9, "unhealthy": 5, "healthy": 1}]})"},
      // Counts the block sends as null, and the service therefore does not
      // hold, keep their held values, so the configuration plans no change.
      {"NonPositiveCountsKept",
       R"({"id": "hc-1", "check": [{"protocol": "tcp", "port": 0, "interval": -1, "timeout": -3, "time_out": 0,
                                    "unhealthy": 2, "healthy": 3}]})",
       HealthCheck(record).SetCheck(Check{}.SetProtocol("tcp").SetUnhealthy(2).SetHealthy(3)),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 0, "endpoint": "", "end_point": "", "interval": -1,
                      "timeout": -3, "time_out": 0, "unhealthy": 2, "healthy": 3}]})"},
      // Positive counts the service dropped read back as 0: the change shows.
      {"DroppedCountsShow",
       R"({"id": "hc-1", "check": [{"protocol": "tcp", "port": 80, "interval": 10, "time_out": 5,
                                    "unhealthy": 2, "healthy": 3}]})",
       HealthCheck(record).SetCheck(Check{}.SetProtocol("tcp").SetPort(80).SetUnhealthy(2).SetHealthy(3)),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 80, "endpoint": "", "end_point": "", "interval": 0,
                      "timeout": 0, "time_out": 0, "unhealthy": 2, "healthy": 3}]})"},
      // A negative `timeout` was not sent: the service's timeout is the one
      // `time_out` gave, and `timeout` keeps its held value.
      {"NegativeTimeoutKeptBesideTimeOut",
       R"({"id": "hc-1", "check": [{"protocol": "tcp", "port": 5432, "endpoint": "/ready", "interval": 20,
                                    "timeout": -3, "time_out": 4, "unhealthy": 5, "healthy": 1}]})",
       HealthCheck(record).SetCheck(probe),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 3128,
           "check": [{"protocol": "tcp", "port": 5432, "endpoint": "/ready", "end_point": "", "interval": 20,
                      "timeout": -3, "time_out": 4, "unhealthy": 5, "healthy": 1}]})"},
      // Settings the service no longer has leave the state too.
      {"NoCheckNoPort",
       R"({"id": "hc-1", "proxy_port": 1, "check": [{"protocol": "tcp", "port": 1, "interval": 1, "unhealthy": 1,
                                                    "healthy": 1}]})",
       HealthCheck{}.SetId("hc-1").SetName("db").SetResourceId("sig-9").SetProxyAddr("http://q"),
       R"({"id": "hc-1", "name": "db", "resource_id": "sig-9", "proxy_address": "http://q", "proxy_port": 0,
           "check": []})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = schema::TestResourceDataWithState(resource_, c.state);
    ASSERT_TRUE(d) << d.error().message();
    auto st = adapter_.OnRead(c.record, *d, meta_);
    ASSERT_TRUE(st) << st.error().message();
    auto got = schema::TestStateJSON(resource_, *d);
    ASSERT_TRUE(got) << got.error().message();
    // Both sides are parsed, so key order and spacing do not count, but every member does: a held
    // value wrongly left in place fails the case.
    EXPECT_EQ(json::parse(*got), json::parse(c.want));
  }
}

}  // namespace
}  // namespace tarvenix::plugin::health_check
