// libcurl is opened at run time: what a process without it gets, and that the
// library every transport shares is the one loaded once.
#include "apiclient/client/curl_transport.h"

#include <cstdarg>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/client/http.h"
#include "tests/apiclient/client/loopback_server.h"

namespace tarvenix::apiclient::client {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The name must not exist on the machine running the tests; it is also looked for in the error
// text.
constexpr char kMissingLibrary[] = "libtarvenix-test-no-such-library.so.0";

TEST(CurlLibrary, AMissingLibraryIsAClearTransportError) {
  auto api = LoadCurlLibrary(kMissingLibrary);
  ASSERT_FALSE(api);
  EXPECT_EQ(api.error().kind(), ErrorKind::kTransport);
  EXPECT_THAT(api.error().message(), StartsWith("failed to load libcurl: "));
  EXPECT_THAT(api.error().message(), HasSubstr(kMissingLibrary));
}

TEST(CurlLibrary, ALibraryWithoutCurlsFunctionsIsRefused) {
  // The C library is loaded in every process and has none of them.
  auto api = LoadCurlLibrary("libc.so.6");
  ASSERT_FALSE(api);
  // The expected text stops at "curl_" so that the test does not depend on which function is
  // looked up first.
  EXPECT_THAT(api.error().message(), StartsWith("failed to load libcurl: libc.so.6 has no curl_"));
}

TEST(CurlLibrary, IsLoadedOnceForTheProcess) {
  auto first = Curl();
  ASSERT_TRUE(first) << first.error().message();
  auto second = Curl();
  ASSERT_TRUE(second);
  // Compares the two pointers, not the tables behind them, so a second load into another table
  // would fail here.
  EXPECT_EQ(*first, *second);
  EXPECT_NE((*first)->easy_perform, nullptr);
  EXPECT_NE((*first)->url_strerror, nullptr);
}

TEST(CurlTransport, WithoutLibcurlEveryRequestFailsWithTheLoadError) {
  auto missing = LoadCurlLibrary(kMissingLibrary);
  ASSERT_FALSE(missing);
  // The transport is built from the load error itself, so construction succeeds and the failure
  // appears only in RoundTrip.
  auto transport = NewCurlTransport(TransportOptions{}, missing.error());
  HTTPRequest request;
  request.Method = "GET";
  auto url = ParseURL("http://127.0.0.1:1/health");
  ASSERT_TRUE(url) << url.error().message();
  request.URL = *url;
  // The second attempt shows that the stored error is still there after it has been returned once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto response = transport->RoundTrip(request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), ErrorKind::kTransport);
    EXPECT_THAT(response.error().message(), StartsWith("failed to load libcurl: "));
  }
}

// A libcurl from before 7.85, which has no CURLOPT_PROTOCOLS_STR: every other
// option goes to the real library; the protocol masks it was given are kept.
CurlApi const* gRealCurl = nullptr;
// These are globals because olderSetopt is called through a plain function pointer and has nowhere
// else to keep state. The test sets both before use.
std::vector<long> gProtocolMasks;

// The argument must be read with the type the option expects, since a wrong va_arg type is
// undefined behaviour. libcurl numbers options in bands of 10000 by type: CURLOPT_PROTOCOLS is 181
// and so a long, CURLOPT_URL is 10002 and so a pointer. CURLOPT_PROTOCOLS_STR lies in the pointer
// band too, so it is tested first; otherwise it would be forwarded.
CURLcode olderSetopt(CURL* h, CURLoption option, ...) {
  va_list ap;
  va_start(ap, option);
  // Stays as the result for the refused option; the other branches overwrite it.
  CURLcode rc = CURLE_UNKNOWN_OPTION;
  auto const real = gRealCurl->easy_setopt;
  if (option == CURLOPT_PROTOCOLS_STR) {
    // refused, as that library does
  } else if (option < CURLOPTTYPE_OBJECTPOINT) {
    long const value = va_arg(ap, long);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (option == CURLOPT_PROTOCOLS) gProtocolMasks.push_back(value);
#pragma GCC diagnostic pop
    rc = real(h, option, value);
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = real(h, option, va_arg(ap, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = real(h, option, va_arg(ap, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = real(h, option, va_arg(ap, curl_off_t));
  } else {
    rc = real(h, option, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

TEST(CurlTransport, ALibcurlWithoutTheProtocolNamesGetsTheProtocolMask) {
  auto real = Curl();
  ASSERT_TRUE(real) << real.error().message();
  gRealCurl = *real;
  gProtocolMasks.clear();
  // A copy, so that swapping easy_setopt leaves the process-wide table alone, and static, so that
  // it outlives the transport pointing to it.
  static CurlApi older = **real;
  older.easy_setopt = &olderSetopt;

  auto server = testing::LoopbackServer::Start([](testing::ServedRequest const&) {
    return testing::ServedResponse{.body = "{}"};
  });
  ASSERT_TRUE(server) << server.error().message();
  auto transport = NewCurlTransport(TransportOptions{.Proxy = ProxyConfig{}}, &older);
  HTTPRequest request;
  request.Method = "GET";
  auto url = ParseURL((*server)->BaseURL() + "/health");
  ASSERT_TRUE(url) << url.error().message();
  request.URL = *url;
  auto response = transport->RoundTrip(request);
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->StatusCode, 200);
  // Exactly one mask is expected, with the bits for HTTP (1) and HTTPS (2), which makes 3.
  EXPECT_EQ(gProtocolMasks, std::vector<long>{CURLPROTO_HTTP | CURLPROTO_HTTPS});
}

}  // namespace
}  // namespace tarvenix::apiclient::client
