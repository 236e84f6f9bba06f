/*
 * Folds case and reads integers byte by byte without consulting the locale, so bytes outside ASCII
 * pass through the case helpers unchanged.
 */
#include "apiclient/util/stringutil/strings.h"

#include <charconv>
#include <limits>
#include <string>

namespace tarvenix::apiclient::stringutil {
namespace {

constexpr char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerASCII(a[i]) != lowerASCII(b[i])) return false;
  }
  return true;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lowerASCII(c);
  return out;
}

Status ParseInt(std::string_view text, int64_t& out) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars takes no sign for an unsigned type, so the sign is removed above, and a second one,
  // as in "+-5", is invalid syntax.
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // ptr moves past all the digits even when they overflow, so a huge number followed by a letter
  // is invalid syntax, not out of range.
  if (digits.empty() || ec == std::errc::invalid_argument || ptr != digits.data() + digits.size()) {
    out = 0;
    return Errorf("parsing {:?}: invalid syntax", std::string(text));
  }
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  // The negative side reaches one further: 9223372036854775808 fits only with a minus.
  if (ec == std::errc::result_out_of_range || magnitude > kMax + (negative ? 1 : 0)) {
    out = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return Errorf("parsing {:?}: value out of range", std::string(text));
  }
  // Negating while still unsigned avoids signed overflow at the lowest value.
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return {};
}

std::string ToUpper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = upperASCII(c);
  return out;
}

}  // namespace tarvenix::apiclient::stringutil
