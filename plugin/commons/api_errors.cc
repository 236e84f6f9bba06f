/*
 * Picks single entries out of an API error list and builds a create's retry rule on them. The
 * named tests differ only in the predicate they hand to FirstEntryWhere, and the retry step uses
 * the instance-profile one to choose between another attempt and giving up.
 */
#include "plugin/commons/api_errors.h"

#include "pluginsdk/retry/retry.h"

namespace tarvenix::plugin::commons {

std::optional<Error> FirstEntryWhere(Error const& err, std::function<bool(ApiErrorDetail const&)> const& matches) {
  if (err.kind() != ErrorKind::kApi) return std::nullopt;
  auto const& details = err.details();
  for (size_t i = 0; i < details.size(); ++i)
    if (matches(details[i])) return err.Entry(i);
  return std::nullopt;
}

std::optional<Error> InvalidInstanceProfileError(Error const& err) {
  return FirstEntryWhere(err, [](ApiErrorDetail const& d) {
    // The code must match exactly, the message only contain the phrase, and both in the same
    // entry.
    return d.code == kInvalidParameterValue && d.message.find(kInvalidInstanceProfile) != std::string::npos;
  });
}

std::optional<Error> RollBelowMinimumError(Error const& err) {
  return FirstEntryWhere(
      err, [](ApiErrorDetail const& d) { return d.code.find(kCantRollCapacityBelowMinimum) != std::string::npos; });
}

Status RetryWhileInstanceProfileRefused(std::chrono::seconds timeout, std::function<Status()> const& create) {
  namespace retry = pluginsdk::retry;
  return retry::Retry(timeout, [&]() -> retry::StepResult {
    auto st = create();
    if (st) return std::nullopt;
    // One refusing entry is enough: with another error at index 0 and the refusal at index 1, the
    // create is retried, carrying entry 1 alone.
    if (auto refused = InvalidInstanceProfileError(st.error())) return retry::RetryableError(std::move(*refused));
    return retry::NonRetryableError(std::move(st).error());
  });
}

Status CreateOnce(std::function<Status()> const& create) {
  // No time for a second attempt: the first error is the answer.
  return RetryWhileInstanceProfileRefused(std::chrono::seconds::zero(), create);
}

}  // namespace tarvenix::plugin::commons
