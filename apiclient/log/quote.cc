/*
 * Turns arbitrary bytes into a double-quoted, single-line string for messages. Quote walks the
 * text once, escaping quotes, backslashes and control characters, and asks utf8SequenceLength
 * about bytes from 0x80 up. Valid sequences are copied whole, apart from the escaped C1 controls,
 * and invalid bytes become hex escapes.
 */
#include "apiclient/log/quote.h"

#include <fmt/format.h>

namespace tarvenix::apiclient::log {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  auto const b0 = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  uint32_t cp = 0;
  // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so neither
  // range is accepted as a lead byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto const b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, below 0x800, so it is rejected as overlong.
  bool const overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  bool const surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF) return 0;
  return len;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    auto const c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (auto const len = utf8SequenceLength(text, i)) {
        auto const next = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && next < 0xA0) {
          // U+0080..U+009F are control characters too; Go writes them as \u00XX.
          out += fmt::format("\\u{:04x}", next);
        } else {
          out.append(text.substr(i, len));
        }
        i += len;
      } else {
        // Advances by one byte only, so whatever follows a broken lead byte is examined afresh: E2
        // 41 gives \xe2A.
        out += fmt::format("\\x{:02x}", c);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace tarvenix::apiclient::log
