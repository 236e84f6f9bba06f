// The API client's configuration: where the service lives, which HTTP client
// carries the requests, which credentials authorise them, where debug output
// goes, and which user agent and content type every request declares.
//
//   auto cfg = apiclient::DefaultConfig();
//   cfg->WithUserAgent("provider/1.0").WithLogger(myLogger);
//   auto sess = session::New({cfg});
//
// A configuration is built once and read-only afterwards; requests of many
// threads read it at the same time.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "apiclient/client/curl_transport.h"
#include "apiclient/client/http.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/log/log.h"
#include "apiclient/util/useragent/useragent.h"

namespace tarvenix::apiclient {

inline constexpr std::string_view kDefaultBaseURL = "https://api.tarvenix.io";
inline constexpr std::string_view kDefaultContentType = "application/json";
inline constexpr std::string_view kSDKName = "tarvenix-sdk";
inline constexpr std::string_view kSDKVersion = "1.68.0";

// A base URL as configured. An address that did not parse is kept with its
// error, so that it still replaces an earlier one in Merge and every request
// made with it fails with that error instead of going elsewhere.
struct BaseURL {
  client::URL URL;
  std::string Raw;
  std::optional<Error> ParseError;

  static BaseURL Parse(std::string_view text);
  bool ok() const { return !ParseError.has_value(); }
  // The address as configured.
  std::string String() const { return Raw; }
};

struct Config {
  std::optional<apiclient::BaseURL> BaseURL;
  std::shared_ptr<client::HTTPClient> HTTPClient;
  // Shared: every configuration that copies the reference uses the same cache.
  std::shared_ptr<credentials::Credentials> Credentials;
  // Absent: no request or response dumps.
  std::shared_ptr<log::Logger const> Logger;
  std::string UserAgent;
  std::string ContentType;

  Config& WithBaseURL(std::string_view address);
  Config& WithHTTPClient(std::shared_ptr<client::HTTPClient> httpClient);
  Config& WithCredentials(std::shared_ptr<credentials::Credentials> creds);
  // Puts `userAgent` in front of the current value, joined by one blank, with
  // white space trimmed from both ends.
  Config& WithUserAgent(std::string_view userAgent);
  Config& WithContentType(std::string_view contentType);
  Config& WithLogger(std::shared_ptr<log::Logger const> logger);

  // For each given configuration in order, skipping null ones: copies BaseURL,
  // Credentials, HTTPClient and Logger when set, UserAgent and ContentType
  // when not empty. Later configurations win.
  Config& Merge(std::span<std::shared_ptr<Config const> const> configs);
  Config& Merge(std::initializer_list<std::shared_ptr<Config const>> configs);
};

// The service's public endpoint, parsed.
apiclient::BaseURL DefaultBaseURL();
// Options of DefaultTransport: dial 30 s, TCP keep-alive 30 s, TLS handshake
// 10 s, at most 1 idle connection per host, proxy from the environment.
client::TransportOptions DefaultTransportOptions();
std::shared_ptr<client::Transport> DefaultTransport();
// An HTTP client on DefaultTransport: no overall time-out, redirects followed
// (at most 10).
std::shared_ptr<client::HTTPClient> DefaultHTTPClient();
// "tarvenix-sdk/1.68.0 (<compiler and version>; <os>; <arch>)", the OS and
// architecture spelled as Go spells them ("linux", "amd64").
useragent::UserAgent DefaultUserAgent();

// A new configuration: DefaultBaseURL, DefaultHTTPClient, DefaultUserAgent,
// "application/json", no logger, and credentials over the environment then
// the default credentials file (first retrieval forced).
std::shared_ptr<Config> DefaultConfig();

}  // namespace tarvenix::apiclient
