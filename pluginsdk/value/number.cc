// Numbers: int64, double, or exact decimal text.
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>

#include "pluginsdk/value/internal.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {

namespace {

// A decimal as digits × 10^exponent, the digits without leading or trailing
// zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
};

// Exponents beyond this are no number a configuration or a state holds; the
// limit keeps every later rendering and conversion small.
constexpr int64_t kMaxDecimalExponent = 1'000'000'000;

// Fixed notation up to this many characters, scientific beyond.
constexpr size_t kMaxFixedLength = 1100;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Decimal> parseDecimal(std::string_view s) {
  Decimal d;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    d.negative = s[i] == '-';
    ++i;
  }
  std::string mantissa;
  int64_t fractionDigits = 0;
  bool anyDigit = false;
  while (i < s.size() && isDigit(s[i])) {
    mantissa += s[i++];
    anyDigit = true;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      mantissa += s[i++];
      ++fractionDigits;
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negExp = s[i] == '-';
      ++i;
    }
    if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
    while (i < s.size() && isDigit(s[i])) {
      if (exponent < 4 * kMaxDecimalExponent) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negExp) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};  // zero, whatever its sign or exponent
  size_t last = mantissa.find_last_not_of('0');
  d.digits = mantissa.substr(first, last - first + 1);
  d.exponent = exponent - fractionDigits + static_cast<int64_t>(mantissa.size() - 1 - last);
  return d;
}

bool operator==(Decimal const& a, Decimal const& b) {
  return a.negative == b.negative && a.digits == b.digits && a.exponent == b.exponent;
}

std::string render(Decimal const& d) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  auto n = static_cast<int64_t>(d.digits.size());
  int64_t point = n + d.exponent;  // digits before the decimal point
  int64_t fixedLength = d.exponent >= 0 ? n + d.exponent : (point > 0 ? n + 1 : n + 2 - point);
  if (fixedLength <= static_cast<int64_t>(kMaxFixedLength)) {
    if (d.exponent >= 0) {
      out += d.digits;
      out.append(static_cast<size_t>(d.exponent), '0');
    } else if (point > 0) {
      out += d.digits.substr(0, static_cast<size_t>(point));
      out += '.';
      out += d.digits.substr(static_cast<size_t>(point));
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  int64_t e = point - 1;
  out += e < 0 ? "e-" : "e+";
  out += std::to_string(e < 0 ? -e : e);
  return out;
}

// The exact decimal expansion of a finite double.
Decimal exactDecimal(double v) {
  // 1074 fractional digits reach the smallest subnormal; the integral part of
  // the largest double has 309 digits.
  char buf[1600];
  int n = std::snprintf(buf, sizeof buf, "%.1074f", v);
  assert(n > 0 && static_cast<size_t>(n) < sizeof buf);
  auto d = parseDecimal(std::string_view(buf, static_cast<size_t>(n)));
  return d ? *d : Decimal{};
}

// The double that a decimal is exactly, if there is one.
std::optional<double> exactDouble(Decimal const& d) {
  auto n = static_cast<int64_t>(d.digits.size());
  // A double's expansion has at most 767 significant digits, and its
  // magnitude lies between 1e-324 and 1e309.
  if (n > 767 || d.exponent + n > 310 || d.exponent + n < -330) return std::nullopt;
  std::string sci = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
  double v = std::strtod(sci.c_str(), nullptr);
  if (!std::isfinite(v) || v == 0) return std::nullopt;
  if (!(exactDecimal(v) == d)) return std::nullopt;
  return v;
}

// The int64 that a decimal is exactly, if there is one.
std::optional<int64_t> exactInt(Decimal const& d) {
  if (d.digits.empty()) return 0;
  if (d.exponent < 0) return std::nullopt;
  if (static_cast<int64_t>(d.digits.size()) + d.exponent > 19) return std::nullopt;
  unsigned __int128 magnitude = 0;
  for (char c : d.digits) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  for (int64_t i = 0; i < d.exponent; ++i) magnitude *= 10;
  unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (d.negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  if (d.negative) return static_cast<int64_t>(-static_cast<__int128>(magnitude));
  return static_cast<int64_t>(magnitude);
}

constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

Number Number::Int(int64_t v) {
  Number n;
  n.isInt_ = true;
  n.i_ = v;
  return n;
}

Number Number::Float(double v) {
  assert(!std::isnan(v));
  if (std::isfinite(v) && v == std::trunc(v) && v >= -kTwoTo63 && v < kTwoTo63)
    return Int(static_cast<int64_t>(v));
  Number n;
  n.isInt_ = false;
  n.f_ = v;
  return n;
}

Result<Number> Number::Parse(std::string_view text) {
  auto d = parseDecimal(text);
  if (!d) {
    if (text.size() <= 64) return Errorf(ErrorKind::kDecode, "invalid number \"{}\"", text);
    return Errorf(ErrorKind::kDecode, "invalid number");
  }
  if (d->exponent > kMaxDecimalExponent || d->exponent < -kMaxDecimalExponent)
    return Errorf(ErrorKind::kDecode, "number out of range");
  if (auto i = exactInt(*d)) return Int(*i);
  if (auto f = exactDouble(*d)) return Float(*f);
  Number n;
  n.isInt_ = false;
  n.text_ = render(*d);
  return n;
}

int64_t Number::AsInt() const {
  if (isInt_) return i_;
  double v = AsDouble();
  if (std::isnan(v)) return 0;
  if (v >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (v < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

double Number::AsDouble() const {
  if (isInt_) return static_cast<double>(i_);
  if (!text_.empty()) return std::strtod(text_.c_str(), nullptr);
  return f_;
}

std::string Number::ToString() const {
  if (isInt_) return std::to_string(i_);
  if (!text_.empty()) return text_;
  if (std::isnan(f_)) return "NaN";
  if (std::isinf(f_)) return f_ > 0 ? "+Inf" : "-Inf";
  char buf[1600];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f_, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(f_);
  return std::string(buf, end);
}

bool operator==(Number const& a, Number const& b) {
  if (a.isInt_ != b.isInt_) return false;
  if (a.isInt_) return a.i_ == b.i_;
  if (a.text_ != b.text_) return false;
  if (!a.text_.empty()) return true;
  return a.f_ == b.f_ || (std::isnan(a.f_) && std::isnan(b.f_));
}

int internal::CompareNumbers(Number const& a, Number const& b) {
  // By value as far as doubles tell, then by form and exact payload, which
  // makes a total order that agrees with ==.
  double x = a.AsDouble();
  double y = b.AsDouble();
  if (x < y) return -1;
  if (x > y) return 1;
  auto form = [](Number const& n) { return n.IsInt() ? 0 : (n.IsDecimal() ? 2 : 1); };
  if (form(a) != form(b)) return form(a) < form(b) ? -1 : 1;
  if (a.IsInt()) return a.AsInt() < b.AsInt() ? -1 : (a.AsInt() > b.AsInt() ? 1 : 0);
  if (a.IsDecimal()) {
    int c = a.ToString().compare(b.ToString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;  // equal doubles (or two NaNs)
}

std::ostream& operator<<(std::ostream& os, Number const& n) { return os << n.ToString(); }

}  // namespace tarvenix::pluginsdk::value
