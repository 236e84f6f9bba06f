// libcurl is opened at run time: what a process without it gets, and that the
// library every transport shares is the one loaded once.
#include "apiclient/client/curl_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/client/http.h"

namespace tarvenix::apiclient::client {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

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
  EXPECT_THAT(api.error().message(), StartsWith("failed to load libcurl: libc.so.6 has no curl_"));
}

TEST(CurlLibrary, IsLoadedOnceForTheProcess) {
  auto first = Curl();
  ASSERT_TRUE(first) << first.error().message();
  auto second = Curl();
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_NE((*first)->easy_perform, nullptr);
  EXPECT_NE((*first)->url_strerror, nullptr);
}

TEST(CurlTransport, WithoutLibcurlEveryRequestFailsWithTheLoadError) {
  auto missing = LoadCurlLibrary(kMissingLibrary);
  ASSERT_FALSE(missing);
  auto transport = NewCurlTransport(TransportOptions{}, missing.error());
  HTTPRequest request;
  request.Method = "GET";
  auto url = ParseURL("http://127.0.0.1:1/health");
  ASSERT_TRUE(url) << url.error().message();
  request.URL = *url;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto response = transport->RoundTrip(request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), ErrorKind::kTransport);
    EXPECT_THAT(response.error().message(), StartsWith("failed to load libcurl: "));
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::client
