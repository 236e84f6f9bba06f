// Requests through the real libcurl transport to a server on loopback: plain
// HTTP to 127.0.0.1, HTTP through the proxy that HTTP_PROXY names, and HTTPS
// to the service's own address through the CONNECT proxy that HTTPS_PROXY
// names, verified against the certificate that SSL_CERT_FILE names.
#include <algorithm>
#include <chrono>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/stop.h"
#include "tests/apiclient/client/loopback_server.h"
#include "tests/testing/scoped_env.h"

namespace tarvenix::apiclient {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::LoopbackServer;
using testing::ServedRequest;
using testing::ServedResponse;

namespace sample {
// clang-format off
#define TARVENIX_ROUNDTRIP_CHECK_FIELDS(FIELD)                                      \
  FIELD(std::optional<std::string>, ID,        "id,omitempty",        SetId)        \
  FIELD(std::optional<std::string>, Name,      "name,omitempty",      SetName)      \
  FIELD(std::optional<int64_t>,     ProxyPort, "proxyPort,omitempty", SetProxyPort)
#define TARVENIX_ROUNDTRIP_BODY_FIELDS(FIELD)                                       \
  FIELD(std::optional<sample::Check>, Check, "healthCheck,omitempty")
// clang-format on
struct Check : jsonutil::ModelRecord {
  // Unset members are left out of the JSON, but a member set to 0 is written. PlainHttpToLoopback
  // relies on both.
  TARVENIX_MODEL_RECORD(Check, "sample.Check", TARVENIX_ROUNDTRIP_CHECK_FIELDS)
};
struct Body {
  // The single member is written under "healthCheck", the key that fakeService looks up in a POST
  // body.
  TARVENIX_PLAIN_RECORD(Body, TARVENIX_ROUNDTRIP_BODY_FIELDS)
};
}  // namespace sample

std::string pathOf(std::string target) {
  // The search for the slash starts 3 characters after the start of "://", so it finds the one
  // that ends the host. An absolute target must therefore have a path: without that slash, substr
  // throws.
  if (auto scheme = target.find("://"); scheme != std::string::npos) target = target.substr(target.find('/', scheme + 3));
  // With no query, find returns npos and substr keeps the whole text.
  return target.substr(0, target.find('?'));
}

// The service's answers: a created check echoes the body with an id; an
// unknown check is a 400 error envelope; any other read finds its check.
ServedResponse fakeService(ServedRequest const& r) {
  auto const path = pathOf(r.target);
  if (r.method == "POST" && path == "/healthCheck") {
    // With exceptions switched off, a body that does not parse gives a discarded value, which is
    // no object, and the next line falls back to an empty one.
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    auto item = body.is_object() ? body["healthCheck"] : nlohmann::json::object();
    // If the body is an object without "healthCheck", the lookup above gave null, and this
    // assignment turns that null into an object. A POST of an empty sample::Body therefore still
    // gets an id.
    item["id"] = "hc-1";
    nlohmann::json env = {{"request", {{"id", "req-post"}}}, {"response", {{"items", {item}}, {"count", 1}}}};
    return {.body = env.dump()};
  }
  if (path == "/healthCheck/hc-404") {
    nlohmann::json env = {
        {"request", {{"id", "req-404"}}},
        {"response",
         {{"errors", {{{"code", "HEALTH_CHECK_DOESNT_EXIST"}, {"message", "Health check hc-404 not found"}}}}}}};
    return {.status = 400, .reason = "Bad Request", .body = env.dump()};
  }
  // The last path segment is echoed as the id, so "/healthCheck/hc-9" answers "hc-9" and a test
  // can tell whose answer it got. PUT and DELETE requests end up here too.
  auto const id = path.substr(path.rfind('/') + 1);
  nlohmann::json env = {{"request", {{"id", "req-get"}}}, {"response", {{"items", {{{"id", id}}}}}}};
  return {.body = env.dump()};
}

// The token shows up in requests as "Bearer" plus its text in the authorization header, and the
// account as the accountId query parameter.
std::shared_ptr<Config> withCredentials(std::string const& token, std::string const& account) {
  auto cfg = std::make_shared<Config>();
  cfg->WithCredentials(credentials::NewCredentials(
      std::make_shared<credentials::StaticProvider>(credentials::Value{.Token = token, .Account = account})));
  return cfg;
}

// No proxy or trust-store settings from the machine leak into a test.
::tarvenix::testing::ScopedEnv cleanNetworkEnv() {
  // The caller must keep the result in a named variable that outlives the client, since tests add
  // their own settings through it with Set. REQUEST_METHOD is on the list because HTTP_PROXY is
  // ignored while it is set.
  return ::tarvenix::testing::ScopedEnv({{"HTTPS_PROXY", std::nullopt},
                             {"https_proxy", std::nullopt},
                             {"HTTP_PROXY", std::nullopt},
                             {"http_proxy", std::nullopt},
                             {"NO_PROXY", std::nullopt},
                             {"no_proxy", std::nullopt},
                             {"ALL_PROXY", std::nullopt},
                             {"all_proxy", std::nullopt},
                             {"REQUEST_METHOD", std::nullopt},
                             {"SSL_CERT_FILE", std::nullopt},
                             {"SSL_CERT_DIR", std::nullopt}});
}

// Reads one check by id. A failed call, an error envelope and an answer that cannot be decoded all
// come back as the error of the same result, so tests tell them apart by kind.
Result<std::vector<sample::Check>> getCheck(client::Client const& c, std::string const& id) {
  auto resp = client::RequireOK(c.Do({}, client::NewRequest(client::kMethodGet, "/healthCheck/" + id)));
  if (!resp) return std::move(resp).error();
  return client::DecodeItems<sample::Check>(*resp);
}

TEST(ClientRoundTrip, PlainHttpToLoopback) {
  auto env = cleanNetworkEnv();
  auto server = LoopbackServer::Start(fakeService);
  ASSERT_TRUE(server) << server.error().message();
  auto cfg = withCredentials("tok-1", "act-1");
  cfg->WithBaseURL((*server)->BaseURL());
  auto c = client::New(session::New({cfg})->Config);

  // Each value tests an encoding rule: "<" and ">" must be escaped on the wire and come back
  // unchanged, and port 0 must be sent as a value and not dropped as empty.
  sample::Body body{.Check = sample::Check{}.SetName("<web>").SetProxyPort(0)};
  auto created = client::RequireOK(c.Do({}, client::NewRequest(client::kMethodPost, "/healthCheck", body)));
  ASSERT_TRUE(created) << created.error().message();
  auto items = client::DecodeItems<sample::Check>(*created);
  ASSERT_TRUE(items) << items.error().message();
  ASSERT_FALSE(items->empty());
  EXPECT_EQ(items->front().ID, "hc-1");
  EXPECT_EQ(items->front().Name, "<web>");
  EXPECT_EQ(items->front().ProxyPort, 0);

  // fakeService answers this id with a 400 and an error envelope, so the error comes from
  // RequireOK and DecodeItems is not reached.
  auto missing = getCheck(c, "hc-404");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::kApi);
  EXPECT_TRUE(missing.error().HasCode("HEALTH_CHECK_DOESNT_EXIST"));
  EXPECT_EQ(missing.error().message(),
            "GET " + (*server)->BaseURL() +
                "/healthCheck/hc-404?accountId=act-1: 400 (request: \"req-404\") HEALTH_CHECK_DOESNT_EXIST: Health "
                "check hc-404 not found\n");

