// The handlers of the six load-balancer resources through their resource
// definitions, against the fake API; the delete waits of targets and target
// sets run on a fake clock.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using fake_api::Reply;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct Member {
  std::string name;
  schema::Resource (*definition)();
  std::string entity;  // the collection under /loadBalancer, and its wrapper key
  std::string word;    // in the messages
  std::string config;  // a configuration that creates it
  bool awaitsDelete;
};

std::vector<Member> members() {
  return {
      {"Balancer", resourceTarvenixLumexaBalancer, "balancer", "balancer", R"({"name": "web"})", false},
      {"Deployment", resourceTarvenixLumexaDeployment, "deployment", "deployment", R"({"name": "prod"})", false},
      {"Listener", resourceTarvenixLumexaListener, "listener", "listener",
       R"({"balancer_id": "lb-1", "port": 80, "protocol": "http"})", false},
      {"RoutingRule", resourceTarvenixLumexaRoutingRule, "routingRule", "routing rule",
       R"({"balancer_id": "lb-1", "listener_id": "ls-1", "route": "/", "target_set_ids": ["ts-1"]})", false},
      {"Target", resourceTarvenixLumexaTarget, "target", "target",
       R"({"balancer_id": "lb-1", "target_set_id": "ts-1", "host": "10.0.0.1", "weight": 1})", true},
      {"TargetSet", resourceTarvenixLumexaTargetSet, "targetSet", "target set",
       R"({"balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "http", "weight": 1,
           "health_check": [{"protocol": "http", "path": "/", "interval": 10, "timeout": 5,
                             "healthy_threshold": 2, "unhealthy_threshold": 3}]})",
       true},
  };
}

void PrintTo(Member const& m, std::ostream* os) { *os << m.name; }

class LumexaHandlers : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    store_ = &fake_.Store().Mount(path(), GetParam().entity, "x-", {});
  }

  std::string path() const { return "/loadBalancer/" + GetParam().entity; }

  schema::ResourceData createData() {
    auto d = schema::TestResourceDataFromJSON(resource_, GetParam().config);
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  // A stored object and resource data that holds its id.
  schema::ResourceData storedData() {
    std::string const id = store_->Insert({{"id", "x-1"}});
    auto d = schema::TestResourceDataWithState(resource_, R"({"id": ")" + id + R"("})");
    EXPECT_TRUE(d) << d.error().message();
    return std::move(*d);
  }

  testing::FakeServiceClient fake_;
  fake_api::Collection* store_ = nullptr;
  schema::Resource const resource_ = GetParam().definition();
  retry::FakeClock clock_;
  retry::ScopedClockForTesting useClock_{clock_};
  testing::LogCapture log_;
};

// One POST, whatever the answer; nothing stored when it fails or carries no
// created record.
TEST_P(LumexaHandlers, CreateIsOneCallAndKeepsNoIdWhenItFails) {
  auto const word = GetParam().word;
  struct Case {
    std::string name;
    Reply reply;
    std::string want;
  };
  std::vector<Case> const cases = {
      {"instance profile refused",
       Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile (p)"}}),
       "[ERROR] failed to create " + word + ": "},
      {"201", [] {
         auto r = Reply::Ok(json::array({{{"id", "x-9"}}}));
         r.status = 201;
         return r;
       }(),
       "[ERROR] failed to create " + word + ": "},
      {"no record", Reply::Ok(json::array()),
       "[ERROR] failed to create " + word + ": the service answered without the created " + word},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.Api().ClearRequests();
    fake_.Api().Script("POST", path(), 1, c.reply);
    auto d = createData();
    auto st = resource_.createFunc(d, fake_.Client());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().message(), StartsWith(c.want));
    EXPECT_EQ(d.Id(), "");
    EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
  }
}

// The object exists once the service answered with its id: a time in the
// answer that fails the check fails the create, but the id is kept, so that
// the next apply does not make a second one.
TEST_P(LumexaHandlers, CreateAnsweredWithABadTimeKeepsTheIdAndFails) {
  fake_.Api().Script("POST", path(), 1, Reply::Ok(json::array({{{"id", "x-7"}, {"createdAt", "yesterday"}}})));
  auto d = createData();
  auto st = resource_.createFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("[ERROR] failed to create " + GetParam().word + ": "));
  EXPECT_THAT(st.error().message(), HasSubstr("yesterday"));
  EXPECT_EQ(d.Id(), "x-7") << st.error().message();
  EXPECT_THAT(fake_.Methods(), ElementsAre("POST"));
}

