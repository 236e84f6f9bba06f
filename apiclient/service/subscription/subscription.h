// The event-subscription record as the service sends and receives it, and the
// readers that decode it from its answers.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/http.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::subscription {

// The event format: a free JSON object, kept as the service sent it.
using EventFormat = std::map<std::string, nlohmann::json>;

// clang-format off
#define TARVENIX_SUBSCRIPTION_FIELDS(FIELD)                                                 \
  FIELD(std::optional<std::string>, ID,         "id,omitempty",          SetId)         \
  FIELD(std::optional<std::string>, ResourceID, "resourceId,omitempty",  SetResourceId) \
  FIELD(std::optional<std::string>, EventType,  "eventType,omitempty",   SetEventType)  \
  FIELD(std::optional<std::string>, Protocol,   "protocol,omitempty",    SetProtocol)   \
  FIELD(std::optional<std::string>, Endpoint,   "endpoint,omitempty",    SetEndpoint)   \
  FIELD(std::optional<EventFormat>, Format,     "eventFormat,omitempty", SetFormat)
// clang-format on

// Events of one type about one resource, sent to an endpoint over a protocol.
struct Subscription : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Subscription, "subscription.Subscription", TARVENIX_SUBSCRIPTION_FIELDS)
};

// One record from a JSON object; keys the record lacks are ignored.
Result<Subscription> subscriptionFromJSON(std::string_view in);
// Every item of an answer envelope, in order; the first item that does not
// decode fails the whole read.
Result<std::vector<Subscription>> subscriptionsFromJSON(std::string_view in);
// The same, from the body of an answer.
Result<std::vector<Subscription>> subscriptionsFromHttpResponse(client::HTTPResponse const& response);

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_SUBSCRIPTION_FIELDS

}  // namespace tarvenix::apiclient::subscription
