/*
 * Decides which proxy, if any, a request URL goes through. FromEnvironment fills a ProxyConfig
 * from variables; ProxyFor picks the proxy for the URL's scheme and then asks useProxy, which
 * walks the no-proxy list until an entry matches and the request goes direct. Addresses are
 * compared as 16 bytes, so different spellings of one address match.
 */
#include "apiclient/client/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::client {
namespace {

std::string_view trim(std::string_view s) {
  auto const b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto const e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// An IPv4 or IPv6 address as 16 bytes (IPv4 mapped into IPv6).
struct IP {
  std::array<unsigned char, 16> bytes{};
  bool v4 = false;
};

std::optional<IP> parseIP(std::string_view text) {
  std::string s(text);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  IP ip;
  in_addr a4{};
  if (inet_pton(AF_INET, s.c_str(), &a4) == 1) {
    ip.v4 = true;
    ip.bytes[10] = ip.bytes[11] = 0xFF;
    std::memcpy(ip.bytes.data() + 12, &a4, 4);
    return ip;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) {
    std::memcpy(ip.bytes.data(), &a6, 16);
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    ip.v4 = std::memcmp(ip.bytes.data(), kMapped, 12) == 0;
    return ip;
  }
  return std::nullopt;
}

bool isLoopback(IP const& ip) {
  if (ip.v4) return ip.bytes[12] == 127;
  static constexpr std::array<unsigned char, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return ip.bytes == kLoopback6;
}

bool prefixMatch(IP const& a, IP const& b, int bits) {
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    // The last, partial byte keeps only its high bits: with 4 bits left the mask is 0xF0.
    unsigned char const mask = bits >= 8 ? 0xFF : static_cast<unsigned char>(0xFF << (8 - bits));
    if ((a.bytes[i] & mask) != (b.bytes[i] & mask)) return false;
  }
  return true;
}

// Splits "host:port", "[v6]:port", "host" or a bare IPv6 address.
std::pair<std::string, std::string> splitHostPort(std::string_view s) {
  if (!s.empty() && s.front() == '[') {
    auto const close = s.find(']');
    if (close != std::string_view::npos) {
      std::string host(s.substr(1, close - 1));
      std::string port;
      if (close + 1 < s.size() && s[close + 1] == ':') port = std::string(s.substr(close + 2));
      return {host, port};
    }
  }
  auto const colon = s.rfind(':');
  // Only a single colon separates a port; "::1" has several and is returned whole as the host.
  if (colon != std::string_view::npos && s.find(':') == colon)
    return {std::string(s.substr(0, colon)), std::string(s.substr(colon + 1))};
  return {std::string(s), std::string()};
}

bool useProxy(ProxyConfig const& cfg, std::string const& host, std::string const& port) {
  if (host.empty()) return true;
  // localhost and loopback addresses go direct whatever the list says. The host must arrive in
  // lower case, as ProxyFor passes it.
  if (host == "localhost") return false;
  auto const ip = parseIP(host);
  if (ip && isLoopback(*ip)) return false;

  std::string_view list = cfg.NoProxy;
  while (!list.empty()) {
    auto const comma = list.find(',');
    auto entry = stringutil::ToLower(trim(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return false;

    // CIDR range
    if (auto slash = entry.find('/'); slash != std::string::npos) {
      auto net = parseIP(entry.substr(0, slash));
      char* end = nullptr;
      long const bits = std::strtol(entry.c_str() + slash + 1, &end, 10);
      if (net && end && *end == '\0' && bits >= 0 && bits <= (net->v4 ? 32 : 128)) {
        if (ip && ip->v4 == net->v4 && prefixMatch(*ip, *net, static_cast<int>(net->v4 ? bits + 96 : bits)))
          return false;
        continue;
      }
    }
    // A bare IP address
    if (auto entryIP = parseIP(entry)) {
      if (ip && ip->bytes == entryIP->bytes) return false;
      continue;
    }
    auto [entryHost, entryPort] = splitHostPort(entry);
    if (auto entryIP = parseIP(entryHost)) {
      if (ip && ip->bytes == entryIP->bytes && (entryPort.empty() || entryPort == port)) return false;
      continue;
    }
    if (entryHost.empty()) continue;
    bool matchHost = false;
    // "*.example.com" and ".example.com" match subdomains only; "example.com" gets a leading dot
    // for the suffix test and also matches the name itself.
    if (entryHost.starts_with("*.")) entryHost = entryHost.substr(1);
    if (entryHost.front() != '.') {
      matchHost = true;
      entryHost = "." + entryHost;
    }
    bool const hostMatches = host.ends_with(entryHost) || (matchHost && host == entryHost.substr(1));
    if (hostMatches && (entryPort.empty() || entryPort == port)) return false;
  }
  return true;
}

std::optional<std::string> firstSet(ProxyConfig::Getenv const& getenv, std::string_view a, std::string_view b) {
  for (auto name : {a, b}) {
    // A variable set to an empty text counts as unset, so the second name is still tried.
    if (auto v = getenv(name); v && !v->empty()) return v;
  }
  return std::nullopt;
}

}  // namespace

ProxyConfig ProxyConfig::FromEnvironment(Getenv const& getenv) {
  ProxyConfig cfg;
  cfg.HTTPProxy = firstSet(getenv, "HTTP_PROXY", "http_proxy").value_or("");
  cfg.HTTPSProxy = firstSet(getenv, "HTTPS_PROXY", "https_proxy").value_or("");
  cfg.NoProxy = firstSet(getenv, "NO_PROXY", "no_proxy").value_or("");
  auto requestMethod = getenv("REQUEST_METHOD");
  cfg.CGI = requestMethod && !requestMethod->empty();
  return cfg;
}

ProxyConfig ProxyConfig::FromEnvironment() {
  return FromEnvironment([](std::string_view name) -> std::optional<std::string> {
    char const* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  });
}

std::optional<std::string> ProxyConfig::ProxyFor(URL const& url) const {
  std::string proxy;
  if (url.Scheme == "https") {
    proxy = HTTPSProxy;
  } else if (url.Scheme == "http") {
    // CGI servers pass request headers as HTTP_ variables, so a "Proxy" header would show up as
    // HTTP_PROXY. Under CGI, http URLs therefore go direct, while https URLs still use HTTPSProxy.
    if (CGI) return std::nullopt;
    proxy = HTTPProxy;
  }
  if (proxy.empty()) return std::nullopt;

  std::string const host = stringutil::ToLower(url.Hostname());
  std::string port = url.Port();
  // The default port is filled in so that a no-proxy entry such as "example.com:443" matches an
  // https URL that names no port.
  if (port.empty()) port = url.Scheme == "https" ? "443" : "80";
  if (!useProxy(*this, host, port)) return std::nullopt;

  // "proxy.example:3128" and other texts without a scheme mean http://.
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  return proxy;
}

}  // namespace tarvenix::apiclient::client
