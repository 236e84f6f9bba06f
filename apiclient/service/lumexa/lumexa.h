// Load-balancer records as the service sends and receives them: balancers,
// listeners, routing rules, middlewares, target sets, targets, runtimes,
// deployments and certificates; the vocabulary they carry by name
// (protocols, readiness, healthiness, routing strategies, TLS versions and
// cipher suites); and the readers that decode them from the service's
// answers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/client/http.h"
#include "apiclient/service/lumexa/tag.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::lumexa {

using TagList = std::optional<std::vector<Tag>>;
using TextList = std::optional<std::vector<std::string>>;

// ---- Records written with both keys always (an unset member as null) ----------

// clang-format off
#define TARVENIX_LUMEXA_TIMEOUTS_FIELDS(FIELD)       \
  FIELD(std::optional<int64_t>, Idle,     "idle")    \
  FIELD(std::optional<int64_t>, Draining, "draining")

// Without omitempty an unset member is still written: Readiness "READY" alone gives
// {"readiness":"READY","healthiness":null}. The texts correspond to the names in
// ReadinessStatusName and HealthinessStatusName.
#define TARVENIX_LUMEXA_STATUS_FIELDS(FIELD)                 \
  FIELD(std::optional<std::string>, Readiness,   "readiness") \
  FIELD(std::optional<std::string>, Healthiness, "healthiness")

// A certificate writes the keys of its set members only, in this order, and
// never a null.
#define TARVENIX_LUMEXA_CERTIFICATE_FIELDS(FIELD)                               \
  FIELD(std::optional<std::string>, ID,           "id,omitempty")                  \
  FIELD(std::optional<std::string>, Name,         "name,omitempty")                \
  FIELD(std::optional<std::string>, CertPEMBlock, "certificatePemBlock,omitempty") \
  FIELD(std::optional<std::string>, KeyPEMBlock,  "keyPemBlock,omitempty")         \
  FIELD(lumexa::TagList,            Tags,         "tags,omitempty")                \
  FIELD(std::optional<std::string>, CreatedAt,    "createdAt,omitempty")           \
  FIELD(std::optional<std::string>, UpdatedAt,    "updatedAt,omitempty")
// clang-format on

// The connection timeouts of a balancer, in seconds.
struct Timeouts {
  // Zero and unset are different here: Idle 60 with Draining unset is written as
  // {"idle":60,"draining":null}, while a Draining of 0 is a real value.
  TARVENIX_PLAIN_RECORD_NAMED(Timeouts, "lumexa.Timeouts", TARVENIX_LUMEXA_TIMEOUTS_FIELDS)
};

// The readiness and healthiness of a target or a runtime.
struct Status {
  // This type hides tarvenix::Status inside the namespace, which is why the functions below that
  // return a success-or-error status spell out the outer name.
  TARVENIX_PLAIN_RECORD_NAMED(Status, "lumexa.Status", TARVENIX_LUMEXA_STATUS_FIELDS)
};

// A certificate with its private key (the key is masked in every dump).
struct Certificate {
  // As a plain record it has no setters and cannot ask the service to clear a member with a null;
  // resetting a member just drops its key. It still carries the two service times, so it has a
  // CheckTimes overload like the null-aware records.
  TARVENIX_PLAIN_RECORD_NAMED(Certificate, "lumexa.Certificate", TARVENIX_LUMEXA_CERTIFICATE_FIELDS)
};

// ---- Null-aware records -------------------------------------------------------------

// clang-format off
#define TARVENIX_LUMEXA_BALANCER_FIELDS(FIELD)                                                          \
  FIELD(std::optional<std::string>,      ID,              "id,omitempty",              SetId)              \
  FIELD(std::optional<std::string>,      Name,            "name,omitempty",            SetName)            \
  FIELD(std::optional<std::string>,      Scheme,          "scheme,omitempty",          SetScheme)          \
  FIELD(std::optional<std::string>,      DNSRRType,       "dnsRrType,omitempty",       SetDNSRRType)       \
  FIELD(std::optional<std::string>,      DNSRRName,       "dnsRrName,omitempty",       SetDNSRRName)       \
  FIELD(lumexa::TextList,                DNSCNAMEAliases, "dnsCnameAliases,omitempty", SetDNSCNAMEAliases) \
  FIELD(std::optional<lumexa::Timeouts>, Timeouts,        "timeouts,omitempty",        SetTimeouts)        \
  FIELD(lumexa::TagList,                 Tags,            "tags,omitempty",            SetTags)            \
  FIELD(std::optional<std::string>,      CreatedAt,       "createdAt,omitempty",       TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,      UpdatedAt,       "updatedAt,omitempty",       TARVENIX_NO_SETTER)

