// Measures what a create pays for not being sent twice. The transport lets
// libcurl send a request again only for GET and HEAD; for a POST it checks,
// before each send, that it is the first. That check is compared with a GET
// over the same kept-alive connection, and with the other way to the same
// end, a fresh connection (TCP, CONNECT through the proxy, TLS) for each
// create. The server is on loopback behind a CONNECT proxy over TLS, as the
// end-to-end tests reach the fake API: a real network adds its round trips
// to each fresh connection on top of these figures.
//
//   create_bench [--runs N]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apiclient/client/curl_transport.h"
#include "tests/apiclient/client/loopback_server.h"

namespace {

using namespace tarvenix::apiclient;
using Clock = std::chrono::steady_clock;

constexpr char kCreated[] = R"({"request":{"id":"r"},"response":{"items":[{"id":"hc-1","name":"web"}],"count":1}})";
constexpr char kBody[] = "{\"healthCheck\":{\"name\":\"web\",\"proxyAddress\":\"http://proxy.example\"}}\n";

client::HTTPRequest request(std::string_view method) {
  client::HTTPRequest r;
  r.Method = std::string(method);
  r.URL = *client::ParseURL("https://api.tarvenix.io/healthCheck?accountId=act-bench");
  r.Header.Set("Content-Type", "application/json");
  if (method == client::kMethodPost) r.Body = kBody;
  return r;
}

// Microseconds per call: median and mean over `runs` calls, after a warm-up.
void measure(char const* name, int runs, std::function<bool()> const& call) {
  if (!call()) {
    std::fprintf(stderr, "%s: the request failed\n", name);
    std::exit(1);
  }
  std::vector<double> us;
  us.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    auto const start = Clock::now();
    if (!call()) {
      std::fprintf(stderr, "%s: the request failed\n", name);
      std::exit(1);
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  double mean = 0;
  for (double u : us) mean += u / static_cast<double>(us.size());
  std::printf("%-58s median %8.1f us   mean %8.1f us\n", name, us[us.size() / 2], mean);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 500;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
      return 2;
    }
  }
  auto cert = testing::SelfSignedCert::Create({"api.tarvenix.io"}, {});
  if (!cert) return std::fprintf(stderr, "%s\n", cert.error().message().c_str()), 1;
  auto server = testing::LoopbackServer::Start(
      [](testing::ServedRequest const&) { return testing::ServedResponse{.body = kCreated}; }, cert->get());
  if (!server) return std::fprintf(stderr, "%s\n", server.error().message().c_str()), 1;

  client::TransportOptions options;
  options.CAFile = (*cert)->CertFile();
  options.Proxy = client::ProxyConfig{.HTTPSProxy = (*server)->ProxyURL()};
  auto roundTrip = [](client::Transport& t, std::string_view method) {
    auto answer = t.RoundTrip(request(method));
    return answer && answer->StatusCode == 200;
  };

  std::printf("%d requests each, HTTPS through a CONNECT proxy on loopback\n", runs);
  auto kept = client::NewCurlTransport(options);
  measure("POST, kept-alive connection, never sent twice (the provider)", runs,
          [&] { return roundTrip(*kept, client::kMethodPost); });
  measure("GET, kept-alive connection, libcurl may send it again", runs,
          [&] { return roundTrip(*kept, client::kMethodGet); });
  measure("POST, a fresh connection for each (the alternative)", runs, [&] {
    auto fresh = client::NewCurlTransport(options);
    return roundTrip(*fresh, client::kMethodPost);
  });
  return 0;
}
