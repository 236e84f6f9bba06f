#include "pluginsdk/hashcode/hashcode.h"

#include <algorithm>

#include <zlib.h>

namespace tarvenix::pluginsdk::hashcode {

int64_t String(std::string_view s) {
  // zlib takes lengths as uInt; feed long inputs in pieces.
  uLong crc = crc32(0L, Z_NULL, 0);
  auto const* p = reinterpret_cast<Bytef const*>(s.data());
  size_t left = s.size();
  while (left > 0) {
    auto chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, p, chunk);
    p += chunk;
    left -= chunk;
  }
  // The checksum is unsigned 32-bit, so as a 64-bit integer it is never
  // negative and needs none of the sign folding a 32-bit int would.
  return static_cast<int64_t>(crc & 0xffffffffu);
}

std::string Strings(std::vector<std::string> const& strings) {
  std::string buf;
  for (auto const& s : strings) {
    buf += s;
    buf += '-';
  }
  return std::to_string(String(buf));
}

}  // namespace tarvenix::pluginsdk::hashcode