// Versions and suites are held as text, not as wire numbers: MinVersion "TLS12" stands for 0x0303
// in TLSVersionValue. The flags are optional, so unset can be told apart from false.
#define TARVENIX_LUMEXA_TLS_CONFIG_FIELDS(FIELD)                                                                        \
  FIELD(lumexa::TextList,           CertificateIDs,           "certificateIds,omitempty",           SetCertificateIDs)           \
  FIELD(std::optional<std::string>, MinVersion,               "minVersion,omitempty",               SetMinVersion)               \
  FIELD(std::optional<std::string>, MaxVersion,               "maxVersion,omitempty",               SetMaxVersion)               \
  FIELD(std::optional<bool>,        SessionTicketsDisabled,   "sessionTicketsDisabled,omitempty",   SetSessionTicketsDisabled)   \
  FIELD(std::optional<bool>,        PreferServerCipherSuites, "preferServerCipherSuites,omitempty", SetPreferServerCipherSuites) \
  FIELD(lumexa::TextList,           CipherSuites,             "cipherSuites,omitempty",             SetCipherSuites)             \
  FIELD(std::optional<bool>,        InsecureSkipVerify,       "insecureSkipVerify,omitempty",       SetInsecureSkipVerify)

// Rows of null-aware records have four columns: type, member, JSON key with its options, and
// setter. Plain records take the first three only, so a row cannot be moved between the two kinds
// unchanged. Setter names do not always follow the member's spelling: BalancerID is set by
// SetBalancerId. Members marked TARVENIX_NO_SETTER are the ones that the service fills in.
#define TARVENIX_LUMEXA_LISTENER_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::string>,       ID,         "id,omitempty",         SetId)              \
  FIELD(std::optional<std::string>,       BalancerID, "balancerId,omitempty", SetBalancerId)      \
  FIELD(std::optional<std::string>,       Protocol,   "protocol,omitempty",   SetProtocol)        \
  FIELD(std::optional<int64_t>,           Port,       "port,omitempty",       SetPort)            \
  FIELD(std::optional<lumexa::TLSConfig>, TLSConfig,  "tlsConfig,omitempty",  SetTLSConfig)       \
  FIELD(lumexa::TagList,                  Tags,       "tags,omitempty",       SetTags)            \
  FIELD(std::optional<std::string>,       CreatedAt,  "createdAt,omitempty",  TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,       UpdatedAt,  "updatedAt,omitempty",  TARVENIX_NO_SETTER)

// A rule refers to its balancer, listener, middlewares and target sets by id and embeds none of
// them, so reading a rule does not bring those records along. Strategy is text such as
// "ROUNDROBIN", which StrategyValue maps to kRoundRobin.
#define TARVENIX_LUMEXA_ROUTING_RULE_FIELDS(FIELD)                                                \
  FIELD(std::optional<std::string>, ID,            "id,omitempty",            SetId)              \
  FIELD(std::optional<std::string>, BalancerID,    "balancerId,omitempty",    SetBalancerId)      \
  FIELD(std::optional<std::string>, ListenerID,    "listenerId,omitempty",    SetListenerId)      \
  FIELD(lumexa::TextList,           MiddlewareIDs, "middlewareIds,omitempty", SetMiddlewareIDs)   \
  FIELD(lumexa::TextList,           TargetSetIDs,  "targetSetIds,omitempty",  SetTargetSetIDs)    \
  FIELD(std::optional<int64_t>,     Priority,      "priority,omitempty",      SetPriority)        \
  FIELD(std::optional<std::string>, Strategy,      "strategy,omitempty",      SetStrategy)        \
  FIELD(std::optional<std::string>, Route,         "route,omitempty",         SetRoute)           \
  FIELD(lumexa::TagList,            Tags,          "tags,omitempty",          SetTags)            \
  FIELD(std::optional<std::string>, CreatedAt,     "createdAt,omitempty",     TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>, UpdatedAt,     "updatedAt,omitempty",     TARVENIX_NO_SETTER)

