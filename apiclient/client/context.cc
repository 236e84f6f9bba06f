/*
 * Keeps contexts as a chain of states linked from child to parent, so a child sees its ancestors
 * end but cannot end them. Deadline and Err walk that chain to the root; the background context
 * has no state, so their walk is empty.
 */
#include "apiclient/client/context.h"

namespace tarvenix::apiclient::client {

std::pair<Context, std::function<void()>> Context::WithCancel(Context const& parent) {
  auto state = std::make_shared<State>();
  state->parent = parent.state_;
  // Weak, so that holding the cancel function does not keep the state alive; a call after the last
  // copy is gone does nothing.
  std::weak_ptr<State> weak = state;
  return {Context(state), [weak] {
            if (auto s = weak.lock()) s->cancelled.store(true, std::memory_order_release);
          }};
}

Context Context::WithDeadline(Context const& parent, Clock::time_point deadline) {
  auto state = std::make_shared<State>();
  state->parent = parent.state_;
  state->deadline = deadline;
  return Context(state);
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  std::optional<Clock::time_point> earliest;
  for (State const* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->deadline && (!earliest || *s->deadline < *earliest)) earliest = s->deadline;
  }
  return earliest;
}

std::optional<Error> Context::Err(Clock::time_point now) const {
  // Nearest state first, and cancellation before deadline within each; a deadline equal to now
  // counts as passed.
  for (State const* s = state_.get(); s != nullptr; s = s->parent.get()) {
    if (s->cancelled.load(std::memory_order_acquire)) return ErrContextCanceled();
    if (s->deadline && now >= *s->deadline) return ErrContextDeadlineExceeded();
  }
  return std::nullopt;
}

Error const& ErrContextCanceled() {
  static Error const e("context canceled", ErrorKind::kTransport);
  return e;
}

Error const& ErrContextDeadlineExceeded() {
  static Error const e("context deadline exceeded", ErrorKind::kTransport);
  return e;
}

}  // namespace tarvenix::apiclient::client
