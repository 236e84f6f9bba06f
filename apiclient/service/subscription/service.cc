#include "apiclient/service/subscription/service.h"

#include <string_view>
#include <utility>

#include "apiclient/util/uritemplates/uritemplates.h"

namespace tarvenix::apiclient::subscription {
namespace {

constexpr std::string_view kSubscriptionPath = "/events/subscription";
constexpr std::string_view kSubscriptionIDPath = "/events/subscription/{subscriptionId}";
constexpr std::string_view kSubscriptionIDVariable = "subscriptionId";

// The path of one subscription. Its id must name one: an empty id would
// address the collection itself, and "." or ".." another path once the URL
// is normalised.
Result<std::string> subscriptionPath(std::optional<std::string> const& id) {
  if (!id || id->empty()) return Errorf(ErrorKind::kValidation, "{} must not be empty", kSubscriptionIDVariable);
  if (*id == "." || *id == "..") {
    return Errorf(ErrorKind::kValidation, "{} must not be \"{}\"", kSubscriptionIDVariable, *id);
  }
  return uritemplates::Expand(kSubscriptionIDPath, {{std::string(kSubscriptionIDVariable), *id}});
}

std::optional<Subscription> firstOf(std::vector<Subscription>& items) {
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : Client(std::move(apiClient)) {}

  Result<ListSubscriptionsOutput> List(client::Context const& ctx, ListSubscriptionsInput const&) override {
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodGet, kSubscriptionPath));
    if (!items) return items.error();
    return ListSubscriptionsOutput{.Subscriptions = std::move(*items)};
  }

  Result<CreateSubscriptionOutput> Create(client::Context const& ctx, CreateSubscriptionInput const& input) override {
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodPost, kSubscriptionPath, input));
    if (!items) return items.error();
    return CreateSubscriptionOutput{.Subscription = firstOf(*items)};
  }

  Result<ReadSubscriptionOutput> Read(client::Context const& ctx, ReadSubscriptionInput const& input) override {
    auto path = subscriptionPath(input.SubscriptionID);
    if (!path) return path.error();
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!items) return items.error();
    return ReadSubscriptionOutput{.Subscription = firstOf(*items)};
  }

  Result<UpdateSubscriptionOutput> Update(client::Context const& ctx, UpdateSubscriptionInput& input) override {
    std::optional<std::string> id;
    if (input.Subscription) id = input.Subscription->ID;
    auto path = subscriptionPath(id);
    if (!path) return path.error();
    // The id travels in the path only. Cleared by plain assignment, so it is
    // neither sent nor listed as a null.
    input.Subscription->ID.reset();
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodPut, *path, input));
    if (!items) return items.error();
    return UpdateSubscriptionOutput{.Subscription = firstOf(*items)};
  }

  Result<DeleteSubscriptionOutput> Delete(client::Context const& ctx, DeleteSubscriptionInput const& input) override {
    auto path = subscriptionPath(input.SubscriptionID);
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodDelete, *path));
    if (!response) return response.error();
    return DeleteSubscriptionOutput{};
  }

 private:
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    return client::RequireOK(Client.Do(ctx, request));
  }

  Result<std::vector<Subscription>> sendForRecords(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    return subscriptionsFromHttpResponse(*response);
  }

  client::Client Client;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  auto config = std::make_shared<apiclient::Config>();
  config->Merge({session.Config});
  config->Merge(configs);
  return std::make_unique<ServiceOp>(client::Client(std::move(config)));
}

}  // namespace tarvenix::apiclient::subscription
