// Small ASCII text helpers shared across the client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvenix::apiclient::stringutil {

// Reports whether a and b are equal when ASCII letters are compared without
// regard to case. Other bytes must match exactly.
bool EqualFold(std::string_view a, std::string_view b);

// A copy of s with ASCII upper-case letters turned to lower case.
std::string ToLower(std::string_view s);

// A copy of s with ASCII lower-case letters turned to upper case.
std::string ToUpper(std::string_view s);

// Reads a decimal integer with an optional sign ("+" or "-") and nothing
// else around it. A text that is no such integer fails with
// `parsing "<text>": invalid syntax` and gives 0; one beyond the 64-bit range
// fails with `parsing "<text>": value out of range` and gives the nearest
// limit.
Status ParseInt(std::string_view text, int64_t& out);

}  // namespace tarvenix::apiclient::stringutil
