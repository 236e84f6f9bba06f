// The HTTP layer under the API client: URLs, headers, requests and responses,
// the Transport interface (one round trip) and the HTTPClient that follows
// redirects over a transport. The libcurl transport (curl_transport.h) is the
// default; tests put a fake in its place.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/context.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

inline constexpr std::string_view kMethodGet = "GET";
inline constexpr std::string_view kMethodHead = "HEAD";
inline constexpr std::string_view kMethodPost = "POST";
inline constexpr std::string_view kMethodPut = "PUT";
inline constexpr std::string_view kMethodPatch = "PATCH";
inline constexpr std::string_view kMethodDelete = "DELETE";

// An absolute URL split the way requests need it. Host includes the port when
// the URL names one ("127.0.0.1:8080"); Path and RawQuery are kept in their
// escaped (wire) form.
struct URL {
  std::string Scheme;
  std::string Host;
  std::string Path;
  std::string RawQuery;

  // scheme://host/path?query
  std::string String() const;
  // The request target: the path ("/" when empty) and the query.
  std::string RequestURI() const;
  // The host without the port, and the port ("" when the URL names none).
  std::string Hostname() const;
  std::string Port() const;

  friend bool operator==(URL const&, URL const&) = default;
};

// Parses an absolute http or https URL.
Result<URL> ParseURL(std::string_view text);
// Resolves a reference (a redirect's Location) against an absolute URL.
Result<URL> ResolveReference(URL const& base, std::string_view reference);

// Query parameters: name to values. Encoded sorted by name, each name and value
// form-encoded ("a b" -> "a+b").
using Params = std::map<std::string, std::vector<std::string>>;
std::string EncodeQuery(Params const& params);
std::string QueryEscape(std::string_view s);
// Percent-encodes the bytes that cannot stand in a URL path as they are
// (blanks, "?", "#", control and non-ASCII bytes, ...); "%" is kept, since
// paths arrive already escaped.
std::string EscapePath(std::string_view path);

// Header names in canonical form ("content-type" -> "Content-Type"), each with
// its values in the order added.
class Header {
 public:
  using Map = std::map<std::string, std::vector<std::string>>;

  void Set(std::string_view key, std::string value);
  void Add(std::string_view key, std::string value);
  void Del(std::string_view key);
  // The first value, or "" when there is none.
  std::string Get(std::string_view key) const;
  std::vector<std::string> const* Values(std::string_view key) const;
  bool Has(std::string_view key) const { return Values(key) != nullptr; }

  Map const& map() const { return values_; }
  bool empty() const { return values_.empty(); }

  friend bool operator==(Header const&, Header const&) = default;

 private:
  Map values_;
};

std::string CanonicalHeaderKey(std::string_view key);

// The reason phrase of an HTTP status code ("Not Found"), or "" for a code
// without one.
std::string_view StatusText(int code);

struct HTTPRequest {
  std::string Method;
  client::URL URL;
  client::Header Header;
  // Absent: no body. Present, even empty: a body of that length.
  std::optional<std::string> Body;
  client::Context Context;
};

// The largest answer body that is read. A transport keeps at most one byte
// more and reads no further; the answer's readers refuse a longer body.
inline constexpr size_t kMaxAnswerBodyBytes = size_t{64} << 20;

struct HTTPResponse {
  int StatusCode = 0;
  std::string Status;  // "200 OK"
  std::string Proto = "HTTP/1.1";
  client::Header Header;
  std::string Body;
  // The request that this response answers (the last one, after redirects).
  std::string RequestMethod;
  client::URL RequestURL;
};

// One request, one response: no redirects, no retries.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual Result<HTTPResponse> RoundTrip(HTTPRequest const& request) = 0;
};

// Sends requests over a transport and follows redirects as Go's HTTP client
// does: at most 10; 301, 302 and 303 turn into a GET without a body (HEAD stays
// HEAD), 307 and 308 repeat the method and the body; the Authorization and
// Cookie headers are not sent on to a host other than the original one or its
// subdomains. Transport errors come back as "Post \"<url>\": <reason>", with
// the method first asked for and the URL of the request that failed.
// Shared by all threads.
class HTTPClient {
 public:
  explicit HTTPClient(std::shared_ptr<client::Transport> transport) : transport_(std::move(transport)) {}

  Result<HTTPResponse> Do(HTTPRequest request) const;
  std::shared_ptr<client::Transport> const& Transport() const { return transport_; }

 private:
  std::shared_ptr<client::Transport> transport_;
};

inline constexpr int kMaxRedirects = 10;

}  // namespace tarvenix::apiclient::client
