// The host's retry facility: run a step until it succeeds, fails for good or
// a deadline passes; plus the clock and sleeper behind every wait, which tests
// replace so that nothing really sleeps. Every wait also ends when the host
// asks the provider to stop (common/stop.h): the call's current stop token
// ends it with ErrInterrupted().
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "common/result.h"
#include "common/stop.h"

namespace tarvenix::pluginsdk::retry {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// Where waits get the time and spend it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual void Sleep(Duration d) const = 0;
  // Sleeps for `d` unless `stop` stops first; true when it stopped (before or
  // during the sleep). This one sleeps whole and looks at the token before
  // and after; the system clock wakes as soon as the token stops.
  virtual bool SleepUnlessStopped(Duration d, StopToken const& stop) const;
};

// steady_clock and std::this_thread::sleep_for.
Clock const& SystemClock();

// The clock that Retry (without a clock argument) and Sleep use: the system
// clock unless a test has set another. Setting it is meant for a test's set-up
// and tear-down, while no other thread is waiting; reading it is safe from any
// thread. The clock must outlive its use. Pass nullptr to restore the system
// clock.
Clock const& CurrentClock();
void SetClockForTesting(Clock const* clock);

// Sets the current clock for one scope and restores the previous one.
class ScopedClockForTesting {
 public:
  explicit ScopedClockForTesting(Clock const& clock);
  ~ScopedClockForTesting();
  ScopedClockForTesting(ScopedClockForTesting const&) = delete;
  ScopedClockForTesting& operator=(ScopedClockForTesting const&) = delete;

 private:
  Clock const* previous_;
};

// A fixed wait ("waits 10 s when an IAM instance profile is configured"),
// through the current clock; ErrInterrupted() when the call's stop token
// stops before or during it.
Status Sleep(Duration d);

// A clock for tests: time moves only when someone sleeps on it, by exactly the
// time slept. It records each sleep. Safe to share between threads.
class FakeClock : public Clock {
 public:
  explicit FakeClock(TimePoint start = TimePoint{});
  TimePoint Now() const override;
  void Sleep(Duration d) const override;
  void Advance(Duration d);                // time passing without a sleep (a slow call)
  std::vector<Duration> Sleeps() const;    // every sleep so far, in order
  // Runs after each sleep, with the sleep's index from 0 (something that
  // happens while the wait sleeps, such as the host's stop).
  void OnSleep(std::function<void(size_t index)> hook);

 private:
  mutable std::mutex mu_;
  mutable TimePoint now_;
  mutable std::vector<Duration> sleeps_;
  std::function<void(size_t)> onSleep_;
};

// What one attempt of a retried step reports when it did not succeed.
class RetryError {
 public:
  RetryError(Error err, bool retryable) : err_(std::move(err)), retryable_(retryable) {}
  Error const& Err() const { return err_; }
  bool Retryable() const { return retryable_; }

 private:
  Error err_;
  bool retryable_;
};

// An attempt's outcome: std::nullopt for success, else a RetryError. A
// lambda step that returns both needs the explicit return type:
//   [&]() -> retry::StepResult { ... return retry::RetryableError(err); ... return std::nullopt; }
using StepResult = std::optional<RetryError>;
using Step = std::function<StepResult()>;

// Try again after this error (while time remains).
RetryError RetryableError(Error err);
// Stop with this error.
RetryError NonRetryableError(Error err);

// Runs `step` until it succeeds, returns a non-retryable error, or `timeout`
// has passed. The first attempt runs at once; the waits between attempts are
// 0.5 s, doubling up to 10 s, and the wait before the last attempt is cut
// short so that the last attempt runs at the deadline. The result is success,
// the non-retryable error, or at the deadline the last attempt's error (not a
// generic time-out text). An attempt in progress when the deadline passes is
// not interrupted: if it succeeds, so does the retry.
//
// The call's stop token ends the retry between attempts and during its
// waits with ErrInterrupted(); an attempt that fails with an interrupted
// error (a request the stop aborted, an inner wait) ends it too.
Status Retry(Duration timeout, Step const& step);
Status Retry(Duration timeout, Step const& step, Clock const& clock);

}  // namespace tarvenix::pluginsdk::retry
