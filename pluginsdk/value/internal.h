// Helpers shared by the value model's source files; not part of its interface.
#pragma once

#include <string>
#include <string_view>

#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value::internal {

int CompareNumbers(Number const& a, Number const& b);

// Values nested deeper than this (only possible through dynamic slots, whose
// types come with the data) are refused rather than risking the stack.
inline constexpr int kMaxValueDepth = 128;

// The path of an element in error messages, in the host's notation:
// .name, [3], ["key"].
void AppendAttrStep(std::string& path, std::string_view name);
void AppendIndexStep(std::string& path, size_t index);
void AppendKeyStep(std::string& path, std::string_view key);

// "msg" or "<path>: msg".
std::string AtPath(std::string const& path, std::string_view message);

}  // namespace tarvenix::pluginsdk::value::internal
