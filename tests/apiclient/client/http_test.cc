/*
 * These tests cover the HTTP layer below the API client: how HTTPClient follows redirects, and the
 * helpers for URLs, escaping and headers. The redirect tests script a FakeTransport and compare
 * the second request it recorded with the first one given. The others call the helpers directly
 * and need no transport.
 */
#include "apiclient/client/http.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/apiclient/client/fake_transport.h"

namespace tarvenix::apiclient::client {
namespace {

using ::testing::HasSubstr;
using testing::FakeTransport;

// An empty location leaves the header out altogether instead of sending an empty one.
HTTPResponse redirect(int status, std::string location) {
  Header h;
  if (!location.empty()) h.Set("Location", std::move(location));
  return FakeTransport::Reply(status, "", h);
}

// Carries a body and an Authorization header so that a redirect can be seen to keep or drop each.
// The URL must be valid, since the parse result is used unchecked.
HTTPRequest post(std::string url) {
  HTTPRequest r;
  r.Method = "POST";
  r.URL = *ParseURL(url);
  r.Header.Set("Authorization", "Bearer tok");
  r.Header.Set("Content-Type", "application/json");
  r.Body = "{}\n";
  return r;
}

TEST(HTTPClientRedirects, FollowsAsGoDoes) {
  struct Case {
    std::string name;
    int status;
    std::string location;
    std::string wantMethod;
    std::string wantURL;
    bool wantBody;
    bool wantAuthorization;
  };
  // 302 and 303 turn the POST into a GET without a body, while 307 and 308 repeat it as it was.
  // Authorization survives only on the same host or below it: eu.api.tarvenix.io ends in
  // ".api.tarvenix.io", but evilapi.tarvenix.io matches only without the dot and loses it.
  std::vector<Case> const cases = {
      {"FoundBecomesGet", 302, "/other?x=1", "GET", "https://api.tarvenix.io/other?x=1", false, true},
      {"SeeOtherBecomesGet", 303, "https://api.tarvenix.io/done", "GET", "https://api.tarvenix.io/done", false, true},
      {"TemporaryKeepsMethodAndBody", 307, "/again", "POST", "https://api.tarvenix.io/again", true, true},
      {"PermanentKeepsMethodAndBody", 308, "/moved", "POST", "https://api.tarvenix.io/moved", true, true},
      {"SubdomainKeepsAuthorization", 307, "https://eu.api.tarvenix.io/x", "POST", "https://eu.api.tarvenix.io/x",
       true, true},
      {"OtherHostLosesAuthorization", 302, "https://elsewhere.example/x", "GET", "https://elsewhere.example/x", false,
       false},
      {"LookalikeHostLosesAuthorization", 307, "https://evilapi.tarvenix.io/x", "POST",
       "https://evilapi.tarvenix.io/x", true, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = std::make_shared<FakeTransport>();
    transport->Queue(redirect(c.status, c.location));
    transport->Queue(FakeTransport::Reply(200, "ok"));
    HTTPClient client(transport);
    auto resp = client.Do(post("https://api.tarvenix.io/aws/ec2/group"));
    ASSERT_TRUE(resp) << resp.error().message();
    EXPECT_EQ(resp->StatusCode, 200);
    auto const sent = transport->Requests();
    ASSERT_EQ(sent.size(), 2u);
    // Index 0 is the original POST; index 1 is what the client made of the redirect.
    EXPECT_EQ(sent[1].Method, c.wantMethod);
    EXPECT_EQ(sent[1].URL.String(), c.wantURL);
    EXPECT_EQ(sent[1].Body.has_value(), c.wantBody);
    EXPECT_EQ(sent[1].Header.Has("Authorization"), c.wantAuthorization);
    EXPECT_EQ(resp->RequestURL.String(), c.wantURL);
  }
}

TEST(HTTPClientRedirects, StopsAfterTenAndKeepsARedirectWithoutLocation) {
  auto transport = std::make_shared<FakeTransport>();
  // A function is used instead of Queue because the loop needs an answer for every request,
  // however many are made.
  transport->AnswerWith([](HTTPRequest const&) -> Result<HTTPResponse> { return redirect(302, "/loop"); });
  HTTPClient client(transport);
  auto looped = client.Do(post("https://api.tarvenix.io/start"));
  ASSERT_FALSE(looped);
  // Named after the method asked for, though the redirects went on as GETs.
  EXPECT_EQ(looped.error().message(), "Post \"https://api.tarvenix.io/loop\": stopped after 10 redirects");

  auto plain = std::make_shared<FakeTransport>();
  // Only one answer is queued, so any attempt to follow this 301 would end in an error instead of
  // the response.
  plain->Queue(redirect(301, ""));
  auto resp = HTTPClient(plain).Do(post("https://api.tarvenix.io/start"));
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->StatusCode, 301);
}

TEST(URLs, ParseAndRender) {
  auto u = ParseURL("https://api.tarvenix.io:8443/some/path?a=b");
  ASSERT_TRUE(u) << u.error().message();
  EXPECT_EQ(u->Scheme, "https");
  EXPECT_EQ(u->Hostname(), "api.tarvenix.io");
  EXPECT_EQ(u->Port(), "8443");
  EXPECT_EQ(u->RequestURI(), "/some/path?a=b");

  auto v6 = ParseURL("http://[::1]:9000");
  ASSERT_TRUE(v6) << v6.error().message();
  // The brackets belong to the URL syntax and are not part of the host name.
  EXPECT_EQ(v6->Hostname(), "::1");
  EXPECT_EQ(v6->Port(), "9000");

  // In turn: no usable scheme, a bare host, a scheme other than HTTP or HTTPS, and nothing at all.
  for (std::string bad : {"::not a url", "api.tarvenix.io", "ftp://api.tarvenix.io", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseURL(bad));
  }
}

TEST(URLs, EscapingForQueryAndPath) {
  // A space becomes "+" in a query but "%20" in a path, so the two functions are not
  // interchangeable.
  EXPECT_EQ(EncodeQuery({{"b", {"x y", "z"}}, {"a", {"1/2&3=4"}}}), "a=1%2F2%263%3D4&b=x+y&b=z");
  EXPECT_EQ(EncodeQuery({}), "");
  EXPECT_EQ(EscapePath("/group/sig-1"), "/group/sig-1");
  // An existing "%2F" is left as it is, so a path that is already escaped is not escaped twice.
  EXPECT_EQ(EscapePath("/a b?c#d%2F"), "/a%20b%3Fc%23d%2F");
  EXPECT_EQ(EscapePath("/\xC3\xA9\r\n"), "/%C3%A9%0D%0A");
}

TEST(Headers, CanonicalNames) {
  Header h;
  h.Set("content-type", "a");
  h.Add("CONTENT-TYPE", "b");
  h.Set("x-request-id", "1");
  EXPECT_EQ(h.Get("Content-Type"), "a");
  // Set and Add with differently cased names reach the same entry; Get returns the first of its
  // values.
  EXPECT_EQ(*h.Values("content-type"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(h.map().begin()->first, "Content-Type");
  EXPECT_TRUE(h.Has("X-Request-Id"));
  h.Del("X-REQUEST-ID");
  EXPECT_FALSE(h.Has("x-request-id"));
  // A name containing a space is not a valid header name and comes back unchanged.
  EXPECT_EQ(CanonicalHeaderKey("bad key"), "bad key");
  EXPECT_EQ(StatusText(404), "Not Found");
  EXPECT_EQ(StatusText(299), "");
}

}  // namespace
}  // namespace tarvenix::apiclient::client