// A middleware's settings ("spec") are one JSON value, written as it is (not quoted).
#define TARVENIX_LUMEXA_MIDDLEWARE_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,    ID,         "id,omitempty",         SetId)              \
  FIELD(std::optional<std::string>,    BalancerID, "balancerId,omitempty", SetBalancerId)      \
  FIELD(std::optional<std::string>,    Type,       "type,omitempty",       SetType)            \
  FIELD(std::optional<int64_t>,        Priority,   "priority,omitempty",   SetPriority)        \
  FIELD(std::optional<nlohmann::json>, Spec,       "spec,omitempty",       SetSpec)            \
  FIELD(lumexa::TagList,               Tags,       "tags,omitempty",       SetTags)            \
  FIELD(std::optional<std::string>,    CreatedAt,  "createdAt,omitempty",  TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,    UpdatedAt,  "updatedAt,omitempty",  TARVENIX_NO_SETTER)

// These keys differ from those of healthcheck.Check: the thresholds are "healthyThresholdCount"
// and "unhealthyThresholdCount", and there is a "path" instead of an "endpoint". The two records
// are therefore not interchangeable on the wire.
#define TARVENIX_LUMEXA_TARGET_SET_HEALTH_CHECK_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>, Path,                    "path,omitempty",                    SetPath)                    \
  FIELD(std::optional<int64_t>,     Port,                    "port,omitempty",                    SetPort)                    \
  FIELD(std::optional<std::string>, Protocol,                "protocol,omitempty",                SetProtocol)                \
  FIELD(std::optional<int64_t>,     Timeout,                 "timeout,omitempty",                 SetTimeout)                 \
  FIELD(std::optional<int64_t>,     Interval,                "interval,omitempty",                SetInterval)                \
  FIELD(std::optional<int64_t>,     HealthyThresholdCount,   "healthyThresholdCount,omitempty",   SetHealthyThresholdCount)   \
  FIELD(std::optional<int64_t>,     UnhealthyThresholdCount, "unhealthyThresholdCount,omitempty", SetUnhealthyThresholdCount)

// The HealthCheck row names its type in full as TargetSetHealthCheck; it is unrelated to the
// record of the health-check service. The set does not list its targets: a Target points back to
// it through TargetSetID.
#define TARVENIX_LUMEXA_TARGET_SET_FIELDS(FIELD)                                                                  \
  FIELD(std::optional<std::string>,                  ID,           "id,omitempty",           SetId)              \
  FIELD(std::optional<std::string>,                  BalancerID,   "balancerId,omitempty",   SetBalancerId)      \
  FIELD(std::optional<std::string>,                  DeploymentID, "deploymentId,omitempty", SetDeploymentId)    \
  FIELD(std::optional<std::string>,                  Name,         "name,omitempty",         SetName)            \
  FIELD(std::optional<std::string>,                  Protocol,     "protocol,omitempty",     SetProtocol)        \
  FIELD(std::optional<int64_t>,                      Port,         "port,omitempty",         SetPort)            \
  FIELD(std::optional<int64_t>,                      Weight,       "weight,omitempty",       SetWeight)          \
  FIELD(std::optional<lumexa::TargetSetHealthCheck>, HealthCheck,  "healthCheck,omitempty",  SetHealthCheck)     \
  FIELD(lumexa::TagList,                             Tags,         "tags,omitempty",         SetTags)            \
  FIELD(std::optional<std::string>,                  CreatedAt,    "createdAt,omitempty",    TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,                  UpdatedAt,    "updatedAt,omitempty",    TARVENIX_NO_SETTER)

