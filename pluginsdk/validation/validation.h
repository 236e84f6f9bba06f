// Validate functions for attribute schemas, with the legacy SDK's messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::validation {

// An int of at least min: "expected <key> to be at least (<min>), got <v>".
schema::ValidateFunc IntAtLeast(int64_t min);
// An int of at most max: "expected <key> to be at most (<max>), got <v>".
schema::ValidateFunc IntAtMost(int64_t max);
// A number (int or float) of at least min: "expected <key> to be at least
// (<min>), got <v>".
schema::ValidateFunc FloatAtLeast(double min);
// An int in [min, max]: "expected <key> to be in the range (<min> - <max>), got <v>".
schema::ValidateFunc IntBetween(int64_t min, int64_t max);
// A string equal to one of the values (case-insensitively when asked):
// "expected <key> to be one of ["a" "b"], got <v>".
schema::ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignoreCase);
// A string that is not empty: "expected \"<key>\" to not be an empty string".
schema::ValidateFunc StringIsNotEmpty();

}  // namespace tarvenix::pluginsdk::validation
