// The default Transport: libcurl, shared by all threads.
//
// One share handle keeps the connection cache, DNS cache and TLS sessions for
// every request, so connections are reused across threads and calls; easy
// handles are pooled. TLS peer and host verification are always on, TLS 1.2 at
// least; the trust store is SSL_CERT_FILE and/or SSL_CERT_DIR when set (as Go
// programs read them), else the system's. The proxy follows the environment as
// Go programs do (proxy.h). Requests go out as HTTP/1.1. libcurl's own resend
// of a request whose kept-alive connection closed without an answer is kept
// for GET and HEAD only: any other request fails with "connection closed
// before an answer" rather than reach the service twice. An answer body
// longer than kMaxAnswerBodyBytes is cut one byte past it (http.h).
//
// It needs libcurl 7.80 or later; before 7.85 the allowed protocols are set
// with the older bit mask.
//
// The transport reaches libcurl through Curl(), which opens it with dlopen on
// first use: the released plugin does not link libcurl at all (its first
// request comes after the start-up handshake, which the host waits for), so a
// plugin process that never talks to the service never maps libcurl and its
// two dozen dependencies. There, the libcurl URL functions that http.cc calls
// by name forward to the same library (pluginsdk/server/static_link).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "common/result.h"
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

// The libcurl entry points this library calls, resolved from a loaded libcurl.
struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_share_init) share_init = nullptr;
  decltype(&::curl_share_setopt) share_setopt = nullptr;
  decltype(&::curl_share_cleanup) share_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
};

// Opens the named shared library and resolves every entry point; the error
// reads "failed to load libcurl: ..." with the loader's reason. The library
// stays loaded for the life of the process.
Result<CurlApi> LoadCurlLibrary(char const* soname);

// The process's libcurl ("libcurl.so.4"), loaded and globally initialised on
// the first call; every later call gives the first answer.
Result<CurlApi const*> Curl();

// A transport over the given libcurl, or one whose every request fails with
// the load error (kTransport).
std::shared_ptr<Transport> NewCurlTransport(TransportOptions options, Result<CurlApi const*> curl);

}  // namespace tarvenix::apiclient::client
