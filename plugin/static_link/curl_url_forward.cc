// The released plugin does not link libcurl: the API client opens it on first
// use (apiclient/client/curl_transport.h), after the start-up handshake. The
// client's URL parser calls libcurl's URL functions by name; in the plugin
// binary these definitions stand in for them and forward to the library once
// it is loaded. Linked only into the statically linked plugin, from an
// archive (plugin/CMakeLists.txt), so a binary that parses no URL carries
// none of this.
#include <string>

#include <curl/curl.h>

#include "apiclient/client/curl_transport.h"

namespace {

using tarvenix::apiclient::client::Curl;
using tarvenix::apiclient::client::CurlApi;

CurlApi const* api() {
  auto curl = Curl();
  return curl ? *curl : nullptr;
}

}  // namespace

extern "C" {

CURLU* curl_url() {
  auto const* curl = api();
  return curl != nullptr ? curl->url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
  if (handle == nullptr) return;
  if (auto const* curl = api()) curl->url_cleanup(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  auto const* curl = api();
  if (curl == nullptr || handle == nullptr) return CURLUE_BAD_HANDLE;
  return curl->url_get(handle, what, part, flags);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, char const* part, unsigned int flags) {
  auto const* curl = api();
  if (curl == nullptr || handle == nullptr) return CURLUE_BAD_HANDLE;
  return curl->url_set(handle, what, part, flags);
}

// Without the library the reason for every failed call is that it could not
// be loaded.
char const* curl_url_strerror(CURLUcode code) {
  if (auto const* curl = api()) return curl->url_strerror(code);
  static std::string const why = Curl().error().message();
  return why.c_str();
}

void curl_free(void* p) {
  if (p == nullptr) return;
  if (auto const* curl = api()) curl->free(p);
}

}  // extern "C"
