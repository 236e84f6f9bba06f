// The handlers of `tarvenix_quarn_ecs` through its resource definition,
// against the fake API; waits go through a fake clock.
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fake_service_client.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::provider {
namespace {

namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::string clusterConfig(std::string const& profile) {
  return R"({"name": "n", "region": "r", "cluster_name": "c", "subnet_ids": ["s-1"], "security_group_ids": ["sg-1"],
             "iam_instance_profile": ")" +
         profile + R"("})";
}

class QuarnECSHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.ok());
    fake_.Store().Mount("/quarn/aws/ecs/cluster", "cluster", "ecs-", {.notFoundCode = "CANT_GET_QUARN_CLUSTER"});
  }

  testing::FakeServiceClient fake_;
  schema::Resource const cluster_ = resourceTarvenixQuarnECS();
  testing::LogCapture log_;
};

// A new instance profile takes a while to reach every region: the create
// waits for it first, and only when one is configured.
TEST_F(QuarnECSHandlers, CreateWaitsTenSecondsForAnInstanceProfile) {
  for (std::string profile : {"ecs-node", ""}) {
    SCOPED_TRACE(profile);
    retry::FakeClock clock;
    retry::ScopedClockForTesting useClock(clock);
    auto d = schema::TestResourceDataFromJSON(cluster_, clusterConfig(profile));
    ASSERT_TRUE(d) << d.error().message();
    auto st = cluster_.createFunc(*d, fake_.Client());
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_THAT(d->Id(), StartsWith("ecs-"));
    if (profile.empty()) {
      EXPECT_THAT(clock.Sleeps(), IsEmpty());
    } else {
      EXPECT_THAT(clock.Sleeps(), ElementsAre(std::chrono::seconds(10)));
    }
  }
}

}  // namespace
}  // namespace tarvenix::plugin::provider
