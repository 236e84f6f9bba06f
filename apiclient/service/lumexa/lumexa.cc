/*
 * Holds the tables that translate load-balancer vocabulary between values and names, and the
 * readers that turn JSON into records. Reading has two stages: the JSON decoder fills a record,
 * then the CheckTimes overload for its type validates the timestamps, so a record with a malformed
 * time is never returned. Lists pass that check to the shared item decoder as a function pointer,
 * while single records call it directly. The name-to-value tables are built from the value-to-name
 * tables, which therefore have to be defined first.
 */
#include "apiclient/service/lumexa/lumexa.h"

#include <utility>

#include "apiclient/client/response.h"
#include "apiclient/client/times.h"
#include "apiclient/util/jsonutil/unmarshal.h"

namespace tarvenix::apiclient::lumexa {
namespace {

// Swaps keys and values, so {0x0303, "TLS12"} becomes {"TLS12", 0x0303}. Should two keys share a
// name, the smaller key wins, because the map is walked in ascending order and emplace does not
// overwrite.
template <class K, class V>
std::map<V, K> inverse(std::map<K, V> const& table) {
  std::map<V, K> out;
  for (auto const& [k, v] : table) out.emplace(v, k);
  return out;
}

// Uses find because the table is const and a missing value must give an empty string rather than
// an exception.
template <class K>
std::string nameOf(std::map<K, std::string> const& table, K value) {
  auto it = table.find(value);
  return it == table.end() ? std::string() : it->second;
}

// Stops at the first failure, so when both times are bad the error is about createdAt. The return
// type is fully qualified because plain Status in this namespace is the record of a target or
// runtime.
tarvenix::Status checkTimes(std::optional<std::string> const& createdAt, std::optional<std::string> const& updatedAt) {
  if (auto st = client::CheckTime(createdAt); !st) return st;
  return client::CheckTime(updatedAt);
}

// Gives the overloaded CheckTimes one address per record type, so that &checked<R> can be passed
// to the decoder without a cast to pick the overload.
template <class R>
tarvenix::Status checked(R const& record) {
  return CheckTimes(record);
}

// Wraps bare text in a response with only the body filled in, so text and HTTP answers go through
// the same decoder and the same check. The text is copied, so the caller's view need only live for
// the call.
template <class R>
Result<std::vector<R>> itemsOf(std::string_view body) {
  client::HTTPResponse response;
  response.Body = std::string(body);
  return client::DecodeItems<R>(response, &checked<R>);
}

}  // namespace

std::map<Protocol, std::string> const ProtocolName = {
    {Protocol::kTCP, "TCP"}, {Protocol::kHTTP, "HTTP"}, {Protocol::kHTTPS, "HTTPS"}, {Protocol::kHTTP2, "HTTP2"}};
// Must stay below ProtocolName: objects in one source file are initialized in order of definition,
// and an inverse taken earlier would read a map not yet constructed. The other pairs follow the
// same rule.
std::map<std::string, Protocol> const ProtocolValue = inverse(ProtocolName);
std::map<ReadinessStatus, std::string> const ReadinessStatusName = {{ReadinessStatus::kReady, "READY"},
                                                                    {ReadinessStatus::kMaintenance, "MAINTENANCE"},
                                                                    {ReadinessStatus::kDraining, "DRAINING"}};
std::map<std::string, ReadinessStatus> const ReadinessStatusValue = inverse(ReadinessStatusName);
std::map<HealthinessStatus, std::string> const HealthinessStatusName = {{HealthinessStatus::kUnknown, "UNKNOWN"},
                                                                        {HealthinessStatus::kHealthy, "HEALTHY"},
                                                                        {HealthinessStatus::kUnhealthy, "UNHEALTHY"}};
std::map<std::string, HealthinessStatus> const HealthinessStatusValue = inverse(HealthinessStatusName);
std::map<Strategy, std::string> const StrategyName = {{Strategy::kRandom, "RANDOM"},
                                                      {Strategy::kRoundRobin, "ROUNDROBIN"},
                                                      {Strategy::kLeastConn, "LEASTCONN"},
                                                      {Strategy::kIPHash, "IPHASH"}};
std::map<std::string, Strategy> const StrategyValue = inverse(StrategyName);

std::map<uint16_t, std::string> const TLSVersionName = {
    {0x0300, "SSL30"}, {0x0301, "TLS10"}, {0x0302, "TLS11"}, {0x0303, "TLS12"}};
std::map<std::string, uint16_t> const TLSVersionValue = inverse(TLSVersionName);
// The two CHACHA20_POLY1305 names end without the _SHA256 suffix of the registered IANA names, so
// a lookup by name has to use the spelling given here.
std::map<uint16_t, std::string> const TLSCipherSuiteName = {
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA"},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA"},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA"},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256"},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC007, "TLS_ECDHE_ECDSA_WITH_RC4_128_SHA"},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC011, "TLS_ECDHE_RSA_WITH_RC4_128_SHA"},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0xCCA8, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305"},
    {0xCCA9, "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305"},
};
std::map<std::string, uint16_t> const TLSCipherSuiteValue = inverse(TLSCipherSuiteName);

