// The fields of `tarvenix_subscription` through its adapter: the record that
// a configuration makes, the partial record of an update, and the event
// format between the resource data and the record.
#include "plugin/subscription/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_subscription.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::subscription {
namespace {

using apiclient::subscription::EventFormat;
using apiclient::subscription::Subscription;
using json = nlohmann::json;

// Passes subscription configurations and records through the adapter and compares the JSON on the
// other side. Creates and updates go from resource data to the record, where the event type is
// upper-cased and an update carries just the differences. The read goes the opposite way and
// leaves the letter case alone. A last test needs no adapter: it sends an event format through
// flattenFormat and back through expandFormat.
class SubscriptionFields : public testing::FieldsFixture<Subscription, commons::SubscriptionTerraformResource> {
 protected:
  SubscriptionFields() : FieldsFixture(&subscription::Setup, &commons::NewSubscriptionResource) {}
};

// Only letters are affected: in Instance_launch-2 the underscore, the hyphen and the digit stay,
// giving INSTANCE_LAUNCH-2. The unconfigured format is absent from the record instead of being
// sent as null.
TEST_F(SubscriptionFields, CreateSendsTheEventTypeInUpperCase) {
  auto d = schema::TestResourceDataFromJSON(resource_, R"({"resource_id": "sig-1", "event_type": "Instance_launch-2",
      "protocol": "web", "endpoint": "https://e"})");
  ASSERT_TRUE(d) << d.error().message();
  auto s = adapter_.OnCreate(*d, meta_);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(wire(*s), json::parse(R"({"resourceId": "sig-1", "eventType": "INSTANCE_LAUNCH-2", "protocol": "web",
                                      "endpoint": "https://e"})"));
}

// The state that the update cases are compared with. Its event type is already in upper case,
// which lets the first case differ in letter case alone.
constexpr char kStored[] = R"({"id": "sis-1", "resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH",
  "protocol": "web", "endpoint": "https://e", "format": {"event": "%event%"}})";

// A case pairs a complete configuration with the change flag and the record expected. Letter case
// by itself is no change and sends an empty record. Leaving out the whole format sends a single
// null, whereas dropping one key of it sends null for that key beside the ones that remain.
TEST_F(SubscriptionFields, UpdateHoldsOnlyTheChangedMembers) {
  std::vector<UpdateCase> const cases = {
      {"LetterCaseOnly",
       R"({"resource_id": "sig-1", "event_type": "instance_launch", "protocol": "web", "endpoint": "https://e",
           "format": {"event": "%event%"}})",
       false, json::object()},
      {"EndpointChanged",
       R"({"resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH", "protocol": "web", "endpoint": "https://f",
           "format": {"event": "%event%"}})",
       true, json::parse(R"({"endpoint": "https://f"})")},
      {"FormatChanged",
       R"({"resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH", "protocol": "web", "endpoint": "https://e",
           "format": {"event": "%event%", "id": "%id%"}})",
       true, json::parse(R"({"eventFormat": {"event": "%event%", "id": "%id%"}})")},
      {"FormatRemoved",
       R"({"resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH", "protocol": "web", "endpoint": "https://e"})", true,
       json::parse(R"({"eventFormat": null})")},
      // The service merges the format it is sent: a removed key goes out as null.
      {"FormatKeyReplaced",
       R"({"resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH", "protocol": "web", "endpoint": "https://e",
           "format": {"id": "%id%"}})",
       true, json::parse(R"({"eventFormat": {"event": null, "id": "%id%"}})")},
  };
  expectUpdates(kStored, cases);
}

// Mixed case is used because either an upper-casing or a lower-casing read would alter it and fail
// the comparison.
TEST_F(SubscriptionFields, ReadKeepsTheEventTypeAsTheServiceSentIt) {
  auto d = schema::TestResourceDataWithState(resource_, R"({"id": "sis-1"})");
  ASSERT_TRUE(d) << d.error().message();
  auto record = Subscription{}
                    .SetId("sis-1")
                    .SetResourceId("sig-1")
                    .SetEventType("Instance_Launch")
                    .SetProtocol("web")
                    .SetEndpoint("https://e")
                    .SetFormat(EventFormat{{"event", "%event%"}});
  ASSERT_TRUE(adapter_.OnRead(record, *d, meta_));
  auto got = schema::TestStateJSON(resource_, *d);
  ASSERT_TRUE(got) << got.error().message();
  // The whole state is compared, so an attribute that the read sets beyond these fails the test
  // too.
  EXPECT_EQ(json::parse(*got), json::parse(R"({"id": "sis-1", "resource_id": "sig-1", "event_type": "Instance_Launch",
      "protocol": "web", "endpoint": "https://e", "format": {"event": "%event%"}})"));
}

// What the service sends as the event format comes back unchanged on its way
// through the resource data's values.
TEST(EventFormat, KeepsNestedValuesAndTheirKinds) {
  // Covers text, whole and fractional numbers, booleans, a list of mixed kinds and an empty
  // object, with nesting down to an object inside a list.
  auto const sent = json::parse(R"({"text": "%event%", "count": 3, "ratio": 0.5, "on": true,
      "nested": {"list": [1, "two", {"three": false}], "empty": {}}})");
  EventFormat format;
  for (auto const& [k, v] : sent.items()) format[k] = v;
  // The inner call turns the format into resource data values and the outer one rebuilds it, so a
  // loss in either direction shows up here.
  EXPECT_EQ(expandFormat(flattenFormat(format)), format);
}

}  // namespace
}  // namespace tarvenix::plugin::subscription
