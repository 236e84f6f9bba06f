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

// Reads the whole text as a decimal integer with an optional sign. Fails with
// "parsing \"<text>\": invalid syntax" for anything else (blanks, a decimal
// point, a unit) and with "... value out of range" beyond 64 bits; out is then
// 0, respectively the nearest limit.
Status ParseInt(std::string_view text, int64_t& out);

// A copy of s with ASCII lower-case letters turned to upper case.
std::string ToUpper(std::string_view s);

}  // namespace tarvenix::apiclient::stringutil
