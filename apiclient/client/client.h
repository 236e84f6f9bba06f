// Sends API requests with a configuration: bearer token, account, headers,
// JSON body, and debug dumps of each request and response.
//
// The service operation pattern:
//   auto path = uritemplates::Expand("/healthCheck/{healthCheckId}", {{"healthCheckId", id}});
//   if (!path) return path.error();
//   auto resp = client::RequireOK(client_.Do(ctx, client::NewRequest(client::kMethodGet, *path)));
//   if (!resp) return resp.error();
//   auto items = client::DecodeItems<healthcheck::HealthCheck>(*resp);
#pragma once

#include <memory>
#include <span>

#include "apiclient/client/context.h"
#include "apiclient/client/http.h"
#include "apiclient/client/request.h"
#include "apiclient/client/response.h"
#include "apiclient/config.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

class Client {
 public:
  explicit Client(std::shared_ptr<apiclient::Config const> config) : config_(std::move(config)) {}

  // Builds the HTTP request, dumps it, sends it and dumps the response. Returns
  // the HTTP client's answer whatever its status (see RequireOK), its transport
  // error, or the error that kept the request from being built (credentials,
  // body encoding, base URL), in which case nothing was sent.
  Result<HTTPResponse> Do(Context const& ctx, Request const& request) const;

  std::shared_ptr<apiclient::Config const> const& config() const { return config_; }

 private:
  std::shared_ptr<apiclient::Config const> config_;
};

// A client on the given configuration, or on a fresh default one.
Client New(std::shared_ptr<apiclient::Config const> config = nullptr);

// A client on a configuration of its own: empty, then `base` and each of
// `configs` merged in, in order (later set values win; the HTTP client,
// credentials and logger are shared, not copied). What every API family's
// New does with the provider's session.
Client NewMerged(std::shared_ptr<apiclient::Config const> base,
                 std::span<std::shared_ptr<apiclient::Config const> const> configs);

// The request as the client would send it (for tests and tools): credentials,
// query, body and headers applied.
Result<HTTPRequest> BuildHTTPRequest(Context const& ctx, Request const& request, apiclient::Config const& config);

// The dumps written to the logger, in HTTP/1.1 wire form, with the
// Authorization value and every credential member of the body masked.
std::string DumpRequest(HTTPRequest const& request);
std::string DumpResponse(HTTPResponse const& response);

}  // namespace tarvenix::apiclient::client
