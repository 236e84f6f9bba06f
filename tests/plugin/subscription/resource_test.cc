// The handlers of `tarvenix_subscription` through its resource definition,
// against the fake API.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/provider/resources.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::provider {
namespace {

namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Calls the create, read, update and delete functions of the resource definition with a client of
// the fake API, then checks the error text, the id left in the resource data and the requests
// made. The fixture mounts a collection holding the same subscription as this state, so requests
// succeed unless a test scripts a reply first. The id is the main outcome: it is emptied when the
// subscription is gone and kept when a delete fails.
constexpr char kState[] = R"({"id": "sis-1", "resource_id": "sig-1", "event_type": "INSTANCE_LAUNCH",
  "protocol": "web", "endpoint": "https://e"})";

// The log capture is declared last, so it starts after the resource is built and is destroyed
// first, which restores the previous log sink while the other members still exist.
class SubscriptionHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a fake
    // that did not start.
    ASSERT_TRUE(fake_.ok());
    store_ = &fake_.Store().Mount("/events/subscription", "subscription", "sis-");
    // The same values as in kState under the service's member names. The id has to match, because
    // the handlers address the record by it.
    store_->Insert(json::parse(R"({"id": "sis-1", "resourceId": "sig-1", "eventType": "INSTANCE_LAUNCH",
                                   "protocol": "web", "endpoint": "https://e"})"));
  }

  testing::FakeServiceClient fake_;
  // Borrowed from fake_, which must outlive its use; it is null until SetUp has mounted the
  // collection.
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = resourceTarvenixSubscription();
  testing::LogCapture log_;
};

TEST_F(SubscriptionHandlers, HasNoImporter) { EXPECT_FALSE(resource_.importer.has_value()); }

TEST_F(SubscriptionHandlers, FailedUpdateNamesTheIdAndSkipsTheRead) {
  fake_.Api().Script("PUT", "/events/subscription/sis-1", 1, Reply::ApiErrors(400, {{"BAD_ENDPOINT", "unreachable"}}));
  // State and configuration differ in the endpoint alone, so there is a change to send and the
  // handler gets as far as the request.
  auto d = schema::TestResourceDataWithState(resource_, kState, R"({"resource_id": "sig-1",
      "event_type": "INSTANCE_LAUNCH", "protocol": "web", "endpoint": "https://f"})");
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.updateFunc(*d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to update subscription sis-1: PUT "));
  EXPECT_THAT(st.error().message(), HasSubstr("BAD_ENDPOINT: unreachable"));
  // A lone PUT proves that the handler returned on the error instead of going on to read the
  // subscription back.
  EXPECT_THAT(fake_.Methods(), ElementsAre("PUT"));
  // The configuration is logged even though the request then fails, and just once.
  EXPECT_THAT(log_.StartingWith("===> Subscrption update configuration: "), ::testing::SizeIs(1)) << log_.Text();
}

TEST_F(SubscriptionHandlers, FailedDeleteKeepsTheId) {
  fake_.Api().Script("DELETE", "/events/subscription/sis-1", 1, Reply::ApiErrors(500, {{"INTERNAL", "later"}}));
  auto d = schema::TestResourceDataWithState(resource_, kState);
  ASSERT_TRUE(d) << d.error().message();
  auto st = resource_.deleteFunc(*d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] Failed to delete subscription: DELETE "));
  // Keeping the id keeps the subscription in the state, so the delete can be tried again.
  EXPECT_EQ(d->Id(), "sis-1");
}

TEST_F(SubscriptionHandlers, DeleteClearsTheIdWithoutABanner) {
  auto d = schema::TestResourceDataWithState(resource_, kState);
  ASSERT_TRUE(d) << d.error().message();
  ASSERT_TRUE(resource_.deleteFunc(*d, fake_.Client()));
  EXPECT_EQ(d->Id(), "");
  // Looks into the fake's store itself: an emptied id alone would not prove that the record was
  // deleted.
  EXPECT_FALSE(store_->Get("sis-1").has_value());
  EXPECT_THAT(log_.StartingWith("===>"), IsEmpty());
}

// Without the created record, or without its id, there is nothing to keep.
TEST_F(SubscriptionHandlers, CreateAnsweredWithoutAnIdFailsAndKeepsNoId) {
  struct Case {
    std::string name;
    json items;
  };
  // The first reply holds no record at all, the second a record with other members but no id. Both
  // are successful answers, so the failure has to come from looking at their content.
  std::vector<Case> const cases = {
      {"NoRecord", json::array()},
      {"RecordWithoutId", json::array({{{"resourceId", "sig-1"}, {"eventType", "X"}}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake is shared by the cases. Without clearing it, the second case would see two POST
    // requests and fail the check of the methods.
    fake_.Api().ClearRequests();
    fake_.Api().Script("POST", "/events/subscription", 1, Reply::Ok(c.items));
    auto d = schema::TestResourceDataFromJSON(resource_, R"({"resource_id": "sig-1", "event_type": "x",
        "protocol": "web", "endpoint": "https://e"})");
    ASSERT_TRUE(d) << d.error().message();
    auto st = resource_.createFunc(*d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create subscription: "));
    EXPECT_EQ(d->Id(), "");
    EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
  }
}

// An answer without a record and the service's not-found code drop the
// resource; every other error fails the read.
TEST_F(SubscriptionHandlers, ReadClearsTheIdWhenTheServiceHoldsNoSuchSubscription) {
  // A case gives the reply and the start of the expected error, where an empty text stands for a
  // read that succeeds and clears the id. The last three replies all have status 404, so the
  // status does not decide: the not-found code does, even as the second of two errors, and another
  // code makes the read fail.
  testing::ExpectReadOutcomes(
      resource_, fake_, "/events/subscription/sis-1", kState,
      {
          {"AnswerWithoutRecord", Reply::Ok(json::array()), ""},
          {"NotFound", Reply::ApiErrors(404, {{"SUBSCRIPTION_DOESNT_EXIST", "no such subscription"}}), ""},
          {"NotFoundAmongOthers",
           Reply::ApiErrors(404, {{"OTHER", "x"}, {"SUBSCRIPTION_DOESNT_EXIST", "no such subscription"}}), ""},
          {"OtherCode", Reply::ApiErrors(404, {{"RESOURCE_DOESNT_EXIST", "no such thing"}}),
           "[ERROR] Failed to read subscription: GET "},
      });
}

}  // namespace
}  // namespace tarvenix::plugin::provider