  // A copy taken after both calls: the POST comes first, the GET for hc-404 second.
  auto const served = (*server)->Requests();
  ASSERT_FALSE(served.empty());
  auto const& post = served.front();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, "/healthCheck?accountId=act-1");
  EXPECT_EQ(post.Header("authorization"), "Bearer tok-1");
  EXPECT_EQ(post.Header("content-type"), "application/json");
  EXPECT_EQ(post.Header("accept"), "application/json");
  EXPECT_EQ(post.Header("user-agent"), DefaultUserAgent().String());
  EXPECT_EQ(post.Header("host"), "127.0.0.1:" + std::to_string((*server)->Port()));
  // libcurl can add "Expect: 100-continue" to a request with a body on its own, and the server
  // must see no such value.
  EXPECT_EQ(post.Header("expect"), "");
  EXPECT_EQ(post.body, "{\"healthCheck\":{\"name\":\"\\u003cweb\\u003e\",\"proxyPort\":0}}\n");

  // The second call reused the first call's connection.
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[1].connection, served[0].connection);
}

// The host's stop aborts the request in flight (the server still holds it
// open) with the interrupted error, but lets a started POST finish: the
// service may be creating something, and only the answer names it. A call
// that starts after the stop is sent.
TEST(ClientRoundTrip, StopAbortsTheRequestInFlightButNotAStartedPost) {
  auto env = cleanNetworkEnv();
  // Each method gets its own server, client and signal, because a promise can be fulfilled only
  // once and the signal stays stopped.
  for (std::string const method : {std::string(client::kMethodGet), std::string(client::kMethodPost)}) {
    SCOPED_TRACE(method);
    // The two promises fix the order: the request arrives, the stop is raised, and only then may
    // the handler go on to answer. Without them the answer could win the race and the test would
    // prove nothing.
    std::promise<void> arrived;
    std::promise<void> stopped;
    std::shared_future<void> afterStop = stopped.get_future().share();
    std::atomic<bool> holdNext{true};
    auto server = LoopbackServer::Start([&](ServedRequest const& r) {
      // exchange lets the first request alone take the slow path. The later hc-after read must
      // not, since a second set_value on arrived would throw.
      if (holdNext.exchange(false)) {
        arrived.set_value();
        afterStop.wait();
        // Long enough for the transport to see the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      }
      return fakeService(r);
    });
    ASSERT_TRUE(server) << server.error().message();
    auto cfg = withCredentials("tok-1", "act-1");
    cfg->WithBaseURL((*server)->BaseURL());
    auto c = client::New(session::New({cfg})->Config);

    StopSignal signal;
    // Stops from another thread, because the test's own thread is blocked inside Do. It waits
    // until the server has the request, so the stop cannot come before the call.
    std::thread stopper([&] {
      arrived.get_future().wait();
      signal.Stop();
      stopped.set_value();
    });
    // Only a starting value, so that the result can be declared outside the block and read after
    // the scope has ended.
    Result<client::HTTPResponse> held = Error("not sent");
    {
      // Ties the token to the call in this block. The scope ends with the block, before the next
      // one is opened below.
      StopScope scope(signal.Token());
      // The GET asks for /healthCheck/hc-held, while the POST goes to /healthCheck without a body,
      // which fakeService still answers with the id hc-1.
      held = client::RequireOK(c.Do({}, client::NewRequest(method, "/healthCheck" + std::string(
                                                                    method == client::kMethodGet ? "/hc-held" : ""))));
    }
    stopper.join();
    if (method == client::kMethodPost) {
      ASSERT_TRUE(held) << held.error().message();
      auto items = client::DecodeItems<sample::Check>(*held);
      ASSERT_TRUE(items && !items->empty());
      EXPECT_EQ(items->front().ID, "hc-1");
    } else {
      ASSERT_FALSE(held);
      EXPECT_EQ(held.error().kind(), ErrorKind::kInterrupted);
      // Transport errors write the method as "Get", unlike the "GET" of API errors. Only the start
      // is compared, because the query and the reason follow.
      EXPECT_THAT(held.error().message(), StartsWith("Get \"" + (*server)->BaseURL() + "/healthCheck/hc-held?"));
      EXPECT_THAT(held.error().message(), HasSubstr(ErrInterrupted().message()));
    }

    // The token is already stopped when this scope opens, yet the read must succeed: only a stop
    // raised during a call aborts it.
    StopScope next(signal.Token());
    auto after = getCheck(c, "hc-after");
    ASSERT_TRUE(after) << after.error().message();
    ASSERT_FALSE(after->empty());
    EXPECT_EQ(after->front().ID, "hc-after");
  }
}

TEST(ClientRoundTrip, HeaderValuesCannotSmuggleLines) {
  auto env = cleanNetworkEnv();
  auto server = LoopbackServer::Start(fakeService);
  ASSERT_TRUE(server) << server.error().message();
  auto cfg = withCredentials("tok", "act");
  // Sent as it stands, the line break would end the User-Agent header and make X-Injected a header
  // of its own.
  cfg->WithBaseURL((*server)->BaseURL()).WithUserAgent("ua/1\r\nX-Injected: 1");
  auto c = client::New(session::New({cfg})->Config);
  auto resp = c.Do({}, client::NewRequest(client::kMethodGet, "/healthCheck/hc-1"));
  ASSERT_FALSE(resp);
  EXPECT_EQ(resp.error().kind(), ErrorKind::kTransport);
  EXPECT_THAT(resp.error().message(), HasSubstr("invalid header field value for \"User-Agent\""));
  // The refusal must come before anything is sent, so the server has seen no request at all.
  EXPECT_TRUE((*server)->Requests().empty());
}

TEST(ClientRoundTrip, ConcurrentCallsShareOneClient) {
  auto env = cleanNetworkEnv();
  auto server = LoopbackServer::Start(fakeService);
  ASSERT_TRUE(server) << server.error().message();
  auto cfg = withCredentials("tok", "");
  cfg->WithBaseURL((*server)->BaseURL());
  auto c = client::New(session::New({cfg})->Config);

  constexpr int kThreads = 6;
  // One slot for each thread, sized before the threads start, so each thread writes to its own
  // string and no lock is needed.
  std::vector<std::string> failures(kThreads);
  {
    // The jthreads join when this block ends, so the failures are read only after the last write.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 4; ++i) {
          // All 24 ids differ, such as "hc-2-3" for thread 2 and round 3. An answer handed to the
          // wrong thread therefore shows up as a wrong id.
          auto const id = "hc-" + std::to_string(t) + "-" + std::to_string(i);
          auto items = getCheck(c, id);
          if (!items) {
            // Recorded here and checked after the join, so that the expectations run on the test's
            // own thread.
            failures[t] = items.error().message();
            return;
          }
          if (items->empty() || items->front().ID != id) {
            failures[t] = "wrong answer for " + id;
            return;
          }
        }
      });
    }
  }
  for (auto const& f : failures) EXPECT_EQ(f, "");
}

