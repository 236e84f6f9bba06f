#include "pluginsdk/retry/retry.h"

#include <chrono>
#include <string>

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
        // 1.5, 3.5, 7.5, 15.5, 25.5, 35.5, 45.5 and 55.5 s; the next would
        // start after the deadline, so the tenth attempt's error is the answer.
        Case{"DeadlineReturnsTheLastError",
             60s,
             "r",
             0s,
             {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 10000ms, 10000ms, 10000ms, 10000ms},
             "attempt 10 failed"},
        Case{"FinalErrorStopsAtOnce", 60s, "rrf", 0s, {500ms, 1000ms}, "attempt 3 failed"},
        Case{"ZeroTimeoutRunsOneAttempt", 0s, "r", 0s, {}, "attempt 1 failed"},
        // Attempts at 0, 4.5 and 9.5 s, each taking 4 s.
        Case{"SlowAttemptsUseUpTheTime", 10s, "r", 4s, {500ms, 1000ms}, "attempt 3 failed"},
        Case{"NoAttemptStartsAfterTheDeadline", 2s, "rs", 3s, {}, "attempt 1 failed"},
        Case{"SuccessPastTheDeadlineCounts", 1s, "s", 5s, {}, ""}),
    [](auto const& info) { return info.param.name; });

TEST(Sleep, GoesThroughTheCurrentClock) {
  FakeClock clock;
  {
    ScopedClockForTesting scoped(clock);
    EXPECT_EQ(&CurrentClock(), &clock);
    Sleep(10s);
    Status s = Retry(1s, [] { return StepResult(RetryableError(Error("busy"))); });
    EXPECT_FALSE(s.has_value());
    Sleep(0s);
  }
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  std::vector<Duration> want = {10s, 500ms, 0s};
  EXPECT_EQ(clock.Sleeps(), want);
  EXPECT_EQ(clock.Now(), TimePoint{} + 10s + 500ms);
}

}  // namespace
}  // namespace tarvenix::pluginsdk::retry
