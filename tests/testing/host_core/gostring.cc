/*
 * Turns values, types, paths and path errors into Go-like text for messages. A number is handled
 * in two stages: its text is parsed into a Digits, then formatG or formatF lays those digits out,
 * so both layouts rest on one parse. The two GoString overloads recurse through elements and
 * attributes, and the value form calls the type form where there is no content to show the type:
 * nulls, unknowns and empty collections. The error formatters put a path rendered by FormatCtyPath
 * ahead of the message.
 */
#include "tests/testing/host_core/gostring.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <fmt/format.h>

#include "apiclient/log/quote.h"

namespace tarvenix::testing::host_core {
namespace {

using value::Kind;
using value::Number;
using value::Type;
using value::Value;

// A number as significant decimal digits and the position of the decimal
// point: value = 0.<digits> × 10^point (Go's decimal convention).
struct Digits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  // 1234.5 is held as digits 12345 with point 4, and 0.00012 as digits 12 with point -3.
  int64_t point = 0;
};

// Reads a sign, digits with a point, and an exponent, and stops at the first other character.
// Traced for "-0.00120e3": the mantissa is 000120 with one integer digit, the first nonzero digit
// sits at index 3, so digits become 12 and point is 1 - 3 + 3 = 1, which is -1.2.
Digits digitsOfText(std::string_view text) {
  Digits d;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  std::string mantissa;
  int64_t intDigits = 0;
  bool seenPoint = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      mantissa += c;
      if (!seenPoint) ++intDigits;
    } else {
      break;
    }
  }
  int64_t exponent = 0;
  // The copy into a string gives strtoll the terminator that a string_view need not have. strtoll
  // takes the sign itself, so both e+06 and e-05 parse.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    exponent = std::strtoll(std::string(text.substr(i + 1)).c_str(), nullptr, 10);
  size_t first = mantissa.find_first_not_of('0');
  // Zero drops its sign and exponent here, so "-0" and "0e5" both end up printed as 0.
  if (first == std::string::npos) return Digits{};
  size_t last = mantissa.find_last_not_of('0');
  d.digits = mantissa.substr(first, last - first + 1);
  d.point = intDigits - static_cast<int64_t>(first) + exponent;
  return d;
}

Digits digitsOf(Number const& n) {
  if (n.IsInt()) return digitsOfText(std::to_string(n.AsInt()));
  if (n.IsDecimal()) return digitsOfText(n.ToString());
  char buf[64];
  // Without a precision argument to_chars writes the shortest digits that read back as the same
  // double, so 0.1 gives 1e-01 and not a long binary tail.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n.AsDouble(), std::chars_format::scientific);
  if (ec != std::errc()) return digitsOfText(n.ToString());
  return digitsOfText(std::string_view(buf, static_cast<size_t>(end - buf)));
}

// Go's shortest %g: exponent form when the exponent is below -4 or at least 6.
std::string formatG(Digits const& d) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  // The exponent once one digit stands before the point. 1500000 has digits 15 and point 7, so x
  // is 6 and the result is 1.5e+06, with the exponent padded to two digits.
  int64_t x = d.point - 1;
  if (x < -4 || x >= 6) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    out += x < 0 ? "e-" : "e+";
    int64_t ax = x < 0 ? -x : x;
    if (ax < 10) out += '0';
    out += std::to_string(ax);
    return out;
  }
  auto n = static_cast<int64_t>(d.digits.size());
  // The three layouts by example: digits 5 with point -2 give 0.005, digits 12 with point 4 give
  // 1200, and digits 1234 with point 2 give 12.34.
  if (d.point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-d.point), '0') + d.digits;
  } else if (d.point >= n) {
    out += d.digits + std::string(static_cast<size_t>(d.point - n), '0');
  } else {
    out += d.digits.substr(0, static_cast<size_t>(d.point)) + "." + d.digits.substr(static_cast<size_t>(d.point));
  }
  return out;
}

// Go's Text('f', -1): plain decimal with as many fraction digits as needed.
std::string formatF(Digits const& d) {
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  auto n = static_cast<int64_t>(d.digits.size());
  // There is no exponent form here, so the output grows with the exponent: digits 1 with point 30
  // print as a 1 and 29 zeros.
  if (d.point <= 0) return out + "0." + std::string(static_cast<size_t>(-d.point), '0') + d.digits;
  if (d.point >= n) return out + d.digits + std::string(static_cast<size_t>(d.point - n), '0');
  return out + d.digits.substr(0, static_cast<size_t>(d.point)) + "." + d.digits.substr(static_cast<size_t>(d.point));
}

// True when no significant digit lies right of the point: 1500 has two digits and point 4, while
// 1.5 has two digits and point 1. Zero has no digits and point 0, so it counts as integral.
bool isIntegral(Digits const& d) { return d.point >= static_cast<int64_t>(d.digits.size()); }

