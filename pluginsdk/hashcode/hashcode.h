// The host's string hash, used for set items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::pluginsdk::hashcode {

// The CRC-32 checksum (IEEE polynomial) of the bytes, as a non-negative
// integer: 0 .. 4294967295, the value the host's 64-bit builds produce.
int64_t String(std::string_view s);

// The hash of the texts each followed by "-", in decimal.
std::string Strings(std::vector<std::string> const& strings);

}  // namespace tarvenix::pluginsdk::hashcode
