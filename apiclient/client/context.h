// The caller's context of one API call: cancellation and an optional deadline.
//
// A default-constructed Context is the background context, which never ends;
// the resource handlers pass it to every service operation. Copies share state,
// so cancelling through WithCancel's function ends every copy.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/result.h"

namespace tarvenix::apiclient::client {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  Context() = default;
  static Context Background() { return {}; }

  // A child that ends when `cancel` is called or the parent ends.
  static std::pair<Context, std::function<void()>> WithCancel(Context const& parent);
  // A child that also ends at `deadline` (the earlier of it and the parent's).
  static Context WithDeadline(Context const& parent, Clock::time_point deadline);

  // The earliest deadline along the chain, if any.
  std::optional<Clock::time_point> Deadline() const;
  // Absent while the context is live; "context canceled" or "context deadline
  // exceeded" once it has ended.
  std::optional<Error> Err(Clock::time_point now = Clock::now()) const;

 private:
  struct State {
    std::shared_ptr<State const> parent;
    std::atomic<bool> cancelled{false};
    std::optional<Clock::time_point> deadline;
  };
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

Error const& ErrContextCanceled();          // "context canceled"
Error const& ErrContextDeadlineExceeded();  // "context deadline exceeded"

}  // namespace tarvenix::apiclient::client
