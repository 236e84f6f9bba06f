// Health-check records as the service sends and receives them, and the
// readers that decode them from its answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/http.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::healthcheck {

// clang-format off
#define TARVENIX_HEALTHCHECK_CHECK_FIELDS(FIELD)                                     \
  FIELD(std::optional<std::string>, Protocol,  "protocol,omitempty",           SetProtocol)  \
  FIELD(std::optional<std::string>, Endpoint,  "endpoint,omitempty",           SetEndpoint)  \
  FIELD(std::optional<int64_t>,     Port,      "port,omitempty",               SetPort)      \
  FIELD(std::optional<int64_t>,     Interval,  "interval,omitempty",           SetInterval)  \
  FIELD(std::optional<int64_t>,     Timeout,   "timeout,omitempty",            SetTimeout)   \
  FIELD(std::optional<int64_t>,     Healthy,   "healthyThreshold,omitempty",   SetHealthy)   \
  FIELD(std::optional<int64_t>,     Unhealthy, "unhealthyThreshold,omitempty", SetUnhealthy)

#define TARVENIX_HEALTHCHECK_HEALTH_CHECK_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::string>,        ID,         "id,omitempty",           SetId)         \
  FIELD(std::optional<std::string>,        Name,       "name,omitempty",         SetName)       \
  FIELD(std::optional<std::string>,        ResourceID, "resourceId,omitempty",   SetResourceId) \
  FIELD(std::optional<healthcheck::Check>, Check,      "check,omitempty",        SetCheck)      \
  FIELD(std::optional<std::string>,        ProxyAddr,  "proxyAddress,omitempty", SetProxyAddr)  \
  FIELD(std::optional<int64_t>,            ProxyPort,  "proxyPort,omitempty",    SetProxyPort)
// clang-format on

// The probe settings of a health check.
struct Check : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Check, "healthcheck.Check", TARVENIX_HEALTHCHECK_CHECK_FIELDS)
};

// A health check of one of the user's resources, probed through a proxy.
struct HealthCheck : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(HealthCheck, "healthcheck.HealthCheck", TARVENIX_HEALTHCHECK_HEALTH_CHECK_FIELDS)
};

// One record from a JSON object; keys the record lacks are ignored.
Result<HealthCheck> healthCheckFromJSON(std::string_view in);
// Every item of an answer envelope, in order; the first item that does not
// decode fails the whole read.
Result<std::vector<HealthCheck>> healthChecksFromJSON(std::string_view in);
// The same, from the body of an answer.
Result<std::vector<HealthCheck>> healthChecksFromHttpResponse(client::HTTPResponse const& response);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_HEALTHCHECK_CHECK_FIELDS
#undef TARVENIX_HEALTHCHECK_HEALTH_CHECK_FIELDS

}  // namespace tarvenix::apiclient::healthcheck
