/*
 * Replaces secret values with the mask in three kinds of input: raw JSON text, parsed JSON and an
 * Authorization header. The text path scans bytes without parsing, copying them to the output
 * until a closed string followed by a colon proves to be a secret key. The parsed path walks the
 * tree recursively. Both ask IsSecretKey, so one key list governs them.
 */
#include "apiclient/log/redact.h"

#include <array>

#include <nlohmann/json.hpp>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::log {
namespace {

constexpr std::array<std::string_view, 8> kSecretKeys = {
    "token", "aclToken", "secretKey", "accessKey", "password", "keyPemBlock", "pemKey", "privateKey",
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view s, size_t i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// Index just past the string whose opening quote is at s[i] (or s.size() when
// it is not closed).
size_t stringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    // The byte after a backslash is skipped, so \" does not close the string. A trailing backslash
    // may push i past the end, hence the return of s.size().
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return s.size();
}

// Index just past the value starting at s[i]: a string, a balanced object or
// list, or a bare scalar.
size_t valueEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return i;
  if (s[i] == '"') return stringEnd(s, i);
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    while (i < s.size()) {
      char const c = s[i];
      if (c == '"') {
        i = stringEnd(s, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      // Braces and brackets share one counter; strings were skipped above, so brackets inside them
      // do not count.
      if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return s.size();
  }
  while (i < s.size() && !isSpace(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
  return i;
}

bool keepsNoSecret(std::string_view value) {
  return value == "null" || value == "true" || value == "false" || value == "\"\"" || value.empty();
}

}  // namespace

std::span<std::string_view const> SecretKeys() { return kSecretKeys; }

bool IsSecretKey(std::string_view key) {
  for (auto k : kSecretKeys)
    if (stringutil::EqualFold(k, key)) return true;
  return false;
}

// In {"token": "abc"} the key spans 1 to 8, the colon is at 8 and the value spans 10 to 15; only
// those last five bytes are replaced.
std::string RedactJSONText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    size_t const end = stringEnd(text, i);
    out.append(text.substr(i, end - i));
    // The length test catches a lone quote at the end, which would otherwise pass as its own
    // closing quote.
    if (end - i < 2 || text[end - 1] != '"') {  // an unterminated string ends the text
      i = end;
      continue;
    }
    auto const key = text.substr(i + 1, end - i - 2);
    i = end;
    size_t const colon = skipSpace(text, i);
    if (colon >= text.size() || text[colon] != ':' || !IsSecretKey(key)) continue;
    size_t const start = skipSpace(text, colon + 1);
    size_t const stop = valueEnd(text, start);
    out.append(text.substr(i, start - i));  // blanks and the colon
    auto const value = text.substr(start, stop - start);
    if (keepsNoSecret(value)) {
      out.append(value);
    } else {
      out += '"';
      out.append(kMask);
      out += '"';
    }
    i = stop;
  }
  return out;
}

void RedactJSON(nlohmann::json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      auto& member = it.value();
      if (IsSecretKey(it.key())) {
        bool const empty = member.is_null() || member.is_boolean() || (member.is_string() && member.get_ref<std::string const&>().empty());
        // Numbers, objects and lists under a secret key are replaced whole, without descending
        // into them.
        if (!empty) member = std::string(kMask);
      } else {
        RedactJSON(member);
      }
    }
  } else if (value.is_array()) {
    for (auto& element : value) RedactJSON(element);
  }
}

std::string MaskAuthorization(std::string_view value) {
  // Only the first blank splits, so "Bearer a b" becomes "Bearer ********". Without a scheme
  // everything is masked.
  auto const space = value.find(' ');
  if (space != std::string_view::npos && space > 0) return std::string(value.substr(0, space + 1)) + std::string(kMask);
  return std::string(kMask);
}

}  // namespace tarvenix::apiclient::log
