// The whole fake service for end-to-end tests: a test CA, the fake API serving
// a certificate for "api.tarvenix.io", and a CONNECT proxy in front of it. A
// plugin process that gets Env() reaches the fake when it talks to its real
// base URL "https://api.tarvenix.io": its HTTP library tunnels through the
// proxy, and the server's certificate verifies against the test CA.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/connect_proxy.h"
#include "tests/testing/fake_api/fake_api.h"
#include "tests/testing/fake_api/test_ca.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kApiHost = "api.tarvenix.io";

class FakeTarvenix {
 public:
  static Result<std::unique_ptr<FakeTarvenix>> Start();
  ~FakeTarvenix();  // stops the proxy, then the server

  // The variables to give the plugin process: HTTPS_PROXY and https_proxy
  // name the proxy, SSL_CERT_FILE the test CA; a name mapped to no value
  // (NO_PROXY, no_proxy, SSL_CERT_DIR, ALL_PROXY, all_proxy) must be removed,
  // so that nothing bypasses the proxy or trusts another store.
  std::map<std::string, std::optional<std::string>> Env() const;
  // base (a null-terminated "NAME=value" array such as environ) with Env()
  // applied, as "NAME=value" entries.
  std::vector<std::string> Environment(char const* const* base) const;

  std::string ProxyUrl() const;
  std::string const& CaFile() const;

  TestCA const& CA() const { return ca_; }
  FakeApi& Api() { return *api_; }
  CollectionStore& Store() { return *store_; }
  ConnectProxy& Proxy() { return *proxy_; }

  std::vector<RecordedRequest> Requests() const;
  std::vector<std::string> ConnectTargets() const;

 private:
  FakeTarvenix(TestCA ca, std::unique_ptr<FakeApi> api);

  TestCA ca_;
  std::unique_ptr<FakeApi> api_;
  std::unique_ptr<CollectionStore> store_;
  std::unique_ptr<ConnectProxy> proxy_;
};

}  // namespace tarvenix::fake_api
