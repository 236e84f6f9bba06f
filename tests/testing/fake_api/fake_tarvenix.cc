/*
 * Brings up a test CA, a TLS server using its certificate and a proxy aimed at the server's port,
 * then builds the environment that sends a child process through them. Start runs these steps in
 * that order because each needs the result of the one before, and it returns the first error it
 * meets. ProxyUrl, Env and ConnectTargets dereference the proxy, which Start sets last.
 */
#include "tests/testing/fake_api/fake_tarvenix.h"

#include <cstring>

namespace tarvenix::fake_api {

FakeTarvenix::FakeTarvenix(TestCA ca, std::unique_ptr<FakeApi> api)
    : ca_(std::move(ca)), api_(std::move(api)), store_(std::make_unique<CollectionStore>(*api_)) {}

FakeTarvenix::~FakeTarvenix() {
  // The proxy first: closing the tunnels ends the server's kept-alive
  // connections, so that the server stops without waiting them out.
  if (proxy_) proxy_->Stop();
  if (api_) api_->Stop();
}

Result<std::unique_ptr<FakeTarvenix>> FakeTarvenix::Start() {
  auto ca = TestCA::Create();
  if (!ca) return ca.error();
  auto api = FakeApi::StartTls(ca->ServerCertFile(), ca->ServerKeyFile());
  if (!api) return api.error();
  // The constructor is private, so std::make_unique cannot call it. From here on an early return
  // runs the destructor, which stops the server even though no proxy is set yet.
  std::unique_ptr<FakeTarvenix> fake(new FakeTarvenix(std::move(*ca), std::move(*api)));
  auto proxy = ConnectProxy::Start(fake->api_->Port());
  if (!proxy) return proxy.error();
  fake->proxy_ = std::move(*proxy);
  return fake;
}

std::map<std::string, std::optional<std::string>> FakeTarvenix::Env() const {
  std::string proxy = ProxyUrl();
  return {
      {"HTTPS_PROXY", proxy},     {"https_proxy", proxy},       {"SSL_CERT_FILE", CaFile()},
      {"NO_PROXY", std::nullopt}, {"no_proxy", std::nullopt},   {"SSL_CERT_DIR", std::nullopt},
      {"ALL_PROXY", std::nullopt}, {"all_proxy", std::nullopt},
  };
}

std::vector<std::string> FakeTarvenix::Environment(char const* const* base) const {
  auto env = Env();
  std::vector<std::string> out;
  for (; base != nullptr && *base != nullptr; ++base) {
    std::string_view entry(*base);
    auto name = std::string(entry.substr(0, entry.find('=')));
    // Names that Env() maps to no value are dropped here as well and are not added back below:
    // "NO_PROXY=x" disappears, "PATH=/bin" stays.
    if (env.count(name) == 0) out.emplace_back(entry);
  }
  for (auto const& [name, value] : env)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

std::string FakeTarvenix::ProxyUrl() const { return proxy_->Url(); }

std::string const& FakeTarvenix::CaFile() const { return ca_.CaCertFile(); }

std::vector<RecordedRequest> FakeTarvenix::Requests() const { return api_->Requests(); }

std::vector<std::string> FakeTarvenix::ConnectTargets() const { return proxy_->ConnectTargets(); }

}  // namespace tarvenix::fake_api
