// Masking of secrets in text meant for logs.
//
// Request and response dumps, and the provider's record dumps, pass through
// these so that tokens, keys and passwords go only on the wire, never into a
// log line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarvenix::apiclient::log {

// What stands in for a masked value.
inline constexpr std::string_view kMask = "********";

// JSON members whose values carry credentials, wherever they stand in a body.
// Names compare without regard to letter case.
std::span<std::string_view const> SecretKeys();
bool IsSecretKey(std::string_view key);

// The JSON text with the value of every secret member replaced by "********"
// (a JSON string), all other bytes unchanged. Null, true, false and empty
// strings are kept, since they carry no secret. Works on compact and indented
// text and never fails: text that is not JSON passes through with any
// recognisable secret members masked.
std::string RedactJSONText(std::string_view text);

// The same on a parsed value, in place.
void RedactJSON(nlohmann::json& value);

// The value of an Authorization header with the credential masked: the scheme
// ("Bearer ") is kept, the rest replaced.
std::string MaskAuthorization(std::string_view value);

}  // namespace tarvenix::apiclient::log
