// The provider-wide stop signal. When the host asks the provider to stop
// (the user pressed Ctrl-C), what is running at that moment ends: waits,
// retries and requests in flight return ErrInterrupted(). Work that starts
// afterwards is not affected, so the host can go on with other calls.
//
// The server hands each call the token of the moment it started and opens a
// StopScope for it; the waits and the HTTP transport that run on that thread
// read CurrentStopToken(). Outside any scope the token never stops.
//
//   StopSignal signal;                       // one per provider server
//   StopScope scope(signal.Token());         // at the start of each call
//   if (CurrentStopToken().WaitFor(10s)) return ErrInterrupted();
//   signal.Stop();                           // from the host's stop call
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/result.h"

namespace tarvenix {

// The error of work the stop signal ended.
inline Error ErrInterrupted() {
  return Error("the operation was interrupted: Terraform asked the provider to stop", ErrorKind::kInterrupted);
}

namespace stop_detail {
struct State {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t stops = 0;  // how many times Stop() was called
};
}  // namespace stop_detail

// What one piece of work holds: stopped once the signal it came from is
// stopped after the token was taken. Cheap to copy; copies share the signal.
class StopToken {
 public:
  // A token that never stops.
  StopToken() = default;

  bool Stopped() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mu);
    return state_->stops != stopsAtStart_;
  }

  // Waits for `d` or until the token stops, whichever comes first; true when
  // it stopped.
  template <class Rep, class Period>
  bool WaitFor(std::chrono::duration<Rep, Period> d) const {
    if (!state_) {
      if (d > d.zero()) {
        // Nothing can stop this token: a plain wait on a private condition.
        std::mutex mu;
        std::condition_variable cv;
        std::unique_lock lock(mu);
        cv.wait_for(lock, d, [] { return false; });
      }
      return false;
    }
    std::unique_lock lock(state_->mu);
    return state_->cv.wait_for(lock, d, [&] { return state_->stops != stopsAtStart_; });
  }

 private:
  friend class StopSignal;
  StopToken(std::shared_ptr<stop_detail::State> state, uint64_t stopsAtStart)
      : state_(std::move(state)), stopsAtStart_(stopsAtStart) {}

  std::shared_ptr<stop_detail::State> state_;
  uint64_t stopsAtStart_ = 0;
};

// The source of tokens. Thread-safe.
class StopSignal {
 public:
  StopSignal() : state_(std::make_shared<stop_detail::State>()) {}

  // A token for work starting now: the next Stop() stops it.
  StopToken Token() const {
    std::lock_guard lock(state_->mu);
    return StopToken(state_, state_->stops);
  }

  // Stops every token handed out so far and wakes their waits.
  void Stop() {
    {
      std::lock_guard lock(state_->mu);
      ++state_->stops;
    }
    state_->cv.notify_all();
  }

 private:
  std::shared_ptr<stop_detail::State> state_;
};

namespace stop_detail {
inline thread_local StopToken const* current = nullptr;
}  // namespace stop_detail

// The token of the call running on this thread; one that never stops outside
// any StopScope.
inline StopToken const& CurrentStopToken() {
  static StopToken const never;
  return stop_detail::current ? *stop_detail::current : never;
}

// Makes `token` this thread's current token until the scope ends, then
// restores the previous one.
class StopScope {
 public:
  explicit StopScope(StopToken token) : token_(std::move(token)), previous_(stop_detail::current) {
    stop_detail::current = &token_;
  }
  ~StopScope() { stop_detail::current = previous_; }
  StopScope(StopScope const&) = delete;
  StopScope& operator=(StopScope const&) = delete;

 private:
  StopToken token_;
  StopToken const* previous_;
};

}  // namespace tarvenix
