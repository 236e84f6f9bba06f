#include "pluginsdk/retry/retry.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::retry {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// What each attempt reports: 'r' retryable error, 'f' final error, 's'
// success; the error text names the attempt.
struct Case {
  std::string name;
  Duration timeout;
  std::string script;            // one letter per attempt; the last repeats
  Duration attemptTakes;         // time each attempt spends
  std::vector<milliseconds> wantSleeps;
  std::string wantError;         // empty: success
};

class RetryTest : public ::testing::TestWithParam<Case> {};

TEST_P(RetryTest, WaitsAndAnswersAsTheHost) {
  Case const& c = GetParam();
  FakeClock clock;
  TimePoint const start = clock.Now();
  std::vector<Duration> startedAt;
  int attempt = 0;
  Status got = Retry(
      c.timeout,
      [&]() -> StepResult {
        startedAt.push_back(clock.Now() - start);
        clock.Advance(c.attemptTakes);
        char what = c.script[std::min<size_t>(attempt, c.script.size() - 1)];
        ++attempt;
        Error err(fmt::format("attempt {} failed", attempt));
        if (what == 's') return std::nullopt;
        if (what == 'f') return NonRetryableError(err);
        return RetryableError(err);
      },
      clock);

  std::vector<milliseconds> sleeps;
  for (auto d : clock.Sleeps()) sleeps.push_back(std::chrono::duration_cast<milliseconds>(d));
  EXPECT_EQ(sleeps, c.wantSleeps);
  ASSERT_FALSE(startedAt.empty());
  EXPECT_EQ(startedAt[0], Duration::zero());  // the first attempt runs at once
  // A retry that ran out of time made its last attempt at the deadline.
  if (c.script == "r" && c.attemptTakes == Duration::zero() && c.timeout > Duration::zero()) {
    EXPECT_EQ(startedAt.back(), c.timeout);
  }
  if (c.wantError.empty()) {
    EXPECT_TRUE(got.has_value()) << got.error().message();
  } else {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), c.wantError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Retry, RetryTest,
    ::testing::Values(
        Case{"SucceedsAtOnce", 60s, "s", 0s, {}, ""},
        Case{"SucceedsAfterRetries", 60s, "rrs", 0s, {500ms, 1000ms}, ""},
        // Waits double from 0.5 s to at most 10 s; attempts start at 0, 0.5,
        // 1.5, 3.5, 7.5, 15.5, 25.5, 35.5, 45.5 and 55.5 s; the wait before
        // the next is cut to 4.5 s so that the last attempt runs at the
        // deadline, and its error is the answer.
        Case{"DeadlineReturnsTheLastError",
             60s,
             "r",
             0s,
             {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 10000ms, 10000ms, 10000ms, 10000ms, 4500ms},
             "attempt 11 failed"},
        // Attempts at 0, 0.5, 1.5, 3.5, 7.5 and 15.5 s, then the last at 20 s
        // (not 4.5 s before it).
        Case{"LastAttemptRunsAtTheDeadline",
             20s,
             "r",
             0s,
             {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 4500ms},
             "attempt 7 failed"},
        Case{"FinalErrorStopsAtOnce", 60s, "rrf", 0s, {500ms, 1000ms}, "attempt 3 failed"},
        Case{"ZeroTimeoutRunsOneAttempt", 0s, "r", 0s, {}, "attempt 1 failed"},
        // Attempts at 0, 4.5 and 9.5 s, each taking 4 s (the wait before the
        // third cut to what is left).
        Case{"SlowAttemptsUseUpTheTime", 10s, "r", 4s, {500ms, 1000ms}, "attempt 3 failed"},
        Case{"NoAttemptStartsAfterTheDeadline", 2s, "rs", 3s, {}, "attempt 1 failed"},
        Case{"SuccessPastTheDeadlineCounts", 1s, "s", 5s, {}, ""}),
    [](auto const& info) { return info.param.name; });