// The type is written lumexa::Status because the member is called Status too. Inside the struct
// the unqualified name would change its meaning once the member is declared, which C++ does not
// allow. The Timeouts and TLSConfig rows are qualified for the same reason.
#define TARVENIX_LUMEXA_TARGET_FIELDS(FIELD)                                                   \
  FIELD(std::optional<std::string>,    ID,          "id,omitempty",          SetId)              \
  FIELD(std::optional<std::string>,    BalancerID,  "balancerId,omitempty",  SetBalancerId)      \
  FIELD(std::optional<std::string>,    TargetSetID, "targetSetId,omitempty", SetTargetSetId)     \
  FIELD(std::optional<std::string>,    Name,        "name,omitempty",        SetName)            \
  FIELD(std::optional<std::string>,    Host,        "host,omitempty",        SetHost)            \
  FIELD(std::optional<int64_t>,        Port,        "port,omitempty",        SetPort)            \
  FIELD(std::optional<int64_t>,        Weight,      "weight,omitempty",      SetWeight)          \
  FIELD(std::optional<lumexa::Status>, Status,      "status,omitempty",      SetStatus)          \
  FIELD(lumexa::TagList,               Tags,        "tags,omitempty",        SetTags)            \
  FIELD(std::optional<std::string>,    CreatedAt,   "createdAt,omitempty",   TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,    UpdatedAt,   "updatedAt,omitempty",   TARVENIX_NO_SETTER)

// Several members differ from their JSON keys: IPAddr is "ip", LastReportedAt is "lastReported"
// and Leader is "isLeader". Those three, Version and the two record times have no setter, since
// they are reported to the caller rather than chosen by it.
#define TARVENIX_LUMEXA_RUNTIME_FIELDS(FIELD)                                                        \
  FIELD(std::optional<std::string>,    ID,             "id,omitempty",           SetId)              \
  FIELD(std::optional<std::string>,    DeploymentID,   "deploymentId,omitempty", SetDeploymentId)    \
  FIELD(std::optional<std::string>,    IPAddr,         "ip,omitempty",           TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,    Version,        "version,omitempty",      TARVENIX_NO_SETTER) \
  FIELD(std::optional<lumexa::Status>, Status,         "status,omitempty",       SetStatus)          \
  FIELD(std::optional<std::string>,    LastReportedAt, "lastReported,omitempty", TARVENIX_NO_SETTER) \
  FIELD(std::optional<bool>,           Leader,         "isLeader,omitempty",     TARVENIX_NO_SETTER) \
  FIELD(lumexa::TagList,               Tags,           "tags,omitempty",         SetTags)            \
  FIELD(std::optional<std::string>,    CreatedAt,      "createdAt,omitempty",    TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,    UpdatedAt,      "updatedAt,omitempty",    TARVENIX_NO_SETTER)

// A deployment does not list what belongs to it; target sets and runtimes carry its id in their
// own DeploymentID.
#define TARVENIX_LUMEXA_DEPLOYMENT_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::string>, ID,        "id,omitempty",        SetId)              \
  FIELD(std::optional<std::string>, Name,      "name,omitempty",      SetName)            \
  FIELD(lumexa::TagList,            Tags,      "tags,omitempty",      SetTags)            \
  FIELD(std::optional<std::string>, CreatedAt, "createdAt,omitempty", TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>, UpdatedAt, "updatedAt,omitempty", TARVENIX_NO_SETTER)
// clang-format on

// A load balancer.
struct LoadBalancer : jsonutil::ModelRecord {
  // Timeouts has to be a complete type by this point because std::optional stores it in place, so
  // the plain records stay above the null-aware ones. Clearing a member by plain assignment omits
  // it without listing it as a null.
  TARVENIX_MODEL_RECORD(LoadBalancer, "lumexa.LoadBalancer", TARVENIX_LUMEXA_BALANCER_FIELDS)
};

// The TLS settings of a listener; versions and cipher suites by name.
struct TLSConfig : jsonutil::ModelRecord {
  // Has to stay above Listener, which holds it by value in a std::optional and so needs the
  // complete type.
  TARVENIX_MODEL_RECORD(TLSConfig, "lumexa.TLSConfig", TARVENIX_LUMEXA_TLS_CONFIG_FIELDS)
};

// A port a balancer listens on.
struct Listener : jsonutil::ModelRecord {
  // Protocol is text from the ProtocolName table, for example "HTTPS". TLSConfig is optional, and
  // nothing in the record ties its presence to the protocol.
  TARVENIX_MODEL_RECORD(Listener, "lumexa.Listener", TARVENIX_LUMEXA_LISTENER_FIELDS)
};

// Where a listener sends the requests that match a route.
struct RoutingRule : jsonutil::ModelRecord {
  // MiddlewareIDs and TargetSetIDs are optional lists, so an unset list can be told apart from one
  // that is set but empty.
  TARVENIX_MODEL_RECORD(RoutingRule, "lumexa.RoutingRule", TARVENIX_LUMEXA_ROUTING_RULE_FIELDS)
};

