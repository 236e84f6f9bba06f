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
};

std::atomic<Clock const*> currentClock{nullptr};

}  // namespace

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

ScopedClockForTesting::~ScopedClockForTesting() { currentClock.store(previous_, std::memory_order_release); }

void Sleep(Duration d) { CurrentClock().Sleep(d); }

FakeClock::FakeClock(TimePoint start) : now_(start) {}

TimePoint FakeClock::Now() const {
  std::lock_guard lock(mu_);
  return now_;
}

void FakeClock::Sleep(Duration d) const {
  std::lock_guard lock(mu_);
  sleeps_.push_back(d);
  if (d > Duration::zero()) now_ += d;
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
  TimePoint const deadline = clock.Now() + timeout;
  Duration wait = kMinWait;
  while (true) {
    StepResult result = step();
    if (!result) return {};
    if (!result->Retryable()) return result->Err();
    // The next attempt would start at or after the deadline: the deadline
    // has passed for this step, and its last error is the answer.
    if (clock.Now() + wait >= deadline) return result->Err();
    clock.Sleep(wait);
    wait = std::min(wait * 2, kMaxWait);
  }
}

}  // namespace tarvenix::pluginsdk::retry
