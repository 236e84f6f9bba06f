// `tarvenix_subscription` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/events/subscription" collection.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Takes a subscription through create, update, refresh, refused import and delete, comparing the
// requests received by the fake, the records in its store and the state kept on Terraform's side.
// The recurring concern is the event type, which may be written in any letter case but is sent and
// stored in upper case. Tests that expect no request, or a failure, first arrange the store or
// script a reply and then look at what was recorded.
constexpr char kType[] = "tarvenix_subscription";

// The event type is in lower case on purpose, so that its conversion shows in both the request and
// the state.
constexpr char kConfig[] = R"({
  "resource_id": "sig-1", "event_type": "aws_ec2_instance_launch", "protocol": "web",
  "endpoint": "https://hooks.example/in", "format": {"event": "%event%", "instance": "%instance-id%"}
})";

class SubscriptionE2E : public ResourceTest {
 protected:
  SubscriptionE2E() : ResourceTest(kType) {}
};

TEST_F(SubscriptionE2E, EventTypeIsSentAndKeptInUpperCase) {
  auto state = create(kConfig);
  std::string const id = IdOf(state);
  ASSERT_THAT(id, StartsWith("sis-"));

  auto posts = fake().Api().RequestsTo("POST", "/events/subscription");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Json(), json::parse(R"({"subscription": {
    "resourceId": "sig-1", "eventType": "AWS_EC2_INSTANCE_LAUNCH", "protocol": "web",
    "endpoint": "https://hooks.example/in", "eventFormat": {"event": "%event%", "instance": "%instance-id%"}}})"));
  // Doubled braces come out of `fmt::format` as single ones; the lone `{}` after `id` takes the id
  // the service assigned.
  auto const want = object(fmt::format(R"({{
    "id": "{}", "resource_id": "sig-1", "event_type": "AWS_EC2_INSTANCE_LAUNCH", "protocol": "web",
    "endpoint": "https://hooks.example/in", "format": {{"event": "%event%", "instance": "%instance-id%"}}
  }})",
                                                  id));
  // Checks the state returned by the create and then the stored one, since either could hold the
  // event type as it was written.
  EXPECT_EQ(state, want) << GoString(state);
  EXPECT_EQ(stored(), want) << GoString(stored());

  // The same configuration, and one that differs only in the event type's
  // letter case, plan no change after a refresh.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  for (std::string eventType : {"aws_ec2_instance_launch", "Aws_Ec2_Instance_Launch", "AWS_EC2_INSTANCE_LAUNCH"}) {
    SCOPED_TRACE(eventType);
    // Parsed afresh on each turn, so only the event type's spelling differs from the configuration
    // that was applied.
    auto config = json::parse(kConfig);
    config["event_type"] = eventType;
    EXPECT_TRUE(expectNoChanges(config.dump()));
  }
}

// Each step changes one thing of the configuration before it: only that
// member is sent, the state follows, and planning it again changes nothing.
TEST_F(SubscriptionE2E, UpdateSendsOnlyTheChangedMember) {
  std::string const id = IdOf(create(kConfig));
  ASSERT_FALSE(id.empty());

  // The configurations build on each other: the second keeps the first one's new endpoint, and the
  // third keeps the new event type. If a step reverted an earlier value, that member would also
  // appear in its request.
  std::vector<UpdateStep> const steps = {
      {"Endpoint",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_launch", "protocol": "web",
           "endpoint": "https://hooks.example/other", "format": {"event": "%event%", "instance": "%instance-id%"}})",
       json::parse(R"({"endpoint": "https://hooks.example/other"})")},
      {"EventType",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_terminate", "protocol": "web",
           "endpoint": "https://hooks.example/other", "format": {"event": "%event%", "instance": "%instance-id%"}})",
       json::parse(R"({"eventType": "AWS_EC2_INSTANCE_TERMINATE"})")},
      // Without a format the service is told to drop its own.
      {"FormatRemoved",
       R"({"resource_id": "sig-1", "event_type": "aws_ec2_instance_terminate", "protocol": "web",
           "endpoint": "https://hooks.example/other"})",
       json::parse(R"({"eventFormat": null})")},
  };
  applyUpdates(id, steps);
  // The null from the last step must remove the member from the record. A key kept with a null
  // value would still count as 1.
  EXPECT_EQ(store().Get(id).value_or(json()).count("eventFormat"), 0u);
}

TEST_F(SubscriptionE2E, ImportIsRefused) {
  // The record is put straight into the store, so the id exists and the refusal cannot stem from a
  // missing subscription.
  store().Insert(json::parse(R"({"id": "sis-1", "resourceId": "sig-1", "eventType": "X", "protocol": "web",
                                 "endpoint": "https://hooks.example/in"})"));
  // Starts from an empty record of requests, so the final check shows that the refused import sent
  // nothing.
  fake().Api().ClearRequests();
  auto imported = importId("sis-1");
  EXPECT_EQ(FirstError(imported.diagnostics), "resource tarvenix_subscription doesn't support import");
  EXPECT_EQ(instance(), nullptr);
  EXPECT_THAT(fake().Requests(), IsEmpty());
}

// A read that fails with a code other than the subscription's not-found code
// fails the refresh, and the resource stays.
TEST_F(SubscriptionE2E, RefreshFailsOnAnyOtherReadError) {
  std::string const id = IdOf(create(kConfig));
  // Removes the record without Terraform knowing, so the next read meets an id that the service no
  // longer has.
  ASSERT_TRUE(store().Erase(id));
  auto refreshed = refresh();
  EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("[ERROR] Failed to read subscription: GET "));
  EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr("RESOURCE_DOESNT_EXIST"));
  // The failed refresh must leave the id in the state; losing it would make the next plan propose
  // a new subscription.
  EXPECT_EQ(IdOf(stored()), id);
}

TEST_F(SubscriptionE2E, DeleteRemovesTheSubscription) {
  std::string const id = IdOf(create(kConfig));
  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  // The removal has to show in three places: the returned state, the workspace and the service's
  // store.
  EXPECT_TRUE(destroyed.newState.IsNull()) << GoString(destroyed.newState);
  EXPECT_EQ(instance(), nullptr);
  EXPECT_FALSE(store().Get(id).has_value());
}

TEST_F(SubscriptionE2E, CreateIsTriedOnce) {
  fake().Api().Script("POST", "/events/subscription", 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile"}}));
  auto created = apply(kConfig);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create subscription: POST "));
  // A refused create yields a null state and leaves no instance, so nothing is recorded as made.
  EXPECT_TRUE(created.newState.IsNull()) << GoString(created.newState);
  EXPECT_EQ(instance(), nullptr);
  // A repeated attempt would raise this count to 2.
  EXPECT_EQ(fake().Api().RequestsTo("POST", "/events/subscription").size(), 1u);
}

}  // namespace
}  // namespace tarvenix::e2e