// A processing step defined on a balancer, with a type, a priority and settings of its own.
// Routing rules select middlewares by listing their ids in MiddlewareIDs.
struct Middleware : jsonutil::ModelRecord {
  // Spec has two empty states in memory: the optional may be unset, or it may hold a JSON value
  // that is itself null. Code that reads it should test the optional before it looks at the JSON.
  TARVENIX_MODEL_RECORD(Middleware, "lumexa.Middleware", TARVENIX_LUMEXA_MIDDLEWARE_FIELDS)
};

// The health check of a target set.
struct TargetSetHealthCheck : jsonutil::ModelRecord {
  // Defined ahead of TargetSet, which stores it by value. It has no id and no times, so it travels
  // only inside a target set and needs no reader or time check of its own.
  TARVENIX_MODEL_RECORD(TargetSetHealthCheck, "lumexa.TargetSetHealthCheck",
                        TARVENIX_LUMEXA_TARGET_SET_HEALTH_CHECK_FIELDS)
};

// The targets of a deployment that a balancer's rules send to.
struct TargetSet : jsonutil::ModelRecord {
  // Links a balancer to a deployment by carrying both ids. Port, Protocol and Weight here belong
  // to the set; a Target has its own Port and Weight but no Protocol.
  TARVENIX_MODEL_RECORD(TargetSet, "lumexa.TargetSet", TARVENIX_LUMEXA_TARGET_SET_FIELDS)
};

// A host and port of a target set.
struct Target : jsonutil::ModelRecord {
  // Host is plain text and Port a separate number, so the two are never joined in this record.
  // Status is a nested plain record: once set, it writes both of its keys, with null for the one
  // that is unset.
  TARVENIX_MODEL_RECORD(Target, "lumexa.Target", TARVENIX_LUMEXA_TARGET_FIELDS)
};

// A runtime of a deployment; the service only lists and reads them.
struct Runtime : jsonutil::ModelRecord {
  // Of its three times, LastReportedAt is the one particular to runtimes, and it is validated
  // together with CreatedAt and UpdatedAt.
  TARVENIX_MODEL_RECORD(Runtime, "lumexa.Runtime", TARVENIX_LUMEXA_RUNTIME_FIELDS)
};

// A named group that target sets and runtimes refer to by id.
struct Deployment : jsonutil::ModelRecord {
  // ID, Name and Tags are the members with setters; the two times are only read back.
  TARVENIX_MODEL_RECORD(Deployment, "lumexa.Deployment", TARVENIX_LUMEXA_DEPLOYMENT_FIELDS)
};

// ---- Vocabulary --------------------------------------------------------------------
//
// Records carry these by name; the values and tables are for callers that
// need to translate.

enum class Protocol : int64_t { kTCP = 0, kHTTP = 1, kHTTPS = 2, kHTTP2 = 3 };
// The numbers serve callers only, since records carry the names. Zero is kReady, so a
// value-initialized variable already means ready; use an optional where "not known" matters.
enum class ReadinessStatus : int64_t { kReady = 0, kMaintenance = 1, kDraining = 2 };
// Here zero is kUnknown, so, unlike ReadinessStatus, a value-initialized variable claims nothing
// about health.
enum class HealthinessStatus : int64_t { kUnknown = 0, kHealthy = 1, kUnhealthy = 2 };
// A new enumerator needs a row in StrategyName. Without one String gives an empty text and the
// name cannot be looked up; StrategyValue then follows by itself, as it is built from that table.
enum class Strategy : int64_t { kRandom = 0, kRoundRobin = 1, kLeastConn = 2, kIPHash = 3 };

