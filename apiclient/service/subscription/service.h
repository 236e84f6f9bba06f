// The event-subscription service: list, create, read, update and delete
// subscriptions on "/events/subscription".
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/service/subscription/subscription.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::subscription {

// ---- Operation records ---------------------------------------------------------
//
// Plain records, written member by member; absent members are left out, so a
// create sends {"subscription":{...}}.

// clang-format off
#define TARVENIX_SUBSCRIPTION_NO_FIELDS(FIELD)
#define TARVENIX_SUBSCRIPTION_BODY_FIELDS(FIELD) \
  FIELD(std::optional<subscription::Subscription>, Subscription, "subscription,omitempty")
#define TARVENIX_SUBSCRIPTION_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, SubscriptionID, "subscriptionId,omitempty")
#define TARVENIX_SUBSCRIPTION_LIST_FIELDS(FIELD) \
  FIELD(std::vector<subscription::Subscription>, Subscriptions, "subscriptions,omitempty")
// clang-format on

#define TARVENIX_SUBSCRIPTION_OPERATION_RECORD(Record, ROWS)           \
  struct Record {                                                      \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "subscription." #Record, ROWS) \
  }

TARVENIX_SUBSCRIPTION_OPERATION_RECORD(ListSubscriptionsInput, TARVENIX_SUBSCRIPTION_NO_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(ListSubscriptionsOutput, TARVENIX_SUBSCRIPTION_LIST_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(CreateSubscriptionInput, TARVENIX_SUBSCRIPTION_BODY_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(CreateSubscriptionOutput, TARVENIX_SUBSCRIPTION_BODY_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(ReadSubscriptionInput, TARVENIX_SUBSCRIPTION_ID_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(ReadSubscriptionOutput, TARVENIX_SUBSCRIPTION_BODY_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(UpdateSubscriptionInput, TARVENIX_SUBSCRIPTION_BODY_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(UpdateSubscriptionOutput, TARVENIX_SUBSCRIPTION_BODY_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(DeleteSubscriptionInput, TARVENIX_SUBSCRIPTION_ID_FIELDS);
TARVENIX_SUBSCRIPTION_OPERATION_RECORD(DeleteSubscriptionOutput, TARVENIX_SUBSCRIPTION_NO_FIELDS);

#undef TARVENIX_SUBSCRIPTION_OPERATION_RECORD

// ---- The service -----------------------------------------------------------------

// Only a 200 answer succeeds; any other status is the API error list of the
// answer (kind kApi, codes on the error's details). Single-record operations
// answer without a record, and without an error, when the service sends no
// items. Read, Update and Delete refuse an empty id, "." and ".." and send
// nothing, since those would address the collection or another path.
// One service may serve any number of threads.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListSubscriptionsOutput> List(client::Context const& ctx, ListSubscriptionsInput const& input) = 0;
  virtual Result<CreateSubscriptionOutput> Create(client::Context const& ctx, CreateSubscriptionInput const& input) = 0;
  virtual Result<ReadSubscriptionOutput> Read(client::Context const& ctx, ReadSubscriptionInput const& input) = 0;
  // The id of the input's record goes into the path and is left out of the
  // body (not sent, not sent as null either). The caller's input is left
  // untouched.
  virtual Result<UpdateSubscriptionOutput> Update(client::Context const& ctx, UpdateSubscriptionInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteSubscriptionOutput> Delete(client::Context const& ctx, DeleteSubscriptionInput const& input) = 0;
};

// A service on its own API client: an empty configuration with the session's
// configuration and then each of `configs` merged in, in order (later set
// values win; HTTP client, credentials and logger are shared, not copied).
std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs = {});

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_SUBSCRIPTION_NO_FIELDS
#undef TARVENIX_SUBSCRIPTION_BODY_FIELDS
#undef TARVENIX_SUBSCRIPTION_ID_FIELDS
#undef TARVENIX_SUBSCRIPTION_LIST_FIELDS

}  // namespace tarvenix::apiclient::subscription
