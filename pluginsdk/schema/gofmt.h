// Text conversions with the exact spellings of the legacy SDK, whose state is
// a map of strings: numbers and bools are written and parsed the way Go's
// strconv does it, so that values round-trip and hash to the same codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::pluginsdk::schema {

// Shortest text that reads back the same double, as strconv.FormatFloat(v,
// format, -1, 64). 'f': never an exponent ("0.1", "1000000"); 'g' and 'G':
// an exponent when the decimal exponent is < -4 or >= 6 ("1e+06", "1.5e-07",
// "123456"), 'G' writing "E".
std::string GoFormatFloat(double v, char format);

// strconv.ParseInt(s, 0, 64): optional sign, "0x"/"0o"/"0b" and leading-zero
// octal prefixes, underscores between digits when a prefix is given.
std::optional<int64_t> GoParseInt(std::string_view s);
// strconv.ParseFloat(s, 64), including "inf" and "nan" spellings.
std::optional<double> GoParseFloat(std::string_view s);
// strconv.ParseBool: 1 t T TRUE true True, 0 f F FALSE false False.
std::optional<bool> GoParseBool(std::string_view s);

}  // namespace tarvenix::pluginsdk::schema
