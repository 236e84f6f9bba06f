/*
 * Turns text into the URLs, queries and headers that requests carry, and sends a request on
 * through redirects until an answer or an error ends the chain. Parsing goes through a short-lived
 * libcurl URL handle whose parts are copied into a plain URL, so nothing libcurl allocated
 * outlives the call. HTTPClient::Do hands each request to the transport, resolves a Location
 * against the URL just asked for, and builds the next request from the current one. Header changes
 * and lookups share one rule: the name is put in canonical form first.
 */
#include "apiclient/client/http.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>
#include <fmt/format.h>

#include "apiclient/log/quote.h"
#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::client {
namespace {

// Reads the parts of a parsed curl URL handle into a URL.
Result<URL> fromCurlURL(CURLU* h) {
  // libcurl allocates the text it returns, so it is copied and then released with curl_free. A
  // part the URL does not have comes back as nullopt.
  auto part = [h](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(h, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
  };
  URL u;
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return Error("missing host", ErrorKind::kValidation);
  u.Scheme = stringutil::ToLower(*scheme);
  // The callers parse with CURLU_NON_SUPPORT_SCHEME, which lets libcurl accept schemes it cannot
  // fetch, so other schemes are refused here.
  if (u.Scheme != "http" && u.Scheme != "https")
    return Errorf(ErrorKind::kValidation, "unsupported protocol scheme {}", log::Quote(u.Scheme));
  u.Host = *host;
  if (auto port = part(CURLUPART_PORT)) u.Host += ":" + *port;
  u.Path = part(CURLUPART_PATH).value_or("");
  u.RawQuery = part(CURLUPART_QUERY).value_or("");
  return u;
}

// Owns one libcurl URL handle for a scope. Do not copy it: both copies would clean up the same
// handle. The handle is null when allocation failed, so callers check it before use.
struct CurlURL {
  CURLU* h = curl_url();
  ~CurlURL() { curl_url_cleanup(h); }
};

Error urlError(std::string_view text, CURLUcode code) {
  return Errorf(ErrorKind::kValidation, "parse {}: {}", log::Quote(text), curl_url_strerror(code));
}

// Taking an unsigned char matters: std::isalnum is undefined for the negative values a plain char
// can hold.
bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// "/" passes, so the separators between segments survive EscapePath.
bool allowedInPath(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case '"': case '#': case '<': case '>': case '?': case '\\': case '^': case '`': case '{': case '|': case '}':
      return false;
    default:
      return true;
  }
}

constexpr std::string_view kUpperHex = "0123456789ABCDEF";

// The Go method spelling used in transport errors: "Post", "Get".
std::string errorOp(std::string_view method) {
  // "POST" becomes "P" plus "ost".
  if (method.empty()) return {};
  return std::string(1, method[0]) + stringutil::ToLower(method.substr(1));
}

// The character before the suffix must be a dot: "api.example.com" belongs to "example.com",
// "badexample.com" does not. The comparison is case-sensitive, so callers pass both names in lower
// case.
bool isSubdomainOrSame(std::string const& sub, std::string const& parent) {
  if (sub == parent) return true;
  return sub.size() > parent.size() && sub.ends_with(parent) && sub[sub.size() - parent.size() - 1] == '.';
}

}  // namespace

// ---- URL -------------------------------------------------------------------

std::string URL::String() const {
  std::string s = Scheme + "://" + Host + Path;
  if (!RawQuery.empty()) s += "?" + RawQuery;
  return s;
}

std::string URL::RequestURI() const {
  std::string s = Path.empty() ? "/" : Path;
  if (!RawQuery.empty()) s += "?" + RawQuery;
  return s;
}

