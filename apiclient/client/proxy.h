// Proxy selection from the environment, by the rules Go programs follow:
// HTTPS_PROXY (then https_proxy) for https requests, HTTP_PROXY (then
// http_proxy) for http requests, NO_PROXY (then no_proxy) for exceptions;
// requests to localhost and loopback addresses never go through a proxy.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apiclient/client/http.h"

namespace tarvenix::apiclient::client {

struct ProxyConfig {
  std::string HTTPProxy;
  std::string HTTPSProxy;
  // Comma-separated host names, domains (".example.com" or "example.com",
  // both matching subdomains; "*.example.com" too), IP addresses and CIDR
  // ranges, each optionally with a port; "*" alone turns proxies off.
  std::string NoProxy;
  // Set in a CGI environment (REQUEST_METHOD present): HTTP_PROXY is then not
  // trusted, since a request header could have set it.
  bool CGI = false;

  using Getenv = std::function<std::optional<std::string>(std::string_view)>;
  static ProxyConfig FromEnvironment(Getenv const& getenv);
  static ProxyConfig FromEnvironment();

  // The proxy URL for a request to `url`, or nothing for a direct connection.
  // A proxy given without a scheme is taken as http://.
  std::optional<std::string> ProxyFor(URL const& url) const;
};

}  // namespace tarvenix::apiclient::client
