#include "apiclient/client/request.h"

namespace tarvenix::apiclient::client {
namespace {

// Escapes the characters that HTML would read specially, and the two line
// separators that JavaScript would, as Go's JSON encoder does. They can only
// stand inside strings in valid JSON, so a plain scan suffices.
std::string htmlSafe(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 1);
  for (size_t i = 0; i < json.size(); ++i) {
    char const c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Request NewRequest(std::string_view method, std::string_view path) {
  return Request(std::string(method), std::string(path));
}

Result<std::string> EncodeBody(BodyEncoder const& encode) {
  if (!encode) return std::string("null\n");
  auto text = encode();
  if (!text) return std::move(text).error();
  auto out = htmlSafe(*text);
  out += '\n';
  return out;
}

Result<std::string> EncodeBody(nlohmann::json const& value) {
  return EncodeBody([&value]() -> Result<std::string> {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
}

}  // namespace tarvenix::apiclient::client
