/*
 * Writes JSON text piece by piece and holds the helpers for quoting, number text, UTF-8 checks,
 * re-indenting and parsing. The Append functions add to the caller's string, and appendJSONValue
 * builds a whole value from them by recursion. A failed append leaves the partial text in that
 * string, so the caller has to drop it. DecodeRune underlies all the UTF-8 work: its callers
 * advance by the length it returns, or by one byte when it returns 0.
 */
#include "apiclient/util/jsonutil/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "apiclient/log/quote.h"
#include "apiclient/util/jsonutil/reader.h"

namespace tarvenix::apiclient::jsonutil {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when
// the byte there does not start one (overlong forms, surrogates and values
// beyond U+10FFFF are invalid).
size_t DecodeRune(std::string_view s, size_t i, uint32_t& rune) {
  // Plain char may be signed, so bytes from 0x80 up are made unsigned before they are compared.
  // The caller must pass an i below s.size().
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t left = s.size() - i;
  auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    rune = c;
    return 1;
  }
  // C0 and C1 are left out as lead bytes because they could only encode values below 0x80. The
  // length test precedes cont, which keeps reads inside the text. Example: C3 A9 gives (3 << 6) |
  // 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF && left >= 2 && cont(i + 1)) {
    rune = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && left >= 3 && cont(i + 1) && cont(i + 2)) {
    rune = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
    // E0 80 80 would decode to 0, an overlong form, and ED A0 80 to the surrogate U+D800.
    if (rune < 0x800 || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && left >= 4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    rune = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) |
           (b(i + 3) & 0x3Fu);
    // F4 90 80 80 would give 0x110000, just past the last code point.
    if (rune < 0x10000 || rune > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

void AppendU(std::string& out, uint32_t v) {
  out += "\\u";
  out += kHex[(v >> 12) & 0xF];
  out += kHex[(v >> 8) & 0xF];
  out += kHex[(v >> 4) & 0xF];
  out += kHex[v & 0xF];
}

// Kept generic because the shortest digits depend on the type: 0.1f is written as 0.1, but widened
// to double first it would become 0.10000000149011612.
template <class F>
Status AppendFloating(std::string& out, F v) {
  if (std::isnan(v) || std::isinf(v)) {
    return Errorf(ErrorKind::kMarshal, "json: unsupported value: {}", FormatDoubleText(static_cast<double>(v)));
  }
  F abs = std::fabs(v);
  // Zero is excluded so that it is written in plain notation. The limits are cast to F so that a
  // float is compared with the float nearest to each limit.
  bool exponent = abs != 0 && (abs < static_cast<F>(1e-6) || abs >= static_cast<F>(1e21));
  // Fixed notation is used only below 1e21 and from 1e-6 up, which keeps the text well within 64
  // bytes.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  if (exponent) {
    // 1e-07 reads better as 1e-7; two-digit exponents stay as they are.
    size_t n = text.size();
    // In "1e-07" the last four characters are "e-07": "1e-" is kept and '7' added. Positive
    // exponents start at 21 here and never have a leading zero.
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
      out.append(text.substr(0, n - 2));
      out += text[n - 1];
      return OkStatus();
    }
  }
  out.append(text);
  return OkStatus();
}

