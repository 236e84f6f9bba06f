// The provider's configuration and the build of its client record: the API
// client's configuration (pooled HTTP client, user agent, feature flags,
// credential chain, debug logger), one session, and the services on it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "apiclient/client/curl_transport.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/session/session.h"
#include "common/result.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {

// The host's version when the host names none (Terraform 0.11 and older).
inline constexpr std::string_view kDefaultTerraformVersion = "0.11+compatible";
// The comment of the host entry of the user agent: the host tool's web site.
inline constexpr std::string_view kTerraformWebsite = "+https://www.terraform.io";
// Where users read how to give the provider its credentials.
inline constexpr std::string_view kDocumentationURL = "https://registry.terraform.io/providers/tarvenix/tarvenix/latest/docs";
// The plugin framework this provider is built on, as the user agent names it.
inline constexpr std::string_view kPluginFrameworkName = pluginsdk::schema::kFrameworkName;
inline constexpr std::string_view kPluginFrameworkVersion = pluginsdk::schema::kFrameworkVersion;
inline constexpr std::string_view kPluginFrameworkPrerelease = pluginsdk::schema::kFrameworkPrerelease;
// Prefix of every line the API client logs.
inline constexpr std::string_view kSDKLogPrefix = "[DEBUG] [tarvenix-sdk] ";

// Configure's failure when no credentials can be found: two line feeds, then
//   No valid credentials found for Tarvenix Provider.
//   Please see <kDocumentationURL>
//   for more information on providing credentials for Tarvenix Provider.
// Built once; the same value is returned every time.
Error const& ErrNoValidCredentials();

struct Config {
  std::string Token;             // the `token` attribute; empty when not set
  std::string Account;           // the `account` attribute; empty when not set
  std::string FeatureFlags;      // the `feature_flags` attribute; empty when not set
  std::string terraformVersion;  // the host's version, or kDefaultTerraformVersion

  // Builds the provider's client record. Logs "[INFO] Configuring a new
  // Tarvenix client" and, on success, "[INFO] Tarvenix client configured".
  // Fails only when no credentials are found (ErrNoValidCredentials).
  Result<std::shared_ptr<provider::Client const>> Client() const;

  // The steps of Client, open for tests.

  // The API client's default configuration with a pooled HTTP client, the
  // provider's user agent in front of the API client's own, the credentials
  // of getCredentials and a logger that writes the API client's output as
  // "[DEBUG] [tarvenix-sdk] " lines; the session over it.
  Result<std::shared_ptr<apiclient::session::Session>> getSession() const;
  // "HashiCorp/1.0 Terraform/<version> (+https://www.terraform.io)
  // <framework>/<version> Terraform Provider Tarvenix/v2-<provider version>".
  std::string getUserAgent() const;
  // Applies FeatureFlags to the process's feature flags, then builds the
  // chain (static values when Token or Account is set, environment,
  // credentials file) and resolves it once. On failure logs "[ERROR] Failed to
  // instantiate Tarvenix client: <reason>" and returns ErrNoValidCredentials.
  Result<std::shared_ptr<apiclient::credentials::Credentials>> getCredentials() const;
};

// The transport settings of the provider's HTTP client: dial 30 s, TCP
// keep-alive 30 s, TLS handshake 10 s, at most 100 idle connections and the
// usable processors plus one per host, idle connections dropped after 90 s,
// 1 s wait for "100 Continue", proxies from the environment.
apiclient::client::TransportOptions PooledTransportOptions();

}  // namespace tarvenix::plugin::provider