// Value to name, and name to value.
extern std::map<Protocol, std::string> const ProtocolName;
// Look names up with find and compare with end(): the map is const, so operator[] does not
// compile, and at() throws on an unknown name. Matching is exact, so "HTTP" is found and "http" is
// not.
extern std::map<std::string, Protocol> const ProtocolValue;
// These tables are filled at program start in lumexa.cc. Initializers of globals in other source
// files must not use them, because the order between source files is not fixed.
extern std::map<ReadinessStatus, std::string> const ReadinessStatusName;
// For example "DRAINING" gives kDraining, whose number is 2.
extern std::map<std::string, ReadinessStatus> const ReadinessStatusValue;
extern std::map<HealthinessStatus, std::string> const HealthinessStatusName;
// An entry exists for "UNKNOWN" as well, so finding a name does not mean that the health is known.
extern std::map<std::string, HealthinessStatus> const HealthinessStatusValue;
// The names have no separators: kLeastConn is "LEASTCONN" and kIPHash is "IPHASH".
extern std::map<Strategy, std::string> const StrategyName;
extern std::map<std::string, Strategy> const StrategyValue;
// TLS protocol versions and cipher suites by their wire numbers.
extern std::map<uint16_t, std::string> const TLSVersionName;
// Turns a TLSConfig version name into its number: "TLS12" gives 0x0303, which is 771. The names
// have no dot or space, so "TLS 1.2" is not found.
extern std::map<std::string, uint16_t> const TLSVersionValue;
// Covers a fixed set of suites, so a number taken from elsewhere may have no entry and the result
// of find must be tested.
extern std::map<uint16_t, std::string> const TLSCipherSuiteName;
// Translates the entries of TLSConfig::CipherSuites one at a time:
// "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256" gives 0xC02F, which is 49199.
extern std::map<std::string, uint16_t> const TLSCipherSuiteValue;

// The value's name; empty for a value without one.
std::string String(Protocol value);
// A number cast to the enum without a matching row, such as 7, gives an empty text, so test for
// that before storing the result in Status::Readiness.
std::string String(ReadinessStatus value);
std::string String(HealthinessStatus value);
// The result can be stored in RoutingRule::Strategy as it is, since both use the names of
// StrategyName.
std::string String(Strategy value);

// ---- Readers -------------------------------------------------------------------------
//
// The item readers decode one record from a JSON object (keys the record
// lacks are ignored); the body readers every item of an answer envelope, in
// order, the first item that fails failing the whole read; the answer readers
// the same from a 200 answer. Times the service set must be RFC 3339 text.

#define TARVENIX_LUMEXA_READERS(R, one, many)                                  \
  Result<R> one##FromJSON(std::string_view in);                               \
  Result<std::vector<R>> many##FromJSON(std::string_view in);                 \
  Result<std::vector<R>> many##FromHttpResponse(client::HTTPResponse const& response);

// The second and third arguments are the function name prefixes, which is why LoadBalancer is read
// by balancerFromJSON and balancersFromJSON. Timeouts, Status, TLSConfig and TargetSetHealthCheck
// have no row because they arrive nested inside other records.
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

// The checks the readers run on each record: its times are RFC 3339 text.
tarvenix::Status CheckTimes(LoadBalancer const& record);
// The nested TLSConfig has no times, so checking the listener's own two covers the whole record.
tarvenix::Status CheckTimes(Listener const& record);
tarvenix::Status CheckTimes(RoutingRule const& record);
tarvenix::Status CheckTimes(Middleware const& record);
tarvenix::Status CheckTimes(TargetSet const& record);
tarvenix::Status CheckTimes(Target const& record);
// The only overload that checks three times: LastReportedAt comes first, then CreatedAt and
// UpdatedAt.
tarvenix::Status CheckTimes(Runtime const& record);
tarvenix::Status CheckTimes(Deployment const& record);
// The overloads share no base class, so a plain record such as this one takes part just by having
// a function of this name.
tarvenix::Status CheckTimes(Certificate const& record);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_LUMEXA_TIMEOUTS_FIELDS
#undef TARVENIX_LUMEXA_STATUS_FIELDS
#undef TARVENIX_LUMEXA_CERTIFICATE_FIELDS
#undef TARVENIX_LUMEXA_BALANCER_FIELDS
#undef TARVENIX_LUMEXA_TLS_CONFIG_FIELDS
#undef TARVENIX_LUMEXA_LISTENER_FIELDS
#undef TARVENIX_LUMEXA_ROUTING_RULE_FIELDS
#undef TARVENIX_LUMEXA_MIDDLEWARE_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_HEALTH_CHECK_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_FIELDS
#undef TARVENIX_LUMEXA_TARGET_FIELDS
#undef TARVENIX_LUMEXA_RUNTIME_FIELDS
#undef TARVENIX_LUMEXA_DEPLOYMENT_FIELDS

}  // namespace tarvenix::apiclient::lumexa
