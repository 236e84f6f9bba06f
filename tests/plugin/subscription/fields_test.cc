// The fields of `tarvenix_subscription` through its adapter: the record that
// a configuration makes, the partial record of an update, and the event
// format between the resource data and the record.
#include "plugin/subscription/fields.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/marshal.h"
#include "plugin/commons/common_subscription.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::subscription {
namespace {

using apiclient::subscription::EventFormat;
using apiclient::subscription::Subscription;
using json = nlohmann::json;

class SubscriptionFields : public ::testing::Test {
 protected:
  SubscriptionFields() : adapter_(build()), resource_{.schema = adapter_.GetSchemaMap()} {}

  static commons::SubscriptionTerraformResource build() {
    commons::FieldsMap<Subscription> fields;
    subscription::Setup(fields);
    EXPECT_THAT(fields.Duplicates(), ::testing::IsEmpty());
    return commons::NewSubscriptionResource(std::move(fields));
  }

  static json wire(Subscription const& s) {
    auto text = apiclient::jsonutil::MarshalJSON(s);
    EXPECT_TRUE(text) << text.error().message();
    return text ? json::parse(*text) : json();
  }

  commons::SubscriptionTerraformResource adapter_;
  schema::Resource resource_;
  provider::Client meta_;
  plugin::testing::LogCapture log_;
};

TEST_F(SubscriptionFields, CreateSendsTheEventTypeInUpperCase) {
  auto d = schema::TestResourceDataFromJSON(resource_, R"({"resource_id": "sig-1", "event_type": "Instance_launch-2",
      "protocol": "web", "endpoint": "https://e"})");
  ASSERT_TRUE(d) << d.error().message();
  auto s = adapter_.OnCreate(*d, meta_);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(wire(*s), json::parse(R"({"resourceId": "sig-1", "eventType": "INSTANCE_LAUNCH-2", "protocol": "web",
                                      "endpoint": "https://e"})"));
}

constexpr char kStored[] = R"({"id": "sis-1", "resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH",
  "protocol": "web", "endpoint": "https://e", "format": {"event": "%event%"}})";

struct UpdateCase {
  std::string name;
  std::string config;
  bool changed;
  json want;
};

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
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = schema::TestResourceDataWithState(resource_, kStored, c.config);
    ASSERT_TRUE(d) << d.error().message();
    auto update = adapter_.OnUpdate(*d, meta_);
    ASSERT_TRUE(update) << update.error().message();
    EXPECT_EQ(update->first, c.changed);
    EXPECT_EQ(wire(update->second), c.want);
  }
}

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
  EXPECT_EQ(json::parse(*got), json::parse(R"({"id": "sis-1", "resource_id": "sig-1", "event_type": "Instance_Launch",
      "protocol": "web", "endpoint": "https://e", "format": {"event": "%event%"}})"));
}

// What the service sends as the event format comes back unchanged on its way
// through the resource data's values.
TEST(EventFormat, KeepsNestedValuesAndTheirKinds) {
  auto const sent = json::parse(R"({"text": "%event%", "count": 3, "ratio": 0.5, "on": true,
      "nested": {"list": [1, "two", {"three": false}], "empty": {}}})");
  EventFormat format;
  for (auto const& [k, v] : sent.items()) format[k] = v;
  EXPECT_EQ(expandFormat(flattenFormat(format)), format);
}

}  // namespace
}  // namespace tarvenix::plugin::subscription
