// Points in time that the service sets (creation and update times, expiry
// times): records keep them as the RFC 3339 text the service sent, and every
// answer that carries one is checked when it is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvenix::apiclient::client {

// An RFC 3339 date-time: "2006-01-02T15:04:05", optional fractional seconds,
// then "Z" or an offset "+hh:mm"/"-hh:mm"; the date must exist.
bool IsRFC3339(std::string_view text);

// An absent time passes; a present one must be RFC 3339 text, else a kDecode
// error naming the text.
Status CheckTime(std::optional<std::string> const& value);

// The creation and update times of a record the service answered with
// (members CreatedAt and UpdatedAt), in that order.
template <class R>
Status CheckCreatedUpdated(R const& record) {
  if (auto st = CheckTime(record.CreatedAt); !st) return st;
  return CheckTime(record.UpdatedAt);
}

}  // namespace tarvenix::apiclient::client
