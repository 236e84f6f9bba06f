#include "plugin/commons/handler_steps.h"

#include <chrono>

#include "plugin/commons/api_errors.h"
#include "pluginsdk/retry/retry.h"

namespace tarvenix::plugin::commons {
namespace {

namespace retry = pluginsdk::retry;

// How long a create retries the refused instance profile.
constexpr std::chrono::seconds kCreateTimeout{60};

}  // namespace

Status SendCreate(RefusedInstanceProfile policy, std::function<Status()> const& call) {
  return retry::Retry(kCreateTimeout, [&]() -> retry::StepResult {
    auto st = call();
    if (st) return std::nullopt;
    if (auto refused = InvalidInstanceProfileError(st.error())) {
      if (policy == RefusedInstanceProfile::kRetry) return retry::RetryableError(std::move(*refused));
      return retry::NonRetryableError(std::move(*refused));
    }
    return retry::NonRetryableError(std::move(st).error());
  });
}

bool IsNotFound(Error const& err, std::string_view notFoundCode) {
  return err.kind() == ErrorKind::kApi && err.HasCode(notFoundCode);
}

}  // namespace tarvenix::plugin::commons
