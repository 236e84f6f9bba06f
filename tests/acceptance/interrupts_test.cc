// Ctrl-C in every wait a resource type has, through the real CLI: the fake
// holds the wait open, terraform gets one SIGINT, and it ends within seconds
// with the provider's "the operation was interrupted"; the wait sends nothing
// more; what the service made is in the state (a create's id, tainted; the
// resource an update or a destroy was working on, with its id), and a later
// destroy leaves nothing on the service. Each row starts from the type's row
// of the shared fault table (what it serves and the configuration that
// creates it) and changes only what puts the wait in its way.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/testing/fake_api/aws_groups.h"

namespace tarvenix::acceptance {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The requests of the wait the fake holds open, with the time of each. Once
// released, the fake answers them as the service normally does.
class Polls {
 public:
  void Seen() {
    std::lock_guard lock(mu_);
    times_.push_back(Clock::now());
  }
  size_t Count() const {
    std::lock_guard lock(mu_);
    return times_.size();
  }
  // How many came after `t`.
  size_t After(Clock::time_point t) const {
    std::lock_guard lock(mu_);
    return static_cast<size_t>(std::count_if(times_.begin(), times_.end(), [&](auto p) { return p > t; }));
  }
  void Release() {
    std::lock_guard lock(mu_);
    held_ = false;
  }
  bool Held() const {
    std::lock_guard lock(mu_);
    return held_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Clock::time_point> times_;
  bool held_ = true;
};

// How the fake holds a wait open: routes that answer the wait's requests
// (each one seen by `polls`) so that it goes on waiting.
using Hold = std::function<void(fake_api::FakeTarvenix&, FaultCase const&, std::shared_ptr<Polls> const&)>;

enum class Interrupted { kCreate, kUpdate, kDestroy };

// What the state holds after the interrupt.
enum class Left {
  kNothing,  // the wait came before the create was made: nothing here or on the service
  kTainted,  // the create was made: its id, tainted
  kKept,     // the resource the update or destroy worked on, with its id
};

struct InterruptCase {
  std::string name;
  std::string type;  // the fault table's row it starts from
  Interrupted during = Interrupted::kCreate;
  Edit create;  // the configuration that creates the resource
  Edit update;  // kUpdate: the configuration whose apply waits
  Hold hold;
  // A wait that sends nothing (a pause) is interrupted once the TRACE log
  // holds this text of the provider's; any other, once the fake has seen a
  // poll.
  std::string logSign;
  Left left = Left::kNothing;
  // kUpdate: an attribute the update changes, with the value the state holds
  // after the interrupt, and whether the update counts as applied. A roll
  // the service accepted is applied whatever ends its wait: the new value,
  // and the next plan is empty. A wait before that (a capacity wait, the
  // pause of a refused roll) commits nothing: the old value, and the next
  // plan shows the change again. Empty: not checked.
  std::pair<std::string, std::string> holds;
  bool applied = false;
};

void PrintTo(InterruptCase const& c, std::ostream* os) { *os << c.name; }

std::string readLog(std::filesystem::path const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fake_api::Collection& ownCollection(fake_api::FakeTarvenix& fake, FaultCase const& row) {
  auto* collection = fake.Store().Find(row.createPath);
  if (collection == nullptr) throw std::runtime_error("no collection at " + row.createPath);
  return *collection;
}

// ---- the holds ------------------------------------------------------------------

// GETs of `subPath` under the resource's path answered with `reply`.
Hold polled(std::string subPath, std::function<Reply(fake_api::Call const&)> reply) {
  return [subPath = std::move(subPath), reply = std::move(reply)](fake_api::FakeTarvenix& fake, FaultCase const& row,
                                                                  std::shared_ptr<Polls> const& polls) {
    fake.Api().Route("GET", row.itemPath + subPath, [polls, reply](fake_api::Call const& call) {
      polls->Seen();
      return reply(call);
    });
  };
}

// The create refused as the service refuses an instance profile it does not
// know yet: the create is tried again.
void createRefused(fake_api::FakeTarvenix& fake, FaultCase const& row, std::shared_ptr<Polls> const& polls) {
  fake.Api().Route("POST", row.createPath, [polls](fake_api::Call const&) {
    polls->Seen();
    return Reply::ApiErrors(400, {{"InvalidParameterValue", "Invalid IAM Instance Profile name", ""}});
  });
}

// Creates and reads as the service makes them, each seen: after a pause
// (which sends nothing) none may come.
Hold seen(std::string method, bool item) {
  return [method = std::move(method), item](fake_api::FakeTarvenix& fake, FaultCase const& row,
                                            std::shared_ptr<Polls> const& polls) {
    auto* collection = &ownCollection(fake, row);
    fake.Api().Route(method, item ? row.itemPath : row.createPath,
                     [polls, collection, item](fake_api::Call const& call) {
                       polls->Seen();
                       return item ? collection->HandleRead(call, call.Param("id")) : collection->HandleCreate(call);
                     });
  };
}

// The roll the update starts is refused while the capacity would fall below
// the minimum: the provider pauses, then asks again.
void rollRefused(fake_api::FakeTarvenix& fake, FaultCase const& row, std::shared_ptr<Polls> const& polls) {
  fake.Api().Route("PUT", row.itemPath + "/roll", [polls](fake_api::Call const&) {
    polls->Seen();
    return Reply::ApiErrors(400, {{"CANT_ROLL_CAPACITY_BELOW_MINIMUM", "the roll would go below the minimum", ""}});
  });
}

// A roll that starts (`method` to `roll` under the resource) and stays at
// 10 %.
Hold rollInProgress(std::string method, std::string roll) {
  return [method = std::move(method), roll = std::move(roll)](fake_api::FakeTarvenix& fake, FaultCase const& row,
                                                              std::shared_ptr<Polls> const& polls) {
    fake.Api().Route(method, row.itemPath + roll,
                     [](fake_api::Call const&) { return fake_api::RollReply({{"r-1", "IN_PROGRESS", 0}}); });
    polled(roll + "/{rollId}", [](fake_api::Call const& call) {
      return fake_api::RollReply({{call.Param("rollId"), "IN_PROGRESS", 10}});
    })(fake, row, polls);
  };
}

// A delete the service takes its time over: while held, the DELETE is
// accepted and the object still reads back.
void deleteInProgress(fake_api::FakeTarvenix& fake, FaultCase const& row, std::shared_ptr<Polls> const& polls) {
  auto* collection = &ownCollection(fake, row);
  auto deleting = std::make_shared<bool>(false);
  fake.Api().Route("DELETE", row.itemPath, [polls, collection, deleting](fake_api::Call const& call) {
    if (!polls->Held()) return collection->HandleDelete(call, call.Param("id"));
    *deleting = true;
    return Reply::Ok();
  });
  fake.Api().Route("GET", row.itemPath, [polls, collection, deleting](fake_api::Call const& call) {
    if (polls->Held() && *deleting) polls->Seen();
    return collection->HandleRead(call, call.Param("id"));
  });
}

// The same, but the read of the object under deletion is held open for
// seconds (a slow service): Ctrl-C aborts it in flight, and the aborted read
// is no proof that the object is gone.
void deleteWaitReadHeld(fake_api::FakeTarvenix& fake, FaultCase const& row, std::shared_ptr<Polls> const& polls) {
  auto* collection = &ownCollection(fake, row);
  auto deleting = std::make_shared<std::atomic<bool>>(false);
  fake.Api().Route("DELETE", row.itemPath, [polls, collection, deleting](fake_api::Call const& call) {
    if (!polls->Held()) return collection->HandleDelete(call, call.Param("id"));
    *deleting = true;
    return Reply::Ok();
  });
  fake.Api().Route("GET", row.itemPath, [polls, collection, deleting](fake_api::Call const& call) {
    if (polls->Held() && *deleting) {
      polls->Seen();
      for (auto until = Clock::now() + 8s; polls->Held() && Clock::now() < until;) std::this_thread::sleep_for(50ms);
    }
    return collection->HandleRead(call, call.Param("id"));
  });
}

constexpr char kCapacityWait[] = "  wait_for_capacity         = 1\n  wait_for_capacity_timeout = 300\n";
constexpr char kInstanceProfile[] = "  iam_instance_profile = \"nodes\"\n";
constexpr char kPauseSign[] = " create configuration";
// An update waits or rolls only when it changes the group.
std::pair<std::string, std::string> const kAwsDescription = {"\"web tier\"", "\"web tier, rolled\""};

std::string awsRollPolicy() {
  return R"(
  update_policy {
    should_resume_stateful = false
    should_roll            = true

    roll_config {
      batch_size_percentage    = 50
      wait_for_roll_percentage = 100
      wait_for_roll_timeout    = 300
    }
  }
)";
}

std::vector<InterruptCase> interruptCases() {
  Hold const unhealthy =
      polled("/instanceHealthiness", [](fake_api::Call const&) { return fake_api::InstanceHealthReply({"UNHEALTHY"}); });
  return {
      {.name = "VandrellAwsCapacityWaitOfACreate",
       .type = "VandrellAws",
       .create = {.add = kCapacityWait},
       .hold = unhealthy,
       .left = Left::kTainted},
      {.name = "VandrellAwsCapacityWaitOfAnUpdate",
       .type = "VandrellAws",
       .during = Interrupted::kUpdate,
       .update = {.replace = {kAwsDescription}, .add = kCapacityWait},
       .hold = unhealthy,
       .left = Left::kKept,
       .holds = {"description", "web tier"}},
      {.name = "VandrellAwsRollWaitOfAnUpdate",
       .type = "VandrellAws",
       .during = Interrupted::kUpdate,
       .update = {.replace = {kAwsDescription}, .add = awsRollPolicy()},
       .hold = rollInProgress("PUT", "/roll"),
       .left = Left::kKept,
       .holds = {"description", "web tier, rolled"},
       .applied = true},
      {.name = "VandrellAwsClusterRollWaitOfAnUpdate",
       .type = "VandrellAws",
       .during = Interrupted::kUpdate,
       .update = {.replace = {kAwsDescription},
                  .add = awsRollPolicy() + "\n  integration_ecs {\n    cluster_name = \"ecs-1\"\n  }\n"},
       .hold = rollInProgress("POST", "/clusterRoll"),
       .left = Left::kKept,
       .holds = {"description", "web tier, rolled"},
       .applied = true},
      {.name = "VandrellAwsPauseOfARollRefusedBelowTheMinimum",
       .type = "VandrellAws",
       .during = Interrupted::kUpdate,
       .update = {.replace = {kAwsDescription}, .add = awsRollPolicy()},
       .hold = rollRefused,
       .left = Left::kKept,
       .holds = {"description", "web tier"}},
      {.name = "VandrellAwsInstanceProfilePause",
       .type = "VandrellAws",
       .create = {.add = kInstanceProfile},
       .hold = seen("POST", false),
       .logSign = kPauseSign},
      {.name = "VandrellAwsCreateRetriedWhileTheProfileIsRefused", .type = "VandrellAws", .hold = createRefused},
      {.name = "VandrellAwsBeanstalkCreateRetriedWhileTheProfileIsRefused",
       .type = "VandrellAwsBeanstalk",
       .hold = createRefused},
      {.name = "VandrellAwsBeanstalkMaintenanceWait",
       .type = "VandrellAwsBeanstalk",
       .during = Interrupted::kUpdate,
       .update = {.replace = {{"\"STATUS\"", "\"START\""}}},
       .hold = polled("/beanstalk/maintenance/status",
                      [](fake_api::Call const&) {
                        return Reply::Ok(json::array({{{"status", "UPDATING"}}}), "tarvenix:beanstalkMaintenance");
                      }),
       .left = Left::kKept},
      {.name = "VandrellAzurePauseOfARollRefusedBelowTheMinimum",
       .type = "VandrellAzure",
       .during = Interrupted::kUpdate,
       .update = {.replace = {{"desired_capacity    = 1", "desired_capacity    = 2"}}, .add = R"(
  update_policy {
    should_roll = true

    roll_config {
      batch_size_percentage = 50
    }
  }
)"},
       .hold = rollRefused,
       .left = Left::kKept,
       .holds = {"desired_capacity", "1"}},
      {.name = "QuarnAwsInstanceProfilePause",
       .type = "QuarnAws",
       .create = {.add = kInstanceProfile},
       .hold = seen("POST", false),
       .logSign = kPauseSign},
      {.name = "QuarnAwsCreateRetriedWhileTheProfileIsRefused", .type = "QuarnAws", .hold = createRefused},
      {.name = "QuarnAwsLaunchSpecCreateRetriedWhileTheProfileIsRefused",
       .type = "QuarnAwsLaunchSpec",
       .hold = createRefused},
      {.name = "QuarnEcsInstanceProfilePause",
       .type = "QuarnEcs",
       .create = {.add = kInstanceProfile},
       .hold = seen("POST", false),
       .logSign = kPauseSign},
      {.name = "ManagedInstanceAwsInstanceProfilePause",
       .type = "ManagedInstanceAws",
       .create = {.add = kInstanceProfile},
       .hold = seen("POST", false),
       .logSign = kPauseSign},
      {.name = "ManagedInstanceAwsCreateRetriedWhileTheProfileIsRefused",
       .type = "ManagedInstanceAws",
       .hold = createRefused},
      {.name = "DornettaAwsCreateRetriedWhileTheProfileIsRefused", .type = "DornettaAws", .hold = createRefused},
      {.name = "DornettaAwsReadPauseAfterTheCreate",
       .type = "DornettaAws",
       .hold = seen("GET", true),
       .logSign = "Dornetta created successfully",
       .left = Left::kTainted},
      {.name = "HealthCheckCreateRetriedWhileTheProfileIsRefused", .type = "HealthCheck", .hold = createRefused},
      {.name = "LumexaTargetDeleteWait",
       .type = "LumexaTarget",
       .during = Interrupted::kDestroy,
       .hold = deleteInProgress,
       .left = Left::kKept},
      {.name = "LumexaTargetDeleteWaitWithItsReadHeld",
       .type = "LumexaTarget",
       .during = Interrupted::kDestroy,
       .hold = deleteWaitReadHeld,
       .left = Left::kKept},
      {.name = "LumexaTargetSetDeleteWait",
       .type = "LumexaTargetSet",
       .during = Interrupted::kDestroy,
       .hold = deleteInProgress,
       .left = Left::kKept},
  };
}

class Interrupts : public FaultRowTest<InterruptCase> {
 protected:

  // Runs the command and presses Ctrl-C once the wait is under way. The
  // command ends within 10 s of it, with the interrupt's error, and the wait
  // sends nothing a second after it.
  void interrupted(std::vector<std::string> args) {
    auto const& c = GetParam();
    Clock::time_point pressed;
    auto outcome = terraform(std::move(args), 90s, [&] {
      bool const underWay =
          c.logSign.empty() ? polls_->Count() > 0 : readLog(logPath()).find(c.logSign) != std::string::npos;
      if (underWay) pressed = Clock::now();
      return underWay;
    });
    EXPECT_TRUE(outcome.result.interrupted) << "the wait never began\n" << outcome.Text();
    EXPECT_LT(outcome.result.afterInterrupt, 10s) << outcome.Text();
    EXPECT_EQ(outcome.ExitCode(), 1) << outcome.Text();
    EXPECT_THAT(outcome.Flat(), HasSubstr("the operation was interrupted")) << outcome.Text();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(polls_->After(pressed + 1s), 0u) << "the wait went on after the interrupt";
  }

  std::shared_ptr<Polls> polls_ = std::make_shared<Polls>();
};

TEST_P(Interrupts, CtrlCEndsTheWaitAndKeepsWhatWasMade) {
  auto const& c = GetParam();
  auto& own = ownCollection(fake(), *row_);
  write(WithEdit(row_->create, row_->address, c.create));
  ASSERT_TRUE(init());
  std::optional<std::string> id;
  if (c.during == Interrupted::kCreate) {
    c.hold(fake(), *row_, polls_);
    interrupted({"apply"});
  } else {
    ASSERT_TRUE(expectExit({"apply"}, 0));
    id = stateAttribute(row_->address, "id");
    ASSERT_TRUE(id) << stateShow(row_->address);
    c.hold(fake(), *row_, polls_);
    if (c.during == Interrupted::kUpdate) {
      write(WithEdit(row_->create, row_->address, c.update));
      interrupted({"apply"});
    } else {
      interrupted({"destroy"});
    }
  }

  switch (c.left) {
    case Left::kNothing:
      EXPECT_THAT(stateList(), IsEmpty());
      EXPECT_THAT(own.All(), IsEmpty()) << "the service holds what the state does not";
      break;
    case Left::kTainted:
      id = stateAttribute(row_->address, "id");
      ASSERT_TRUE(id && !id->empty()) << stateShow(row_->address);
      EXPECT_THAT(stateShow(row_->address), HasSubstr("tainted"));
      EXPECT_TRUE(own.Get(*id).has_value());
      break;
    case Left::kKept:
      EXPECT_EQ(stateAttribute(row_->address, "id"), id);
      if (c.during == Interrupted::kUpdate) {
        EXPECT_TRUE(own.Get(*id).has_value());
      }
      break;
  }
  if (auto const& [attribute, held] = c.holds; !attribute.empty()) {
    EXPECT_EQ(stateAttribute(row_->address, attribute), held) << stateShow(row_->address);
    EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, c.applied ? 0 : 2));
  }

  polls_->Release();
  EXPECT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  EXPECT_THAT(own.All(), IsEmpty()) << "the destroy left something on the service";
}

INSTANTIATE_TEST_SUITE_P(EveryWait, Interrupts, ::testing::ValuesIn(interruptCases()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix::acceptance
