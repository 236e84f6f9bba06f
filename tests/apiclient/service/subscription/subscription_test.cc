/*
 * Checks the subscription record in both directions: built through its setters and marshalled to
 * exact JSON text, and read back from an answer. A setter given std::nullopt notes the member's
 * name in nullFields, and the marshaller uses that list together with forceSendFields to choose
 * between leaving a key out, sending null and sending an empty value. Reading is tested for a
 * single record and for the response envelope that wraps a list of items.
 */
#include "apiclient/service/subscription/subscription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"

namespace tarvenix::apiclient::subscription {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The record comes from a function, so a case can run several statements, such as filling
// forceSendFields, before handing it over.
struct MarshalCase {
  std::string name;
  std::function<Subscription()> build;
  std::string want;
};

TEST(SubscriptionRecord, MarshalsNullAwareWithSortedKeys) {
  // Text and maps differ when empty: an endpoint of "" is sent, whereas an empty format is left
  // out unless it is forced.
  std::vector<MarshalCase> const cases = {
      {"empty record", [] { return Subscription{}; }, "{}"},
      {"keys sorted by JSON key",
       [] {
         return Subscription{}
             .SetResourceId("sig-1")
             .SetProtocol("web")
             .SetId("sub-1")
             .SetEventType("AWS_EC2_INSTANCE_TERMINATE")
             .SetEndpoint("https://hooks.example/x");
       },
       R"({"endpoint":"https://hooks.example/x","eventType":"AWS_EC2_INSTANCE_TERMINATE","id":"sub-1",)"
       R"("protocol":"web","resourceId":"sig-1"})"},
      {"present empty text is sent", [] { return Subscription{}.SetEndpoint(""); }, R"({"endpoint":""})"},
      {"empty format map is left out", [] { return Subscription{}.SetFormat(EventFormat{}); }, "{}"},
      {"format given no value is null", [] { return Subscription{}.SetFormat(std::nullopt); },
       R"({"eventFormat":null})"},
      {"force-sent empty format is an empty object",
       [] {
         auto s = Subscription{}.SetFormat(EventFormat{});
         // Names the member, Format, and not its JSON key eventFormat.
         s.forceSendFields = {"Format"};
         return s;
       },
       R"({"eventFormat":{}})"},
      {"format values keep their JSON form, keys sorted",
       [] {
         // nlohmann turns a braced list made up only of pairs that start with a string into an
         // object, so "nested" becomes {"a":{"deep":1.5},"z":false}.
         return Subscription{}.SetFormat(EventFormat{
             {"tags", nlohmann::json::array({"a", 1, nullptr})},
             {"event", "%event%"},
             {"nested", {{"z", false}, {"a", {{"deep", 1.5}}}}},
         });
       },
       R"({"eventFormat":{"event":"%event%","nested":{"a":{"deep":1.5},"z":false},"tags":["a",1,null]}})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = jsonutil::MarshalJSON(c.build());
    ASSERT_TRUE(got.has_value()) << got.error().message();
    // Compares text, not parsed JSON, so key order and spacing count.
    EXPECT_EQ(*got, c.want);
  }
}

TEST(SubscriptionRecord, SettersKeepDeclaredNamesInNullFields) {
  auto s = Subscription{}.SetEventType(std::nullopt).SetFormat(std::nullopt).SetEventType(std::nullopt);
  // Names are appended in call order without removing duplicates, hence EventType twice. The
  // output still has one null for it, and eventFormat comes first because keys are sorted by their
  // JSON spelling.
  EXPECT_THAT(s.nullFields, ElementsAre("EventType", "Format", "EventType"));
  auto got = jsonutil::MarshalJSON(s);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, R"({"eventFormat":null,"eventType":null})");
}

TEST(SubscriptionReader, KeepsTheEventFormatAsSent) {
  auto const format = nlohmann::json::parse(
      R"({"event":"%event%","resource":{"id":"%resource-id%","tags":[{"k":"v"},[1,2],null]},"n":3})");
  // The reader takes text, so the object is dumped first. The extra key "unknown" must not make it
  // fail.
  auto got = subscriptionFromJSON(nlohmann::json{
      {"id", "sub-1"},
      {"resourceId", "sig-1"},
      {"eventType", "GROUP_ROLL_FINISHED"},
      {"protocol", "email"},
      {"endpoint", "ops@example.com"},
      {"eventFormat", format},
      {"unknown", {{"x", 1}}}}.dump());
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->ID, "sub-1");
  EXPECT_EQ(got->ResourceID, "sig-1");
  EXPECT_EQ(got->EventType, "GROUP_ROLL_FINISHED");
  EXPECT_EQ(got->Protocol, "email");
  EXPECT_EQ(got->Endpoint, "ops@example.com");
  ASSERT_TRUE(got->Format.has_value());
  EXPECT_EQ(nlohmann::json(*got->Format), format);
  // Reading fills in values only; both lists stay empty, as they describe what a caller wants
  // sent.
  EXPECT_THAT(got->nullFields, IsEmpty());
  EXPECT_THAT(got->forceSendFields, IsEmpty());
}

// When fails is set, wantIds is not looked at.
struct ReadCase {
  std::string name;
  std::string body;
  std::vector<std::string> wantIds;
  bool fails = false;
};

TEST(SubscriptionReader, DecodesEnvelopeItemsInOrder) {
  // One bad item fails the whole list: with s1 followed by true, the result is an error and not a
  // list holding s1.
  std::vector<ReadCase> const cases = {
      {"two items", R"({"response":{"items":[{"id":"s1"},{"id":"s2"}]}})", {"s1", "s2"}},
      {"no items", R"({"response":{"items":[]}})", {}},
      {"a format that is not an object fails", R"({"response":{"items":[{"eventFormat":"x"}]}})", {}, true},
      {"an item that is not an object fails", R"({"response":{"items":[{"id":"s1"},true]}})", {}, true},
      {"not JSON fails", "", {}, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = subscriptionsFromJSON(c.body);
    if (c.fails) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().message();
    std::vector<std::string> ids;
    // A missing id becomes an empty string, so it shows up as a mismatch instead of shortening the
    // list.
    for (auto const& s : *got) ids.push_back(s.ID.value_or(""));
    EXPECT_EQ(ids, c.wantIds);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::subscription
