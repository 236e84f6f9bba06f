// The default Transport: libcurl, shared by all threads.
//
// One share handle keeps the connection cache, DNS cache and TLS sessions for
// every request, so connections are reused across threads and calls; easy
// handles are pooled. TLS peer and host verification are always on, TLS 1.2 at
// least; the trust store is SSL_CERT_FILE and/or SSL_CERT_DIR when set (as Go
// programs read them), else the system's. The proxy follows the environment as
// Go programs do (proxy.h). Requests go out as HTTP/1.1.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "apiclient/client/http.h"
#include "apiclient/client/proxy.h"

namespace tarvenix::apiclient::client {

struct TransportOptions {
  // Time to establish the TCP connection.
  std::chrono::milliseconds DialTimeout{30'000};
  // TCP keep-alive probe period; zero turns keep-alive probes off.
  std::chrono::milliseconds KeepAlive{30'000};
  // TLS handshake budget. libcurl has one connect budget for TCP and TLS
  // together, so the two are added into it.
  std::chrono::milliseconds TLSHandshakeTimeout{10'000};
  // Idle connections kept for reuse; libcurl limits the cache as a whole, so
  // the larger of the two counts is the cache size.
  int MaxIdleConns = 0;
  int MaxIdleConnsPerHost = 1;
  // Idle connections older than this are not reused; zero keeps libcurl's default.
  std::chrono::milliseconds IdleConnTimeout{0};
  // How long to wait for "100 Continue" when a request asks for it.
  std::chrono::milliseconds ExpectContinueTimeout{1'000};
  // Trust store overrides; empty means read SSL_CERT_FILE / SSL_CERT_DIR.
  std::string CAFile;
  std::string CAPath;
  // Proxies; absent means read the environment when the transport is made.
  std::optional<ProxyConfig> Proxy;
};

std::shared_ptr<Transport> NewCurlTransport(TransportOptions options = {});

}  // namespace tarvenix::apiclient::client
