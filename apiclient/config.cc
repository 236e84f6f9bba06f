/*
 * Builds and combines client configurations. DefaultConfig fills a new one from the other Default
 * functions; each With setter changes one member and returns the same object, so that calls chain,
 * and Merge lays other configurations over it. An address that does not parse is stored with its
 * error rather than reported here. The setters take no lock, so changes must be finished before
 * threads share the configuration.
 */
#include "apiclient/config.h"

#include <fmt/format.h>

namespace tarvenix::apiclient {
namespace {

// The result points into `s`, so that text must outlive it; white space alone gives an empty view.
std::string_view trimSpace(std::string_view s) {
  auto const b = s.find_first_not_of(" \t\n\v\f\r");
  if (b == std::string_view::npos) return {};
  auto const e = s.find_last_not_of(" \t\n\v\f\r");
  return s.substr(b, e - b + 1);
}

// The compiler that built the client, in place of a language runtime's version.
std::string runtimeVersion() {
#if defined(__clang__)
  // Clang is tested first because it usually defines __GNUC__ too.
  return fmt::format("clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  return fmt::format("gcc {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  return "c++";
#endif
}

constexpr std::string_view osName() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#elif defined(__FreeBSD__)
  return "freebsd";
#elif defined(__OpenBSD__)
  return "openbsd";
#elif defined(__NetBSD__)
  return "netbsd";
#else
  return "unknown";
#endif
}

constexpr std::string_view archName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#elif defined(__arm__)
  return "arm";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
  // A big-endian 64-bit PowerPC build does not match here and ends as "unknown".
  return "ppc64le";
#elif defined(__s390x__)
  return "s390x";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

}  // namespace

BaseURL BaseURL::Parse(std::string_view text) {
  BaseURL out;
  out.Raw = std::string(text);
  auto parsed = client::ParseURL(text);
  if (parsed) {
    out.URL = std::move(*parsed);
  } else {
    // URL stays default-constructed in this case, so ok() has to be asked before it is used.
    out.ParseError = Errorf(ErrorKind::kValidation, "invalid base URL: {}", parsed.error().message());
  }
  return out;
}

Config& Config::WithBaseURL(std::string_view address) {
  // Before :: only types and namespaces are looked up, so this finds the struct although the
  // member of the same name hides it elsewhere.
  BaseURL = BaseURL::Parse(address);
  return *this;
}

Config& Config::WithHTTPClient(std::shared_ptr<client::HTTPClient> httpClient) {
  HTTPClient = std::move(httpClient);
  return *this;
}

Config& Config::WithCredentials(std::shared_ptr<credentials::Credentials> creds) {
  Credentials = std::move(creds);
  return *this;
}

Config& Config::WithUserAgent(std::string_view userAgent) {
  // With no earlier value, "provider/1.0" is formatted with a blank at its end, which the trim
  // drops. The trimmed view points into the formatted temporary, which lives until the string has
  // copied it.
  UserAgent = std::string(trimSpace(fmt::format("{} {}", userAgent, UserAgent)));
  return *this;
}

Config& Config::WithContentType(std::string_view contentType) {
  ContentType = std::string(contentType);
  return *this;
}

Config& Config::WithLogger(std::shared_ptr<log::Logger const> logger) {
  Logger = std::move(logger);
  return *this;
}

Config& Config::Merge(std::span<std::shared_ptr<Config const> const> configs) {
  // A member that is unset or empty cannot clear an earlier value. Pointers are shared, so the
  // objects behind them are not cloned.
  for (auto const& cfg : configs) {
    if (!cfg) continue;
    if (cfg->BaseURL) BaseURL = cfg->BaseURL;
    if (cfg->Credentials) Credentials = cfg->Credentials;
    if (cfg->HTTPClient) HTTPClient = cfg->HTTPClient;
    if (cfg->Logger) Logger = cfg->Logger;
    if (!cfg->UserAgent.empty()) UserAgent = cfg->UserAgent;
    if (!cfg->ContentType.empty()) ContentType = cfg->ContentType;
  }
  return *this;
}

Config& Config::Merge(std::initializer_list<std::shared_ptr<Config const>> configs) {
  // The list's array outlives this call, so the span over it stays valid throughout.
  return Merge(std::span<std::shared_ptr<Config const> const>(configs.begin(), configs.size()));
}

apiclient::BaseURL DefaultBaseURL() { return BaseURL::Parse(kDefaultBaseURL); }

client::TransportOptions DefaultTransportOptions() {
  // Options not set here keep the defaults of TransportOptions.
  client::TransportOptions o;
  o.DialTimeout = std::chrono::seconds(30);
  o.KeepAlive = std::chrono::seconds(30);
  o.TLSHandshakeTimeout = std::chrono::seconds(10);
  o.MaxIdleConnsPerHost = 1;
  return o;
}

std::shared_ptr<client::Transport> DefaultTransport() { return client::NewCurlTransport(DefaultTransportOptions()); }

// Each call makes a new client, so two default configurations do not share one.
std::shared_ptr<client::HTTPClient> DefaultHTTPClient() {
  return std::make_shared<client::HTTPClient>(DefaultTransport());
}

useragent::UserAgent DefaultUserAgent() {
  return useragent::New(std::string(kSDKName), std::string(kSDKVersion),
                        {runtimeVersion(), std::string(osName()), std::string(archName())});
}

std::shared_ptr<Config> DefaultConfig() {
  auto cfg = std::make_shared<Config>();
  cfg->BaseURL = DefaultBaseURL();
  cfg->HTTPClient = DefaultHTTPClient();
  cfg->UserAgent = DefaultUserAgent().String();
  cfg->ContentType = std::string(kDefaultContentType);
  cfg->Credentials = credentials::NewChainCredentials({
      std::make_shared<credentials::EnvProvider>(),
      std::make_shared<credentials::FileProvider>(),
  });
  return cfg;
}

}  // namespace tarvenix::apiclient
