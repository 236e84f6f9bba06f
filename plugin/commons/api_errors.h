// Tests on the service's error lists that several resources share.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "common/result.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kInvalidParameterValue = "InvalidParameterValue";
inline constexpr std::string_view kInvalidInstanceProfile = "Invalid IAM Instance Profile";
// A roll the service cannot start yet: it would take the group below its minimum.
inline constexpr std::string_view kCantRollCapacityBelowMinimum = "CANT_ROLL_CAPACITY_BELOW_MINIMUM";

// The first entry of an API error list that `matches` accepts, as an error of
// its own; none for an error that is no API error list.
std::optional<Error> FirstEntryWhere(Error const& err, std::function<bool(ApiErrorDetail const&)> const& matches);

// The first entry of an API error list that refuses an instance profile, as an
// error of its own. The cloud reports a newly made profile this way until it
// has reached every region, so creates retry on it.
std::optional<Error> InvalidInstanceProfileError(Error const& err);

// The first entry of an API error list whose code holds
// "CANT_ROLL_CAPACITY_BELOW_MINIMUM" anywhere in it, as an error of its own:
// the group rolls once it has grown, so rolls retry on it.
std::optional<Error> RollBelowMinimumError(Error const& err);

// Runs a create (through the retry facility, so tests can fake its clock)
// until it succeeds, fails with any other error, or `timeout` has passed;
// at the deadline the result is the last refusal's refusing entry alone.
Status RetryWhileInstanceProfileRefused(std::chrono::seconds timeout, std::function<Status()> const& create);

// Runs a create once, in the retry facility as the others: a refusal of the
// instance profile ends it like any other error, with the refusing entry
// alone.
Status CreateOnce(std::function<Status()> const& create);

}  // namespace tarvenix::plugin::commons
