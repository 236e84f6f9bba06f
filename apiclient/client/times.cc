/*
 * Checks time text by fixed positions: the first 19 characters must match the date and time
 * layout, then an optional fraction and the zone must use up the rest. CheckTime applies this to
 * optional values and turns a failure into an error.
 */
#include "apiclient/client/times.h"

#include <cctype>

namespace tarvenix::apiclient::client {
namespace {

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Needs a month from 1 to 12, since it indexes the table. February of 1900 gives 28 days, of 2000
// it gives 29.
int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool IsRFC3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The size test comes before the first direct index. The shortest valid text, ending in Z, has
  // 20 characters, so s[19] exists below.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) ||
      s[16] != ':' || !digits(s, 17, 2, second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  size_t pos = 19;
  if (s[pos] == '.') {
    size_t const start = ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos == start) return false;
  }
  if (pos < s.size() && s[pos] == 'Z') return pos + 1 == s.size();
  int offHour, offMinute;
  // The exact length is tested first, so the sign and the colon are read within the text.
  return pos + 6 == s.size() && (s[pos] == '+' || s[pos] == '-') && digits(s, pos + 1, 2, offHour) &&
         s[pos + 3] == ':' && digits(s, pos + 4, 2, offMinute) && offHour <= 23 && offMinute <= 59;
}

Status CheckTime(std::optional<std::string> const& value) {
  if (!value || IsRFC3339(*value)) return OkStatus();
  return Errorf(ErrorKind::kDecode, "parsing time \"{}\" as RFC 3339: not a valid point in time", *value);
}

}  // namespace tarvenix::apiclient::client
