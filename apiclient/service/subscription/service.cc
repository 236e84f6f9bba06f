/*
 * Serves the five subscription operations by handing each call to one shared collection and
 * wrapping what comes back in the operation's output record. An error from the collection ends the
 * operation and is passed on as it is. Update alone prepares its request first, because its id
 * arrives inside the record that is also the body.
 */
#include "apiclient/service/subscription/service.h"

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"

namespace tarvenix::apiclient::subscription {
namespace {

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : subscriptions_(std::move(apiClient), "/events/subscription", "subscriptionId") {}

  // The input has no fields, so nothing of it reaches the request.
  Result<ListSubscriptionsOutput> List(client::Context const& ctx, ListSubscriptionsInput const&) override {
    auto items = subscriptions_.List(ctx);
    if (!items) return items.error();
    return ListSubscriptionsOutput{.Subscriptions = std::move(*items)};
  }

  Result<CreateSubscriptionOutput> Create(client::Context const& ctx, CreateSubscriptionInput const& input) override {
    // The whole input is the body, including an id if the record holds one.
    auto subscription = subscriptions_.Create(ctx, input);
    if (!subscription) return subscription.error();
    // An answer without items leaves Subscription empty, which still counts as success.
    return CreateSubscriptionOutput{.Subscription = std::move(*subscription)};
  }

  Result<ReadSubscriptionOutput> Read(client::Context const& ctx, ReadSubscriptionInput const& input) override {
    auto subscription = subscriptions_.Read(ctx, input.SubscriptionID);
    if (!subscription) return subscription.error();
    return ReadSubscriptionOutput{.Subscription = std::move(*subscription)};
  }

  Result<UpdateSubscriptionOutput> Update(client::Context const& ctx, UpdateSubscriptionInput const& input) override {
    // Stays empty when the input has no record, and the update is then refused before anything is
    // sent.
    std::optional<std::string> id;
    if (input.Subscription) id = input.Subscription->ID;
    // The id travels in the path only. Cleared in a copy by plain assignment,
    // so it is neither sent nor listed as a null.
    UpdateSubscriptionInput body = input;
    // The check is needed because dereferencing an empty optional is undefined.
    if (body.Subscription) body.Subscription->ID.reset();
    auto subscription = subscriptions_.Update(ctx, id, std::move(body));
    if (!subscription) return subscription.error();
    return UpdateSubscriptionOutput{.Subscription = std::move(*subscription)};
  }

  Result<DeleteSubscriptionOutput> Delete(client::Context const& ctx, DeleteSubscriptionInput const& input) override {
    if (auto st = subscriptions_.Delete(ctx, input.SubscriptionID); !st) return st.error();
    return DeleteSubscriptionOutput{};
  }

 private:
  client::Collection<Subscription> const subscriptions_;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  return std::make_unique<ServiceOp>(client::NewMerged(session.Config, configs));
}

}  // namespace tarvenix::apiclient::subscription