template <class F>
std::string FormatFloatingText(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Handled early because scientific form would print zero as 0e+00.
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  auto e = sci.find('e');
  int exp = 0;
  // from_chars accepts a minus but not a plus, so the plus is skipped: "1e+06" is read from "06"
  // and gives 6.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  if (exp < -4 || exp >= 6) return std::string(sci);
  // This overwrites the buffer that sci views, so sci must not be used from here on. 123456 has
  // exponent 5 and arrives here.
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, static_cast<size_t>(res.ptr - buf));
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        // Escaped so that the text can be embedded in HTML without forming tags or entities.
        case '<':
        case '>':
        case '&': AppendU(out, c); break;
        default:
          if (c < 0x20) {
            AppendU(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    uint32_t rune = 0;
    size_t n = DecodeRune(s, i, rune);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // Both are legal inside JSON strings, but JavaScript counts them as line terminators.
    if (rune == 0x2028 || rune == 0x2029) {
      AppendU(out, rune);
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuoted(out, s);
  return out;
}

Status AppendDouble(std::string& out, double v) { return AppendFloating(out, v); }
Status AppendFloat(std::string& out, float v) { return AppendFloating(out, v); }

std::string FormatDoubleText(double v) { return FormatFloatingText(v); }
std::string FormatFloatText(float v) { return FormatFloatingText(v); }

std::string GoQuote(std::string_view s) { return log::Quote(s); }

std::string GoQuoteChar(char c) {
  // Between single quotes the escaping is reversed: ' needs a backslash and " does not. These two
  // are settled first; for other bytes the outer double quotes from log::Quote are swapped for
  // single ones.
  if (c == '\'') return R"('\'')";
  if (c == '"') return R"('"')";
  auto const q = log::Quote(std::string_view(&c, 1));
  return "'" + q.substr(1, q.size() - 2) + "'";
}

bool IsValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t rune = 0;
    size_t const n = DecodeRune(s, i, rune);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ToValidUTF8(std::string_view s) {
  std::string out;
  // A replacement turns one byte into three, so the spare room covers eight of them before the
  // string has to grow.
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size();) {
    uint32_t rune = 0;
    size_t const n = DecodeRune(s, i, rune);
    if (n == 0) {
      // U+FFFD as raw UTF-8 bytes, where AppendQuoted writes it as an escape.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

namespace {

Status appendJSONValue(std::string& out, nlohmann::json const& v, int depth) {
  using nlohmann::json;
  // depth counts the containers around v. The outermost has 0, so the one at depth 999 is the
  // thousandth and passes, and the next is refused before its bracket is written. Scalars are
  // exempt.
  if (v.is_structured() && depth >= kMaxDepth)
    return Errorf(ErrorKind::kMarshal, "json: value nested deeper than {} levels", kMaxDepth);
  switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      out += "null";
      return OkStatus();
    case json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return OkStatus();
    case json::value_t::number_integer:
      out += std::to_string(v.get<int64_t>());
      return OkStatus();
    case json::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      return OkStatus();
    case json::value_t::number_float:
      return AppendDouble(out, v.get<double>());
    case json::value_t::string:
      AppendQuoted(out, v.get_ref<std::string const&>());
      return OkStatus();
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (auto const& e : v) {
        if (!first) out += ',';
        first = false;
        if (auto st = appendJSONValue(out, e, depth + 1); !st) return st;
      }
      out += ']';
      return OkStatus();
    }
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto const& [k, e] : v.items()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, k);
        out += ':';
        if (auto st = appendJSONValue(out, e, depth + 1); !st) return st;
      }
      out += '}';
      return OkStatus();
    }
    case json::value_t::binary:
      return Errorf(ErrorKind::kMarshal, "json: unsupported type: binary");
  }
  return OkStatus();
}

}  // namespace

Status AppendJSONValue(std::string& out, nlohmann::json const& v) { return appendJSONValue(out, v, 0); }

// Works on characters without parsing, so the input must already be well-formed JSON.
std::string Indent(std::string_view compact, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  // Set by an opening bracket to hold back its line break until the next byte shows whether the
  // container is empty. In {"a":[]} the quote releases the break after {, while ] follows [
  // directly and leaves [] together.
  bool needIndent = false;
  StringBytes strings;
  auto newline = [&] {
    out += '\n';
    for (int d = 0; d < depth; ++d) out.append(indent);
  };
  for (char c : compact) {
    if (strings.Inside()) {
      strings.Take(c);
      out += c;
      continue;
    }
    // Blanks outside strings are dropped, so text that is already indented can be passed in too.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (needIndent && c != ']' && c != '}') {
      needIndent = false;
      ++depth;
      newline();
    }
    // Each remaining byte outside strings must go through Take, or an opening quote would be
    // missed and commas or brackets inside the string would cause line breaks. The pending break
    // comes first because a first member starts with this very quote.
    if (strings.Take(c)) {  // the opening quote
      out += c;
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        needIndent = true;
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      case '}':
      case ']':
        // A flag still set means the container was empty and depth was never raised for it, so
        // there is nothing to lower.
        if (needIndent) {
          needIndent = false;
        } else {
          --depth;
          newline();
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

Result<nlohmann::json> ParseText(std::string_view text) {
  auto read = ReadJSON(text);
  if (!read.failure) return std::move(read.value);
  // Refers into read, which stays alive until the message has been built.
  auto const& f = *read.failure;
  using Kind = ReadFailure::Kind;
  if (f.kind == Kind::kEmpty || f.kind == Kind::kTruncated)
    return Errorf(ErrorKind::kDecode, "unexpected end of JSON input");
  if (f.kind == Kind::kTooDeep)
    return Errorf(ErrorKind::kDecode, "JSON nested deeper than {} levels at offset {}", kMaxDepth, f.offset);
  // The kinds not caught above are reported by the character and offset where reading stopped.
  return Errorf(ErrorKind::kDecode, "invalid character {} at offset {}", GoQuoteChar(f.character), f.offset);
}

}  // namespace tarvenix::apiclient::jsonutil
