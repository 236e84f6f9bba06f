/*
 * Decodes subscriptions from a bare JSON object or from an answer envelope, leaving the parsing to
 * the shared JSON and client helpers.
 */
#include "apiclient/service/subscription/subscription.h"

#include <string>
#include <utility>

#include "apiclient/client/response.h"
#include "apiclient/util/jsonutil/unmarshal.h"

namespace tarvenix::apiclient::subscription {

Result<Subscription> subscriptionFromJSON(std::string_view in) { return jsonutil::UnmarshalText<Subscription>(in); }

Result<std::vector<Subscription>> subscriptionsFromJSON(std::string_view in) {
  // Expects the whole envelope, not a bare record as subscriptionFromJSON does.
  return client::DecodeItems<Subscription>(in);
}

Result<std::vector<Subscription>> subscriptionsFromHttpResponse(client::HTTPResponse const& response) {
  return client::DecodeItems<Subscription>(response);
}

}  // namespace tarvenix::apiclient::subscription
