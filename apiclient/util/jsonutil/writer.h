// Low-level pieces of the JSON writer, shared by the marshaller and the
// readable rendering. The output is that of Go's encoding/json: strings are
// escaped the same way (including '<', '>' and '&'), numbers are written in the
// same shortest forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

// Appends s as a JSON string. '<', '>', '&', U+2028 and U+2029 are written as
// \u escapes, control characters as \n, \r, \t, \b, \f or \u00XX, and each
// byte that is not part of valid UTF-8 as \ufffd.
void AppendQuoted(std::string& out, std::string_view s);
std::string Quote(std::string_view s);

// Appends a floating-point number as a JSON number: shortest round-trip
// digits, plain decimal notation unless the magnitude is below 1e-6 or at
// least 1e21 (then 1e+21, 1.5e-7). NaN and infinities cannot be written:
// "json: unsupported value: NaN".
Status AppendDouble(std::string& out, double v);
Status AppendFloat(std::string& out, float v);

// A number's default text form, as in the service's log lines: shortest
// digits, exponent form when the decimal exponent is below -4 or 6 and
// above (123456, 1e+06, 0.0001, 1e-05); "NaN", "+Inf", "-Inf".
std::string FormatDoubleText(double v);
std::string FormatFloatText(float v);

// The text quoted like Go's %q: double quotes, backslash escapes.
std::string GoQuote(std::string_view s);
// One byte as Go's JSON reader names it in its messages: '<', '\'', '\x01'.
std::string GoQuoteChar(char c);

// Whether the text is valid UTF-8; the text with each byte that is not part
// of valid UTF-8 replaced by U+FFFD.
bool IsValidUTF8(std::string_view s);
std::string ToValidUTF8(std::string_view s);

// Appends a free-form JSON value (keys sorted, as nlohmann keeps them). A
// value with arrays and objects nested deeper than jsonutil::kMaxDepth
// (reader.h) is refused: "json: value nested deeper than 1000 levels".
Status AppendJSONValue(std::string& out, nlohmann::json const& v);

// Follows JSON text byte by byte and tells which bytes belong to a string,
// its quotes included.
class StringBytes {
 public:
  // Whether the bytes taken so far end inside a string.
  bool Inside() const { return inString_; }
  // Whether c, the next byte, belongs to a string.
  bool Take(char c) {
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
      return true;
    }
    inString_ = c == '"';
    return inString_;
  }

 private:
  bool inString_ = false;
  bool escaped_ = false;
};

// Re-indents compact JSON text: one member or element per line, two blanks
// per level, ": " after keys; empty objects and arrays stay "{}" and "[]".
std::string Indent(std::string_view compact, std::string_view indent = "  ");

// Parses text without exceptions, as ReadJSON does (reader.h). Errors read
// like "unexpected end of JSON input", "invalid character 'x' at offset 3" or
// "JSON nested deeper than 1000 levels at offset 1000".
Result<nlohmann::json> ParseText(std::string_view text);

}  // namespace tarvenix::apiclient::jsonutil
