#include "plugin/provider/config.h"

#include <sched.h>

#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apiclient/client/http.h"
#include "apiclient/config.h"
#include "apiclient/featureflag/featureflag.h"
#include "apiclient/log/log.h"
#include "apiclient/service/healthcheck/service.h"
#include "apiclient/service/managedinstance/managedinstance.h"
#include "apiclient/service/quarn/service.h"
#include "apiclient/service/lumexa/service.h"
#include "apiclient/service/subscription/service.h"
#include "apiclient/service/vandrell/service.h"
#include "apiclient/util/useragent/useragent.h"
#include "plugin/commons/log.h"
#include "plugin/version/version.h"

namespace tarvenix::plugin::provider {
namespace {

namespace credentials = apiclient::credentials;
namespace useragent = apiclient::useragent;

// The processors this process may run on (its CPU affinity), at least one.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// The API client's logger: each entry as one "[DEBUG] [tarvenix-sdk] " line.
void sdkLogLine(std::string_view format, fmt::format_args args) {
  std::string text;
  try {
    text = fmt::vformat(format, args);
  } catch (fmt::format_error const&) {
    // A format the values do not fit: keep the entry rather than lose it.
    text = std::string(format);
  }
  commons::LogLine(fmt::format("{}{}", kSDKLogPrefix, text));
}

}  // namespace

Error const& ErrNoValidCredentials() {
  static Error const err(ErrorKind::kCredentials,
                         fmt::format("\n\nNo valid credentials found for Tarvenix Provider.\n"
                                     "Please see {}\n"
                                     "for more information on providing credentials for Tarvenix Provider.",
                                     kDocumentationURL),
                         {});
  return err;
}

apiclient::client::TransportOptions PooledTransportOptions() {
  using std::chrono::milliseconds;
  apiclient::client::TransportOptions options;
  options.DialTimeout = milliseconds(30'000);
  options.KeepAlive = milliseconds(30'000);
  options.TLSHandshakeTimeout = milliseconds(10'000);
  options.MaxIdleConns = 100;
  options.MaxIdleConnsPerHost = usableProcessors() + 1;
  options.IdleConnTimeout = milliseconds(90'000);
  options.ExpectContinueTimeout = milliseconds(1'000);
  options.Proxy.reset();  // from the environment
  return options;
}

std::string Config::getUserAgent() const {
  std::string framework(kPluginFrameworkVersion);
  if (!kPluginFrameworkPrerelease.empty()) framework = fmt::format("{}-{}", framework, kPluginFrameworkPrerelease);
  return useragent::String({
      useragent::New("HashiCorp", "1.0"),
      useragent::New("Terraform", terraformVersion, {std::string(kTerraformWebsite)}),
      useragent::New(std::string(kPluginFrameworkName), framework),
      useragent::New("Terraform Provider Tarvenix", "v2-" + version::SemVer().String()),
  });
}

Result<std::shared_ptr<credentials::Credentials>> Config::getCredentials() const {
  // First, so that the chain below already sees the flags.
  apiclient::featureflag::Set(FeatureFlags);

  std::vector<std::shared_ptr<credentials::Provider>> chain;
  if (!Token.empty() || !Account.empty()) {
    credentials::Value value;
    value.Token = Token;
    value.Account = Account;
    chain.push_back(std::make_shared<credentials::StaticProvider>(std::move(value)));
  }
  chain.push_back(std::make_shared<credentials::EnvProvider>());
  chain.push_back(std::make_shared<credentials::FileProvider>());

  // A new cache retrieves on its first Get; that one call validates the chain
  // and fills the cache, so requests do not read the environment or the file
  // again.
  auto creds = credentials::NewChainCredentials(std::move(chain));
  if (auto value = creds->Get(); !value) {
    commons::Logf("[ERROR] Failed to instantiate Tarvenix client: {}", value.error());
    return ErrNoValidCredentials();
  }
  return creds;
}

Result<std::shared_ptr<apiclient::session::Session>> Config::getSession() const {
  auto config = apiclient::DefaultConfig();
  config->WithHTTPClient(
      std::make_shared<apiclient::client::HTTPClient>(apiclient::client::NewCurlTransport(PooledTransportOptions())));
  config->WithUserAgent(getUserAgent());

  auto creds = getCredentials();
  if (!creds) return std::move(creds).error();
  config->WithCredentials(std::move(*creds));

  config->WithLogger(std::make_shared<apiclient::log::LoggerFunc>(sdkLogLine));

  return apiclient::session::New({std::shared_ptr<apiclient::Config const>(std::move(config))});
}

Result<std::shared_ptr<Client const>> Config::Client() const {
  commons::LogLine("[INFO] Configuring a new Tarvenix client");

  auto sess = getSession();
  if (!sess) return std::move(sess).error();
  auto const& session = **sess;

  auto client = std::make_shared<provider::Client>();
  // In this order: group root, health check, subscription, load balancer,
  // container-cluster root, managed-instance root; the EMR cluster scaler
  // (before the cluster root) joins as its API family lands.
  client->vandrell = apiclient::vandrell::New(session);
  client->healthCheck = apiclient::healthcheck::New(session);
  client->subscription = apiclient::subscription::New(session);
  client->lumexa = apiclient::lumexa::New(session);
  client->quarn = apiclient::quarn::New(session);
  client->managedInstance = apiclient::managedinstance::New(session);

  commons::LogLine("[INFO] Tarvenix client configured");
  return std::shared_ptr<provider::Client const>(std::move(client));
}

}  // namespace tarvenix::plugin::provider