// Any error keeps the object, whatever its code; an answer without it drops it.
TEST_P(LumexaHandlers, ReadFailsOnAnyErrorAndDropsOnNoRecord) {
  testing::ExpectReadOutcomes(resource_, fake_, path() + "/{id}", R"({"id": "x-1"})",
                              {{"not found code", Reply::ApiErrors(400, {{"RESOURCE_DOESNT_EXIST", "gone"}}),
                                "failed to read " + GetParam().word + ": "},
                               {"500", Reply::Raw(500, "down"), "failed to read " + GetParam().word + ": "},
                               {"no items", Reply::Ok(json::array()), ""}});
}

// Targets and target sets wait until they no longer read back; the others
// delete with one call.
TEST_P(LumexaHandlers, DeleteWaitsOnlyForTargetsAndTargetSets) {
  auto d = storedData();
  auto st = resource_.deleteFunc(d, fake_.Client());
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(d.Id(), "");
  if (GetParam().awaitsDelete) {
    EXPECT_THAT(fake_.Methods(), ElementsAre("DELETE", "GET"));
  } else {
    EXPECT_THAT(fake_.Methods(), ElementsAre("DELETE"));
  }
  EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lumexa, LumexaHandlers, ::testing::ValuesIn(members()),
                         [](auto const& info) { return info.param.name; });

class LumexaDeleteWait : public LumexaHandlers {};

// Still read back at the deadline: the delete fails with the wait's text and
// the object stays in the state.
TEST_P(LumexaDeleteWait, ObjectStillThereAtTheDeadlineFailsAndKeepsTheId) {
  auto d = storedData();
  fake_.Api().Script("DELETE", path() + "/{id}", 1, Reply::Ok(json::array()));
  auto st = resource_.deleteFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  auto const word = GetParam().word;
  EXPECT_EQ(st.error().message(), "[ERROR] Timed out when waiting for the " + word +
                                      " to delete. error: ===> waiting for " + word + " to delete <===");
  EXPECT_EQ(d.Id(), "x-1");
}

// A poll that got no answer, or a failing service, proves nothing: the wait
// polls again, and a later answer without the object ends it. Any other
// error answer counts as gone.
TEST_P(LumexaDeleteWait, PollsAgainAfterTransientFailures) {
  struct Case {
    std::string name;
    std::vector<Reply> polls;
    size_t wantGets;
  };
  std::vector<Case> const cases = {
      {"dropped, then 503, then gone", {Reply::Drop(), Reply::Raw(503, "busy"), Reply::Ok(json::array())}, 3},
      {"an API error", {Reply::ApiErrors(400, {{"RESOURCE_DOESNT_EXIST", "gone"}})}, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = storedData();
    fake_.Api().ClearRequests();
    fake_.Api().Script("DELETE", path() + "/{id}", 1, Reply::Ok(json::array()));
    for (auto const& poll : c.polls) fake_.Api().Script("GET", path() + "/{id}", 1, poll);
    auto st = resource_.deleteFunc(d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(d.Id(), "");
    EXPECT_EQ(fake_.Api().RequestsTo("GET", path() + "/x-1").size(), c.wantGets)
        << ::testing::PrintToString(fake_.Api().RequestLines());
  }
}

// 503 at every poll: at the deadline the wait fails with that error.
TEST_P(LumexaDeleteWait, FailingServiceUntilTheDeadlineFailsWithItsError) {
  auto d = storedData();
  fake_.Api().Script("DELETE", path() + "/{id}", 1, Reply::Ok(json::array()));
  fake_.Api().Script("GET", path() + "/{id}", 1000, Reply::Raw(503, "busy"));
  auto st = resource_.deleteFunc(d, fake_.Client());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(),
              StartsWith("[ERROR] Timed out when waiting for the " + GetParam().word + " to delete. error: "));
  EXPECT_THAT(st.error().message(), HasSubstr("503"));
  EXPECT_EQ(d.Id(), "x-1");
}

INSTANTIATE_TEST_SUITE_P(Lumexa, LumexaDeleteWait, ::testing::ValuesIn([] {
                           std::vector<Member> waiting;
                           for (auto const& m : members())
                             if (m.awaitsDelete) waiting.push_back(m);
                           return waiting;
                         }()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix::plugin::provider