TEST(ClientRoundTrip, HttpGoesThroughTheProxyTheEnvironmentNames) {
  auto env = cleanNetworkEnv();
  auto proxy = LoopbackServer::Start(fakeService);
  ASSERT_TRUE(proxy) << proxy.error().message();
  // Must be set before client::New, because the transport reads the environment when it is built.
  env.Set("HTTP_PROXY", (*proxy)->ProxyURL());

  auto cfg = withCredentials("tok", "act");
  cfg->WithBaseURL("http://api.tarvenix.test");  // never resolved: the proxy is asked
  auto c = client::New(session::New({cfg})->Config);
  auto items = getCheck(c, "hc-9");
  ASSERT_TRUE(items) << items.error().message();
  ASSERT_FALSE(items->empty());
  EXPECT_EQ(items->front().ID, "hc-9");
  auto const served = (*proxy)->Requests();
  ASSERT_FALSE(served.empty());
  // A proxy for plain HTTP is sent the whole URL as the target, not just the path. That is why
  // pathOf has to cut off the host.
  EXPECT_EQ(served.back().target, "http://api.tarvenix.test/healthCheck/hc-9?accountId=act");
}

TEST(ClientRoundTrip, HttpsThroughTheConnectProxyVerifiesTheServer) {
  struct Case {
    std::string name;
    std::vector<std::string> certNames;
    bool trustTheCert;
    bool wantOK;
  };
  // The call succeeds only if the certificate is trusted and also names the host; the second and
  // third cases each take away one of the two.
  std::vector<Case> const cases = {
      {"TrustedCertificateForTheHost", {"api.tarvenix.io"}, true, true},
      {"CertificateNotTrusted", {"api.tarvenix.io"}, false, false},
      {"CertificateForAnotherHost", {"other.example"}, true, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = cleanNetworkEnv();
    auto cert = testing::SelfSignedCert::Create(c.certNames, {});
    ASSERT_TRUE(cert) << cert.error().message();
    // The same loopback server plays both parts: it takes the CONNECT and then, with this
    // certificate, answers as the service inside the tunnel.
    auto proxy = LoopbackServer::Start(fakeService, cert->get());
    ASSERT_TRUE(proxy) << proxy.error().message();
    env.Set("HTTPS_PROXY", (*proxy)->ProxyURL());
    // Left unset, nothing vouches for the self-signed certificate, and the handshake must fail.
    if (c.trustTheCert) env.Set("SSL_CERT_FILE", (*cert)->CertFile());

    // The default configuration, pointed at the service's real address; its
    // transport reads the proxy and the trust store now.
    auto client = client::New(session::New({withCredentials("tok-tls", "act-tls")})->Config);
    auto items = getCheck(client, "hc-7");
    // Taken before the outcome is checked, since the CONNECT must have been made in the failing
    // cases as well.
    auto const served = (*proxy)->Requests();
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(served.front().method, "CONNECT");
    EXPECT_EQ(served.front().target, "api.tarvenix.io:443");
    if (c.wantOK) {
      ASSERT_TRUE(items) << items.error().message();
      ASSERT_FALSE(items->empty());
      EXPECT_EQ(items->front().ID, "hc-7");
      // The CONNECT and the GET inside the tunnel. The GET has a plain path as its target, because
      // it is addressed to the service and not to the proxy.
      ASSERT_EQ(served.size(), 2u);
      EXPECT_TRUE(served[1].tls);
      EXPECT_EQ(served[1].target, "/healthCheck/hc-7?accountId=act-tls");
      EXPECT_EQ(served[1].Header("authorization"), "Bearer tok-tls");
      EXPECT_EQ(served[1].Header("host"), "api.tarvenix.io");
    } else {
      ASSERT_FALSE(items);
      EXPECT_EQ(items.error().kind(), ErrorKind::kTransport);
      EXPECT_THAT(items.error().message(),
                  StartsWith("Get \"https://api.tarvenix.io/healthCheck/hc-7?accountId=act-tls\": "));
      // The token travels in the GET, so a failed verification must stop the call before that
      // request is written.
      EXPECT_EQ(served.size(), 1u);  // nothing but the CONNECT reached the server
    }
  }
}

// A kept-alive connection that the service closes after reading a request,
// without a byte of an answer: a read is sent again on a fresh connection, a
// write reaches the service once and fails with the dropped connection.
TEST(ClientRoundTrip, AConnectionClosedWithoutAnAnswerResendsOnlyReads) {
  struct Case {
    std::string_view method;
    std::string path;
    size_t wantArrivals;
    bool wantOK;
  };
  // wantArrivals counts how often the server received the request: 2 means it was dropped once and
  // sent again.
  std::vector<Case> const cases = {
      {client::kMethodPost, "/healthCheck", 1, false},
      {client::kMethodPut, "/healthCheck/hc-1", 1, false},
      {client::kMethodDelete, "/healthCheck/hc-1", 1, false},
      {client::kMethodGet, "/healthCheck/hc-1", 2, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.method);
    auto env = cleanNetworkEnv();
    std::atomic<int> arrivals{0};
    auto server = LoopbackServer::Start([&](ServedRequest const& r) {
      // The counter moves only for the request under test, because && stops before it for others,
      // so the warm-up read of hc-warm is not counted. The first match is dropped and a second one
      // gets a normal answer.
      if (r.method == c.method && pathOf(r.target) == c.path && arrivals++ == 0) return ServedResponse{.hangUp = true};
      return fakeService(r);
    });
    ASSERT_TRUE(server) << server.error().message();
    auto cfg = withCredentials("tok", "act");
    cfg->WithBaseURL((*server)->BaseURL());
    auto cl = client::New(session::New({cfg})->Config);
    ASSERT_TRUE(getCheck(cl, "hc-warm"));  // leaves a kept-alive connection

    std::optional<sample::Body> body;
    // POST and PUT carry a body, GET and DELETE do not, which selects the NewRequest overload
    // below.
    if (c.method == client::kMethodPost || c.method == client::kMethodPut) body = sample::Body{};
    auto request = body ? client::NewRequest(std::string(c.method), c.path, *body)
                        : client::NewRequest(std::string(c.method), c.path);
    auto answered = client::RequireOK(cl.Do({}, std::move(request)));

    auto const served = (*server)->Requests();
    std::vector<ServedRequest> tried;
    for (auto const& r : served)
      if (r.method == c.method && pathOf(r.target) == c.path) tried.push_back(r);
    ASSERT_EQ(tried.size(), c.wantArrivals);
    // The warm-up read was served first. Had the request opened a connection of its own, the case
    // would not cover a kept-alive connection that is dropped.
    EXPECT_EQ(tried.front().connection, served.front().connection) << "the request did not reuse the connection";
    if (c.wantOK) {
      EXPECT_TRUE(answered) << answered.error().message();
      EXPECT_NE(tried.back().connection, tried.front().connection);
      // The rest of the loop describes a failed write, so the read ends here.
      continue;
    }
    ASSERT_FALSE(answered);
    EXPECT_EQ(answered.error().kind(), ErrorKind::kTransport);
    std::string op(c.method);
    // Lower-cases all but the first letter, so "DELETE" becomes "Delete" as in transport errors.
    // The unsigned char parameter matters because std::tolower is undefined for negative values.
    std::transform(op.begin() + 1, op.end(), op.begin() + 1, [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_EQ(answered.error().message(), op + " \"" + (*server)->BaseURL() + c.path +
                                              "?accountId=act\": connection closed before an answer");
  }
}

// A kept-alive connection that the service closed while it sat idle (over
// TLS, the service's close notice waits on it) takes no further request: a
// create after it is sent once, on a fresh connection, and succeeds.
TEST(ClientRoundTrip, AConnectionTheServiceClosedWhileIdleIsNotReused) {
  struct Case {
    std::string name;
    bool tls;
  };
  std::vector<Case> const cases = {{"PlainHttp", false}, {"HttpsThroughTheConnectProxy", true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = cleanNetworkEnv();
    auto cert = testing::SelfSignedCert::Create({"api.tarvenix.io"}, {});
    ASSERT_TRUE(cert) << cert.error().message();
    auto server = LoopbackServer::Start(
        [](ServedRequest const& r) {
          ServedResponse answer = fakeService(r);
          // Closes the connection after a GET only, so the warm-up loses its connection while the
          // POST gets an ordinary answer.
          answer.closeAfter = r.method == "GET";
          return answer;
        },
        cert->get());
    ASSERT_TRUE(server) << server.error().message();
    auto cfg = withCredentials("tok", "act");
    if (c.tls) {
      // This branch keeps the default base URL, so the calls go to api.tarvenix.io, the name in
      // the certificate, through the CONNECT proxy.
      env.Set("HTTPS_PROXY", (*server)->ProxyURL());
      env.Set("SSL_CERT_FILE", (*cert)->CertFile());
    } else {
      cfg->WithBaseURL((*server)->BaseURL());
    }
    auto cl = client::New(session::New({cfg})->Config);
    ASSERT_TRUE(getCheck(cl, "hc-warm"));
    // The service has closed the connection the read came over.
    for (int i = 0; i < 500 && (*server)->Closed() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The server closes on its own time, after the client has its answer, so the loop above polls
    // for at most 500 x 10 ms = 5 seconds. Without the wait, the POST could go out before the
    // close and test something else.
    ASSERT_EQ((*server)->Closed(), 1);

    auto created = client::RequireOK(cl.Do({}, client::NewRequest(client::kMethodPost, "/healthCheck", sample::Body{})));
    EXPECT_TRUE(created) << created.error().message();
    auto const served = (*server)->Requests();
    std::vector<ServedRequest> posts;
    for (auto const& r : served)
      if (r.method == "POST") posts.push_back(r);
    // Exactly one arrival: a create that was sent twice could make two checks.
    ASSERT_EQ(posts.size(), 1u);
    // The first entry came over the closed connection in both cases, as the plain GET or as the
    // CONNECT that opened its tunnel.
    EXPECT_NE(posts.front().connection, served.front().connection);
  }
}

// An answer larger than any the service sends is read no further than the
// limit, and its reader says so, with the call and the status.
TEST(ClientRoundTrip, AnOversizedAnswerIsCutAndRefused) {
  auto env = cleanNetworkEnv();
  // A valid envelope followed by 65 << 20 blanks, which is 65 MiB and so just over the limit of 64
  // MiB. The JSON itself is fine, and only the size can cause the refusal.
  auto server = LoopbackServer::Start([](ServedRequest const&) {
    return ServedResponse{.body = R"({"response":{"items":[]}})" + std::string(65 << 20, ' ')};
  });
  ASSERT_TRUE(server) << server.error().message();
  auto cfg = withCredentials("tok", "act");
  cfg->WithBaseURL((*server)->BaseURL());
  auto cl = client::New(session::New({cfg})->Config);
  auto answered = client::RequireOK(cl.Do({}, client::NewRequest(client::kMethodGet, "/healthCheck/hc-1")));
  // RequireOK passes the cut body on, because the status is 200 and the size is judged by the
  // reader.
  ASSERT_TRUE(answered) << answered.error().message();
  // One byte more than the limit is kept on purpose: it is how DecodeItems tells a body that was
  // too large from one that fits exactly.
  EXPECT_EQ(answered->Body.size(), client::kMaxAnswerBodyBytes + 1);
  auto items = client::DecodeItems<sample::Check>(*answered);
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error().message(), "GET " + (*server)->BaseURL() +
                                         "/healthCheck/hc-1?accountId=act: 200 OK (the answer is larger than 64 MiB)");
}

}  // namespace
}  // namespace tarvenix::apiclient
