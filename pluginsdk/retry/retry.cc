/*
 * Runs a step again and again until a deadline, taking both the time and the waits from a
 * replaceable clock. An atomic pointer holds the replacement, and null there selects the steady
 * system clock. Retry and the fixed Sleep hand the current stop token to the clock's wait, so a
 * stop comes back as an interrupted error rather than as the step's own. The fake clock drives the
 * same loop without real delay by moving its own time forward.
 */
#include "pluginsdk/retry/retry.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tarvenix::pluginsdk::retry {

namespace {

using namespace std::chrono_literals;

constexpr Duration kMinWait = 500ms;
constexpr Duration kMaxWait = 10s;

class SteadyClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void Sleep(Duration d) const override {
    if (d > Duration::zero()) std::this_thread::sleep_for(d);
  }
  bool SleepUnlessStopped(Duration d, StopToken const& stop) const override {
    if (stop.Stopped()) return true;
    return stop.WaitFor(d);
  }
};

std::atomic<Clock const*> currentClock{nullptr};

}  // namespace

bool Clock::SleepUnlessStopped(Duration d, StopToken const& stop) const {
  if (stop.Stopped()) return true;
  Sleep(d);
  // A second look at the token catches a stop raised while Sleep ran, for example by a FakeClock
  // hook.
  return stop.Stopped();
}

Clock const& SystemClock() {
  static SteadyClock const clock;
  return clock;
}

Clock const& CurrentClock() {
  Clock const* c = currentClock.load(std::memory_order_acquire);
  return c ? *c : SystemClock();
}

void SetClockForTesting(Clock const* clock) { currentClock.store(clock, std::memory_order_release); }

ScopedClockForTesting::ScopedClockForTesting(Clock const& clock)
    : previous_(currentClock.exchange(&clock, std::memory_order_acq_rel)) {}

// Nested scopes must end in reverse order of creation, or an earlier clock could become current
// after its own scope is gone.
ScopedClockForTesting::~ScopedClockForTesting() { currentClock.store(previous_, std::memory_order_release); }

Status Sleep(Duration d) {
  if (CurrentClock().SleepUnlessStopped(d, CurrentStopToken())) return ErrInterrupted();
  return {};
}

FakeClock::FakeClock(TimePoint start) : now_(start) {}

TimePoint FakeClock::Now() const {
  std::lock_guard lock(mu_);
  return now_;
}

void FakeClock::Sleep(Duration d) const {
  std::function<void(size_t)> hook;
  size_t index = 0;
  {
    std::lock_guard lock(mu_);
    index = sleeps_.size();
    sleeps_.push_back(d);
    if (d > Duration::zero()) now_ += d;
    hook = onSleep_;
  }
  // The hook runs after mu_ is released, so it may call Now or Advance, which lock the same mutex.
  if (hook) hook(index);
}

void FakeClock::OnSleep(std::function<void(size_t)> hook) {
  std::lock_guard lock(mu_);
  onSleep_ = std::move(hook);
}

void FakeClock::Advance(Duration d) {
  std::lock_guard lock(mu_);
  now_ += d;
}

std::vector<Duration> FakeClock::Sleeps() const {
  std::lock_guard lock(mu_);
  return sleeps_;
}

RetryError RetryableError(Error err) { return RetryError(std::move(err), true); }
RetryError NonRetryableError(Error err) { return RetryError(std::move(err), false); }

Status Retry(Duration timeout, Step const& step) { return Retry(timeout, step, CurrentClock()); }

Status Retry(Duration timeout, Step const& step, Clock const& clock) {
  StopToken const& stop = CurrentStopToken();
  TimePoint const deadline = clock.Now() + timeout;
  Duration wait = kMinWait;
  while (true) {
    if (stop.Stopped()) return ErrInterrupted();
    StepResult result = step();
    if (!result) return {};
    // Tested before Retryable, so an interrupted error ends the loop even when the step marked it
    // retryable.
    if (result->Err().kind() == ErrorKind::kInterrupted) return result->Err();
    if (!result->Retryable()) return result->Err();
    // The deadline has come: the last attempt's error is the answer.
    TimePoint const now = clock.Now();
    if (now >= deadline) return result->Err();
    // With a 2 s timeout and steps that take no time, attempts start at 0, 0.5, 1.5 and 2 s: the
    // third wait is cut from 2 s to 0.5 s.
    if (clock.SleepUnlessStopped(std::min(wait, deadline - now), stop)) return ErrInterrupted();
    wait = std::min(wait * 2, kMaxWait);
  }
}

}  // namespace tarvenix::pluginsdk::retry