std::string numberGoString(Number const& n) {
  // Infinity has to be caught before digitsOf, because its text holds no digits and would be
  // parsed as zero.
  if (!n.IsInt() && !n.IsDecimal() && std::isinf(n.AsDouble()))
    return n.AsDouble() > 0 ? "cty.PositiveInfinity" : "cty.NegativeInfinity";
  Digits d = digitsOf(n);
  // Whole numbers go through formatG too, so 2000000 prints as cty.NumberIntVal(2e+06).
  if (isIntegral(d)) return "cty.NumberIntVal(" + formatG(d) + ")";
  if (!n.IsDecimal()) return "cty.NumberFloatVal(" + formatG(d) + ")";
  return "cty.MustParseNumberVal(" + GoQuote(formatF(d)) + ")";
}

}  // namespace

std::string GoQuote(std::string const& s) { return apiclient::log::Quote(s); }

std::string FormatCtyPath(Path const& path) {
  std::string out;
  for (auto const& step : path) {
    if (step.kind == PathStep::Kind::kAttr) {
      out += "." + step.name;
      continue;
    }
    Value const& key = step.key;
    out += '[';
    // Null and unknown are tested first so that AsNumber and AsString run only on keys with
    // content. A set step carries the element itself: an object element prints as [...], but a
    // string element prints quoted like a map key.
    if (key.IsNull()) out += "null";
    else if (key.IsUnknown()) out += "(not yet known)";
    else if (key.type().kind() == Kind::kNumber) out += formatG(digitsOf(key.AsNumber()));
    else if (key.type().kind() == Kind::kString) out += GoQuote(key.AsString());
    else out += "...";
    out += ']';
  }
  return out;
}

std::string FormatError(PathError const& e) {
  if (e.path.empty()) return e.message;
  return FormatCtyPath(e.path) + ": " + e.message;
}

std::string FormatErrorPrefixed(PathError const& e, std::string const& prefix) {
  if (e.path.empty()) return prefix + ": " + e.message;
  // No separator is added before the path, since a path opens with a dot or a bracket: prefix a.b
  // and path .port give "a.b.port: " and the message.
  return prefix + FormatCtyPath(e.path) + ": " + e.message;
}

std::string GoString(Type const& t) {
  switch (t.kind()) {
    case Kind::kString: return "cty.String";
    case Kind::kNumber: return "cty.Number";
    case Kind::kBool: return "cty.Bool";
    case Kind::kDynamic: return "cty.DynamicPseudoType";
    case Kind::kList: return "cty.List(" + GoString(t.Element()) + ")";
    case Kind::kSet: return "cty.Set(" + GoString(t.Element()) + ")";
    case Kind::kMap: return "cty.Map(" + GoString(t.Element()) + ")";
    case Kind::kObject: {
      if (t.Attributes().empty()) return "cty.EmptyObject";
      std::string out = "cty.Object(map[string]cty.Type{";
      bool first = true;
      for (auto const& [name, at] : t.Attributes()) {
        if (!first) out += ", ";
        first = false;
        out += GoQuote(name) + ":" + GoString(at);
      }
      return out + "})";
    }
  }
  return "cty.DynamicPseudoType";
}

std::string GoString(Value const& v) {
  Type const& t = v.type();
  // Null and unknown must be handled before the switch below, which reads the content of the
  // value.
  if (v.IsNull()) return "cty.NullVal(" + GoString(t) + ")";
  if (v.IsUnknown()) {
    if (t.kind() == Kind::kDynamic) return "cty.DynamicVal";
    return "cty.UnknownVal(" + GoString(t) + ")";
  }
  auto slice = [](std::vector<Value> const& elements) {
    std::string out = "[]cty.Value{";
    for (size_t i = 0; i < elements.size(); ++i) out += (i ? ", " : "") + GoString(elements[i]);
    return out + "}";
  };
  auto mapping = [](std::map<std::string, Value> const& elements) {
    std::string out = "map[string]cty.Value{";
    bool first = true;
    for (auto const& [k, e] : elements) {
      if (!first) out += ", ";
      first = false;
      out += GoQuote(k) + ":" + GoString(e);
    }
    return out + "}";
  };
  switch (t.kind()) {
    case Kind::kString: return "cty.StringVal(" + GoQuote(v.AsString()) + ")";
    case Kind::kNumber: return numberGoString(v.AsNumber());
    case Kind::kBool: return v.AsBool() ? "cty.True" : "cty.False";
    case Kind::kList:
      // An empty collection has no element to show its type, so the element type is written out
      // instead.
      if (v.Elements().empty()) return "cty.ListValEmpty(" + GoString(t.Element()) + ")";
      return "cty.ListVal(" + slice(v.Elements()) + ")";
    case Kind::kSet:
      if (v.Elements().empty()) return "cty.SetValEmpty(" + GoString(t.Element()) + ")";
      return "cty.SetVal(" + slice(v.Elements()) + ")";
    case Kind::kMap:
      if (v.MapElements().empty()) return "cty.MapValEmpty(" + GoString(t.Element()) + ")";
      return "cty.MapVal(" + mapping(v.MapElements()) + ")";
    case Kind::kObject:
      if (t.Attributes().empty()) return "cty.EmptyObjectVal";
      return "cty.ObjectVal(" + mapping(v.Attributes()) + ")";
    case Kind::kDynamic: return "cty.DynamicVal";
  }
  return "cty.NilVal";
}

}  // namespace tarvenix::testing::host_core