std::string URL::Hostname() const {
  if (!Host.empty() && Host.front() == '[') {
    auto const close = Host.find(']');
    // For "[::1]:8080" the bracket closes at index 4, so three characters are taken: "::1".
    return Host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return Host.substr(0, Host.find(':'));
}

std::string URL::Port() const {
  // A colon inside the brackets belongs to the IPv6 address. In "[::1]" the last colon comes
  // before "]", so there is no port.
  auto const close = Host.rfind(']');
  auto const colon = Host.rfind(':');
  if (colon == std::string::npos || (close != std::string::npos && colon < close)) return {};
  return Host.substr(colon + 1);
}

Result<URL> ParseURL(std::string_view text) {
  CurlURL u;
  if (u.h == nullptr) return Error("out of memory");
  auto const rc = curl_url_set(u.h, CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return urlError(text, rc);
  auto parsed = fromCurlURL(u.h);
  // fromCurlURL's messages do not say which text was parsed, so the error is built again with the
  // text in it.
  if (!parsed) return Errorf(ErrorKind::kValidation, "parse {}: {}", log::Quote(text), parsed.error().message());
  return parsed;
}

Result<URL> ResolveReference(URL const& base, std::string_view reference) {
  CurlURL u;
  if (u.h == nullptr) return Error("out of memory");
  if (auto rc = curl_url_set(u.h, CURLUPART_URL, base.String().c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
    return urlError(base.String(), rc);
  if (auto rc = curl_url_set(u.h, CURLUPART_URL, std::string(reference).c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK)
    return urlError(reference, rc);
  auto parsed = fromCurlURL(u.h);
  if (!parsed) return Errorf(ErrorKind::kValidation, "parse {}: {}", log::Quote(reference), parsed.error().message());
  return parsed;
}

std::string QueryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Bytes are read as unsigned so that the shift below gives an index from 0 to 15. Each byte of a
  // UTF-8 character is escaped by itself: "é" becomes "%C3%A9", and "a/b c" becomes "a%2Fb+c".
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0xF];
    }
  }
  return out;
}

// A name with no values adds nothing, while an empty value still gives "name=". For example, b
// with "2" and a with "1" and "x y" gives "a=1&a=x+y&b=2".
std::string EncodeQuery(Params const& params) {
  std::string out;
  for (auto const& [name, values] : params) {
    auto const key = QueryEscape(name);
    for (auto const& value : values) {
      // Each pair writes at least "=", so an empty result reliably means that no pair came before.
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

// Unlike QueryEscape, a blank becomes "%20": "a b?c" gives "a%20b%3Fc". A literal percent sign
// must reach this as "%25", since "%" is not escaped.
std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    if (allowedInPath(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 0xF];
    }
  }
  return out;
}

// ---- Header ----------------------------------------------------------------

std::string CanonicalHeaderKey(std::string_view key) {
  // A key with a character that cannot stand in a header name stays as it is.
  for (unsigned char c : key) {
    bool const token = std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) !=
                                               std::string_view::npos;
    // Such a key is therefore stored and looked up with its case as given, so two spellings of it
    // are two entries.
    if (!token) return std::string(key);
  }
  std::string out(key);
  // True at the start and after each "-". The other letters are lowered, so "x-request-ID" becomes
  // "X-Request-Id".
  bool upper = true;
  for (auto& c : out) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

// Replaces every earlier value of the name, where Add keeps them and appends.
void Header::Set(std::string_view key, std::string value) {
  values_[CanonicalHeaderKey(key)] = std::vector<std::string>{std::move(value)};
}

void Header::Add(std::string_view key, std::string value) {
  values_[CanonicalHeaderKey(key)].push_back(std::move(value));
}

void Header::Del(std::string_view key) { values_.erase(CanonicalHeaderKey(key)); }

std::string Header::Get(std::string_view key) const {
  auto const* v = Values(key);
  return v && !v->empty() ? v->front() : std::string();
}

// The pointer leads into the map: it is null for an unknown name and must not be used after that
// name is deleted or the header is destroyed.
std::vector<std::string> const* Header::Values(std::string_view key) const {
  auto it = values_.find(CanonicalHeaderKey(key));
  return it == values_.end() ? nullptr : &it->second;
}

// ---- status texts ----------------------------------------------------------

std::string_view StatusText(int code) {
  // The phrases are string literals, so the returned view stays valid for the life of the program.
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

// ---- HTTPClient ------------------------------------------------------------

Result<HTTPResponse> HTTPClient::Do(HTTPRequest request) const {
  // Errors name the method the caller asked for, even after a redirect turned
  // the request into a GET, and the URL of the request that failed.
  std::string const op = errorOp(request.Method);
  // Validation and interruption keep their kind so that callers can tell them apart; any other
  // cause is reported as kTransport.
  auto fail = [&op](HTTPRequest const& req, Error const& cause) {
    return Error(fmt::format("{} {}: {}", op, log::Quote(req.URL.String()), cause.message()),
                 cause.kind() == ErrorKind::kValidation || cause.kind() == ErrorKind::kInterrupted
                     ? cause.kind()
                     : ErrorKind::kTransport);
  };
  if (!transport_) return fail(request, Error("no transport"));
  // Taken once, before the loop replaces the request: each hop is compared with the first host,
  // not with the one before it.
  std::string const initialHost = stringutil::ToLower(request.URL.Hostname());
  for (int redirects = 0;; ++redirects) {
    // Checked before every round trip, so a context that ends between two redirects stops the
    // chain before the next request is sent.
    if (auto err = request.Context.Err()) return fail(request, *err);
    auto response = transport_->RoundTrip(request);
    if (!response) return fail(request, response.error());
    int const code = response->StatusCode;
    bool const keepsMethod = code == 307 || code == 308;
    bool const becomesGet = code == 301 || code == 302 || code == 303;
    std::string const location = response->Header.Get("Location");
    // Other codes, such as 304, and a redirect without a Location go back to the caller as
    // ordinary answers.
    if ((!keepsMethod && !becomesGet) || location.empty()) return response;

    auto target = ResolveReference(request.URL, location);
    if (!target) return fail(request, Errorf("failed to parse Location header {}: {}", log::Quote(location),
                                             target.error().message()));
    HTTPRequest next;
    next.Method = request.Method;
    next.URL = std::move(*target);
    next.Header = request.Header;
    next.Context = request.Context;
    if (keepsMethod) {
      next.Body = request.Body;
    } else if (request.Method != kMethodGet && request.Method != kMethodHead) {
      next.Method = std::string(kMethodGet);
    }
    if (!isSubdomainOrSame(stringutil::ToLower(next.URL.Hostname()), initialHost)) {
      // Each hop copies the headers of the one before, so headers dropped here stay dropped even
      // if a later redirect leads back to the first host.
      for (auto key : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"}) next.Header.Del(key);
    }
    // The count starts at 0, so the tenth redirect is followed (10 > 10 is false) and the eleventh
    // fails, after eleven round trips. The error names the URL that would have come next.
    if (redirects + 1 > kMaxRedirects) return fail(next, Errorf("stopped after {} redirects", kMaxRedirects));
    request = std::move(next);
  }
}

}  // namespace tarvenix::apiclient::client