TEST(Sleep, GoesThroughTheCurrentClock) {
  FakeClock clock;
  {
    ScopedClockForTesting scoped(clock);
    EXPECT_EQ(&CurrentClock(), &clock);
    EXPECT_TRUE(Sleep(10s));
    Status s = Retry(1s, [] { return StepResult(RetryableError(Error("busy"))); });
    EXPECT_FALSE(s.has_value());
    EXPECT_TRUE(Sleep(0s));
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  std::vector<Duration> want = {10s, 500ms, 500ms, 0s};
  EXPECT_EQ(clock.Sleeps(), want);
  EXPECT_EQ(clock.Now(), TimePoint{} + 10s + 1s);
}

// ---- the host's stop -----------------------------------------------------------

bool interrupted(Status const& s) { return !s && s.error().kind() == ErrorKind::kInterrupted; }

// Where the stop comes: while the retry sleeps, or while an attempt runs
// (a request the stop aborted fails with the interrupted error).
struct StopCase {
  std::string name;
  std::function<void(StopSignal&, FakeClock&)> arrange;
  std::function<StepResult(StopSignal&, int attempt)> step;
  int wantAttempts;
  std::vector<milliseconds> wantSleeps;
};

class RetryStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(RetryStopTest, EndsWithTheInterruptedError) {
  StopCase const& c = GetParam();
  StopSignal signal;
  FakeClock clock;
  int attempts = 0;
  Status got;
  {
    StopScope scope(signal.Token());
    if (c.arrange) c.arrange(signal, clock);
    got = Retry(5min, [&] { return c.step(signal, ++attempts); }, clock);
  }
  EXPECT_TRUE(interrupted(got)) << (got ? "success" : got.error().message());
  EXPECT_EQ(attempts, c.wantAttempts);
  std::vector<milliseconds> sleeps;
  for (auto d : clock.Sleeps()) sleeps.push_back(std::chrono::duration_cast<milliseconds>(d));
  EXPECT_EQ(sleeps, c.wantSleeps);
}

StepResult busy(StopSignal&, int) { return RetryableError(Error("busy")); }

INSTANTIATE_TEST_SUITE_P(
    Retry, RetryStopTest,
    ::testing::Values(
        StopCase{"DuringAWait",
                 [](StopSignal& s, FakeClock& clock) {
                   clock.OnSleep([&s](size_t index) {
                     if (index == 1) s.Stop();
                   });
                 },
                 busy, 2, {500ms, 1000ms}},
        StopCase{"DuringAnAttempt", nullptr,
                 [](StopSignal& s, int attempt) -> StepResult {
                   if (attempt == 2) s.Stop();
                   return RetryableError(Error("busy"));
                 },
                 2, {500ms}},
        StopCase{"AttemptAbortedByTheStop", nullptr,
                 [](StopSignal& s, int attempt) -> StepResult {
                   if (attempt < 3) return RetryableError(Error("busy"));
                   s.Stop();
                   return RetryableError(ErrInterrupted().Wrap("GET \"/aws/ec2/group/sig-1\": {}"));
                 },
                 3, {500ms, 1000ms}},
        StopCase{"BeforeTheFirstAttempt", [](StopSignal& s, FakeClock&) { s.Stop(); }, busy, 0, {}}),
    [](auto const& info) { return info.param.name; });

TEST(RetryStop, OnlyEndsTheCallsRunningAtTheStop) {
  StopSignal signal;
  FakeClock clock;
  ScopedClockForTesting scoped(clock);
  clock.OnSleep([&](size_t index) {
    if (index == 0) signal.Stop();
  });
  {
    StopScope running(signal.Token());
    EXPECT_TRUE(interrupted(Sleep(10s)));
    EXPECT_TRUE(interrupted(Sleep(1s)));  // still the stopped call
  }
  // A call that starts after the stop waits and retries as usual.
  StopScope next(signal.Token());
  EXPECT_TRUE(Sleep(10s));
  int attempts = 0;
  EXPECT_TRUE(Retry(1min, [&]() -> StepResult {
    if (++attempts < 3) return RetryableError(Error("busy"));
    return std::nullopt;
  }));
  EXPECT_EQ(attempts, 3);
  // Without a scope nothing stops a wait.
  StopToken never;
  EXPECT_FALSE(never.Stopped());
}

TEST(RetryStop, WakesASleepOnTheSystemClock) {
  StopSignal signal;
  StopScope scope(signal.Token());
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    signal.Stop();
  });
  // Without the stop this would sleep for an hour.
  Status slept = Sleep(1h);
  stopper.join();
  EXPECT_TRUE(interrupted(slept));
  EXPECT_EQ(slept.error().message(), ErrInterrupted().message());
}

}  // namespace
}  // namespace tarvenix::pluginsdk::retry
