/*
 * Turns doubles into text and text into integers, doubles and bools. Formatting runs in two steps:
 * the value is reduced to its shortest digits and a decimal point position, then laid out either
 * in plain or in exponent form. The parsers are independent of that path and return nullopt unless
 * the whole text is consumed. No state is kept between calls.
 */
#include "pluginsdk/schema/gofmt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarvenix::pluginsdk::schema {
namespace {

// The shortest decimal digits of v (no sign, no leading zeros) and the
// position of the decimal point relative to them: v = 0.DIGITS * 10^point.
struct Digits {
  std::string digits;
  // May be negative or exceed the digit count: 1500 is "15" with point 4, 0.00015 is "15" with
  // point -3.
  int point = 0;
};

// Needs a finite v above zero: a sign would end up among the digits, and inf or nan has no
// exponent to find.
Digits shortestDigits(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, res.ptr);  // "d.ddde+XX" (v > 0)
  auto e = s.find('e');
  std::string mantissa = s.substr(0, e);
  int exp10 = std::atoi(s.c_str() + e + 1);
  Digits d;
  for (char c : mantissa)
    if (c != '.') d.digits.push_back(c);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // Scientific form has one digit before the point, 0.DIGITS has none, hence the one extra power
  // of ten.
  d.point = exp10 + 1;
  return d;
}

std::string fixed(Digits const& d) {
  std::string out;
  if (d.point <= 0) {
    out = "0.";
    out.append(static_cast<size_t>(-d.point), '0');
    out += d.digits;
    return out;
  }
  // The point lies at or past the last digit, so zeros fill the gap: "15" with point 4 gives
  // "1500".
  if (static_cast<size_t>(d.point) >= d.digits.size()) {
    out = d.digits;
    out.append(static_cast<size_t>(d.point) - d.digits.size(), '0');
    return out;
  }
  out = d.digits.substr(0, static_cast<size_t>(d.point));
  out += '.';
  out += d.digits.substr(static_cast<size_t>(d.point));
  return out;
}

std::string exponent(Digits const& d, char e) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  int x = d.point - 1;
  out += e;
  out += x < 0 ? '-' : '+';
  int ax = std::abs(x);
  // At least two exponent digits are written: "15" with point -6 gives "1.5e-07".
  if (ax < 10) out += '0';
  out += std::to_string(ax);
  return out;
}

}  // namespace

std::string GoFormatFloat(double v, char format) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Taken from the sign bit rather than a comparison, so negative zero becomes "-0".
  std::string sign = std::signbit(v) ? "-" : "";
  if (v == 0) return sign + "0";
  Digits d = shortestDigits(std::fabs(v));
  if (format == 'f') return sign + fixed(d);
  // The exponent in d.ddd form: 123456 has 5 and stays plain, 1000000 has 6 and becomes "1e+06".
  int x = d.point - 1;
  if (x < -4 || x >= 6) return sign + exponent(d, format == 'G' ? 'E' : 'e');
  return sign + fixed(d);
}

std::optional<int64_t> GoParseInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    // Setting this bit folds ASCII upper case to lower, so "0X1F" works like "0x1f".
    char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x') base = 16, s.remove_prefix(2), prefixed = true;
    else if (p == 'o') base = 8, s.remove_prefix(2), prefixed = true;
    else if (p == 'b') base = 2, s.remove_prefix(2), prefixed = true;
    else base = 8, s.remove_prefix(1), prefixed = true;
  }
  std::string digits;
  for (char c : s) {
    // Without a prefix the underscore stays in and makes the parse below fail, so "1_000" is
    // rejected.
    if (c == '_' && prefixed) continue;
    digits.push_back(c);
  }
  if (digits.empty()) return prefixed && base == 8 ? std::optional<int64_t>(0) : std::nullopt;
  uint64_t mag = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), mag, base);
  // Stopping early is a failure too: "12a" and "08", where 8 is no octal digit, give nullopt.
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
  // The negative range reaches one further, to 2^63.
  uint64_t limit = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                       : uint64_t(std::numeric_limits<int64_t>::max());
  if (mag > limit) return std::nullopt;
  // A magnitude of 2^63 does not fit int64_t, so the minimum is returned directly instead of by
  // negation.
  if (neg) return mag == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
  return static_cast<int64_t>(mag);
}

std::optional<double> GoParseFloat(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string lower;
  for (char c : s) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  std::string_view body = lower;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == "inf" || body == "infinity")
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
  std::string text(s);
  // std::from_chars accepts a leading minus but not a plus.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> GoParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

}  // namespace tarvenix::pluginsdk::schema
