/*
 * Decodes health checks by handing JSON text or an HTTP answer to the shared decoders; unlike the
 * lumexa readers, it passes no extra check to run on the decoded records.
 */
#include "apiclient/service/healthcheck/healthcheck.h"

#include <string>
#include <utility>

#include "apiclient/client/response.h"
#include "apiclient/util/jsonutil/unmarshal.h"

namespace tarvenix::apiclient::healthcheck {

Result<HealthCheck> healthCheckFromJSON(std::string_view in) { return jsonutil::UnmarshalText<HealthCheck>(in); }

Result<std::vector<HealthCheck>> healthChecksFromJSON(std::string_view in) {
  return client::DecodeItems<HealthCheck>(in);
}

Result<std::vector<HealthCheck>> healthChecksFromHttpResponse(client::HTTPResponse const& response) {
  return client::DecodeItems<HealthCheck>(response);
}

}  // namespace tarvenix::apiclient::healthcheck
