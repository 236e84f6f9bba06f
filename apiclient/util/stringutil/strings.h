// Small ASCII text helpers shared across the client.
#pragma once

#include <string>
#include <string_view>

namespace tarvenix::apiclient::stringutil {

// Reports whether a and b are equal when ASCII letters are compared without
// regard to case. Other bytes must match exactly.
bool EqualFold(std::string_view a, std::string_view b);

// A copy of s with ASCII upper-case letters turned to lower case.
std::string ToLower(std::string_view s);

// A copy of s with ASCII lower-case letters turned to upper case.
std::string ToUpper(std::string_view s);

}  // namespace tarvenix::apiclient::stringutil
