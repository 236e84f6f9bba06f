/*
 * Tests how the health check record is written to JSON and read from it, without any service call.
 * Writing is compared as exact text, so key order counts, and it depends on both the field values
 * and the nullFields list that setters fill. Reading covers a single object and the response
 * envelope with its list of items.
 */
#include "apiclient/service/healthcheck/healthcheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"

namespace tarvenix::apiclient::healthcheck {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct MarshalCase {
  std::string name;
  // Called when the case runs, so each case marshals a freshly built record.
  std::function<HealthCheck()> build;
  std::string want;
};

// A field has three states on the wire: never set is left out, set to a value is sent even when
// that is "" or 0, and set to no value is sent as null. The nested check follows the same rules on
// its own, so a null endpoint does not turn the whole check into null.
TEST(HealthCheckRecord, MarshalsNullAwareWithSortedKeys) {
  std::vector<MarshalCase> const cases = {
      {"empty record", [] { return HealthCheck{}; }, "{}"},
      {"keys sorted, check written by its own rules",
       [] {
         // The setters run in an order other than the expected one, and proxyAddr and healthy are
         // written as proxyAddress and healthyThreshold.
         return HealthCheck{}
             .SetProxyAddr("http://proxy")
             .SetName("web")
             .SetId("hc-1")
             .SetCheck(Check{}.SetProtocol("http").SetPort(80).SetHealthy(2).SetUnhealthy(3));
       },
       R"({"check":{"healthyThreshold":2,"port":80,"protocol":"http","unhealthyThreshold":3},)"
       R"("id":"hc-1","name":"web","proxyAddress":"http://proxy"})"},
      {"present empty name and zero port are sent", [] { return HealthCheck{}.SetName("").SetProxyPort(0); },
       R"({"name":"","proxyPort":0})"},
      {"check given no value is null", [] { return HealthCheck{}.SetCheck(std::nullopt); }, R"({"check":null})"},
      {"null inside the check stays inside it",
       [] { return HealthCheck{}.SetCheck(Check{}.SetEndpoint(std::nullopt).SetTimeout(5)); },
       R"({"check":{"endpoint":null,"timeout":5}})"},
      {"port set to no value twice is one null key",
       [] { return HealthCheck{}.SetCheck(Check{}.SetPort(std::nullopt).SetPort(std::nullopt)); },
       R"({"check":{"port":null}})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = jsonutil::MarshalJSON(c.build());
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(HealthCheckRecord, SettersKeepDeclaredNamesInNullFields) {
  auto check = Check{}.SetPort(std::nullopt).SetPort(std::nullopt).SetUnhealthy(std::nullopt);
  // The list holds member names, not JSON keys, and keeps duplicates. Two entries for Port are
  // harmless because marshalling writes the key once.
  EXPECT_THAT(check.nullFields, ElementsAre("Port", "Port", "Unhealthy"));

  auto hc = HealthCheck{}.SetProxyPort(std::nullopt).SetResourceId(std::nullopt).SetId("hc-1");
  // The entry follows the member's spelling, ResourceID, and not the setter's, ResourceId. SetId
  // was given a value and adds nothing.
  EXPECT_THAT(hc.nullFields, ElementsAre("ProxyPort", "ResourceID"));
  EXPECT_EQ(hc.ID, "hc-1");
}

TEST(HealthCheckRecord, ValueInNullFieldsFailsToMarshal) {
  auto hc = HealthCheck{}.SetName(std::nullopt);
  // Assigning the member directly leaves "Name" in nullFields, so the record now contradicts
  // itself.
  hc.Name = "web";
  auto got = jsonutil::MarshalJSON(hc);
  ASSERT_FALSE(got.has_value());
  // The message names the member as it stands in nullFields, which tells the caller which entry to
  // remove.
  EXPECT_EQ(got.error().message(), R"(field "Name" in `nullFields` has non-empty value)");
}

TEST(HealthCheckReader, DecodesOneObject) {
  // "extra" and "createdAt" have no member to go to and are skipped without an error, both at the
  // top and inside the check.
  auto got = healthCheckFromJSON(
      R"({"id":"hc-1","name":"web","resourceId":"i-1","proxyAddress":"http://p","proxyPort":8080,)"
      R"("check":{"protocol":"https","endpoint":"/health","port":443,"interval":10,"timeout":5,)"
      R"("healthyThreshold":2,"unhealthyThreshold":3,"extra":true},"createdAt":"2024-01-01T00:00:00Z"})");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->ID, "hc-1");
  EXPECT_EQ(got->Name, "web");
  EXPECT_EQ(got->ResourceID, "i-1");
  EXPECT_EQ(got->ProxyAddr, "http://p");
  EXPECT_EQ(got->ProxyPort, 8080);
  ASSERT_TRUE(got->Check.has_value());
  EXPECT_EQ(got->Check->Protocol, "https");
  EXPECT_EQ(got->Check->Endpoint, "/health");
  EXPECT_EQ(got->Check->Port, 443);
  EXPECT_EQ(got->Check->Interval, 10);
  EXPECT_EQ(got->Check->Timeout, 5);
  EXPECT_EQ(got->Check->Healthy, 2);
  EXPECT_EQ(got->Check->Unhealthy, 3);
  // Decoding never fills the null lists here, so the record can be written again without
  // conflicts.
  EXPECT_THAT(got->nullFields, IsEmpty());
  EXPECT_THAT(got->Check->nullFields, IsEmpty());
}

struct ReadCase {
  std::string name;
  std::string body;
  std::vector<std::string> wantIds;  // ids of the decoded records, "" for none
  bool fails = false;
};

// One bad item fails the whole list: with items a, "b" and c, the two good records are not
// returned either. A missing items key is treated like an empty list, and a port given as "80" is
// not converted to a number.
TEST(HealthCheckReader, DecodesEnvelopeItemsInOrder) {
  std::vector<ReadCase> const cases = {
      {"three items",
       R"({"request":{"id":"r"},"response":{"items":[{"id":"a"},{"id":"b"},{"name":"c"}]}})",
       {"a", "b", ""}},
      {"no items", R"({"request":{"id":"r"},"response":{"items":[]}})", {}},
      {"no items key", R"({"response":{}})", {}},
      {"an item that is a string fails", R"({"response":{"items":[{"id":"a"},"b",{"id":"c"}]}})", {}, true},
      {"an item that is a number fails", R"({"response":{"items":[{"id":"a"},7]}})", {}, true},
      {"a field of the wrong kind fails", R"({"response":{"items":[{"proxyPort":"80"}]}})", {}, true},
      {"not JSON fails", "<html></html>", {}, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = healthChecksFromJSON(c.body);
    // Failing cases stop here, as there is no list to read.
    if (c.fails) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().message();
    std::vector<std::string> ids;
    // A record without an id still takes its place as "", so the comparison checks the count and
    // the order too.
    for (auto const& hc : *got) ids.push_back(hc.ID.value_or(""));
    EXPECT_EQ(ids, c.wantIds);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::healthcheck