std::string String(Protocol value) { return nameOf(ProtocolName, value); }
std::string String(ReadinessStatus value) { return nameOf(ReadinessStatusName, value); }
std::string String(HealthinessStatus value) { return nameOf(HealthinessStatusName, value); }
std::string String(Strategy value) { return nameOf(StrategyName, value); }

tarvenix::Status CheckTimes(LoadBalancer const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(Listener const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(RoutingRule const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(Middleware const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(TargetSet const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(Target const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
// Checks the last-report time ahead of the common pair, so its error is the one returned when
// several times are bad.
tarvenix::Status CheckTimes(Runtime const& r) {
  if (auto st = client::CheckTime(r.LastReportedAt); !st) return st;
  return checkTimes(r.CreatedAt, r.UpdatedAt);
}
tarvenix::Status CheckTimes(Deployment const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }
tarvenix::Status CheckTimes(Certificate const& r) { return checkTimes(r.CreatedAt, r.UpdatedAt); }

// Generates three readers per record type by pasting the given names: (Target, target, targets)
// yields targetFromJSON, targetsFromJSON and targetsFromHttpResponse. The single reader returns a
// decoding error first and checks times only on a record that decoded.
#define TARVENIX_LUMEXA_READERS(R, one, many)                                                    \
  Result<R> one##FromJSON(std::string_view in) {                                                \
    auto record = jsonutil::UnmarshalText<R>(in);                                               \
    if (!record) return record;                                                                 \
    if (auto st = CheckTimes(*record); !st) return std::move(st).error();                       \
    return record;                                                                              \
  }                                                                                             \
  Result<std::vector<R>> many##FromJSON(std::string_view in) { return itemsOf<R>(in); }         \
  Result<std::vector<R>> many##FromHttpResponse(client::HTTPResponse const& response) {         \
    return client::DecodeItems<R>(response, &checked<R>);                                       \
  }

// These rows must match the declarations in the header, and a new type also needs its own
// CheckTimes overload.
TARVENIX_LUMEXA_READERS(LoadBalancer, balancer, balancers)
TARVENIX_LUMEXA_READERS(Listener, listener, listeners)
TARVENIX_LUMEXA_READERS(RoutingRule, routingRule, routingRules)
TARVENIX_LUMEXA_READERS(Middleware, middleware, middlewares)
TARVENIX_LUMEXA_READERS(TargetSet, targetSet, targetSets)
TARVENIX_LUMEXA_READERS(Target, target, targets)
TARVENIX_LUMEXA_READERS(Runtime, runtime, runtimes)
TARVENIX_LUMEXA_READERS(Deployment, deployment, deployments)
TARVENIX_LUMEXA_READERS(Certificate, certificate, certificates)
#undef TARVENIX_LUMEXA_READERS

}  // namespace tarvenix::apiclient::lumexa
