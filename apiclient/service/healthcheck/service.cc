#include "apiclient/service/healthcheck/service.h"

#include <string_view>
#include <utility>

#include "apiclient/util/uritemplates/uritemplates.h"

namespace tarvenix::apiclient::healthcheck {
namespace {

constexpr std::string_view kHealthCheckPath = "/healthCheck";
constexpr std::string_view kHealthCheckIDPath = "/healthCheck/{healthCheckId}";
constexpr std::string_view kHealthCheckIDVariable = "healthCheckId";

// The path of one health check. Its id must name one: an empty id would
// address the collection itself, and "." or ".." another path once the URL
// is normalised.
Result<std::string> healthCheckPath(std::optional<std::string> const& id) {
  if (!id || id->empty()) return Errorf(ErrorKind::kValidation, "{} must not be empty", kHealthCheckIDVariable);
  if (*id == "." || *id == "..") {
    return Errorf(ErrorKind::kValidation, "{} must not be \"{}\"", kHealthCheckIDVariable, *id);
  }
  return uritemplates::Expand(kHealthCheckIDPath, {{std::string(kHealthCheckIDVariable), *id}});
}

std::optional<HealthCheck> firstOf(std::vector<HealthCheck>& items) {
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : Client(std::move(apiClient)) {}

  Result<ListHealthChecksOutput> List(client::Context const& ctx, ListHealthChecksInput const&) override {
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodGet, kHealthCheckPath));
    if (!items) return items.error();
    return ListHealthChecksOutput{.HealthChecks = std::move(*items)};
  }

  Result<CreateHealthCheckOutput> Create(client::Context const& ctx, CreateHealthCheckInput const& input) override {
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodPost, kHealthCheckPath, input));
    if (!items) return items.error();
    return CreateHealthCheckOutput{.HealthCheck = firstOf(*items)};
  }

  Result<ReadHealthCheckOutput> Read(client::Context const& ctx, ReadHealthCheckInput const& input) override {
    auto path = healthCheckPath(input.HealthCheckID);
    if (!path) return path.error();
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!items) return items.error();
    return ReadHealthCheckOutput{.HealthCheck = firstOf(*items)};
  }

  Result<UpdateHealthCheckOutput> Update(client::Context const& ctx, UpdateHealthCheckInput& input) override {
    std::optional<std::string> id;
    if (input.HealthCheck) id = input.HealthCheck->ID;
    auto path = healthCheckPath(id);
    if (!path) return path.error();
    // The id travels in the path only. Cleared by plain assignment, so it is
    // neither sent nor listed as a null.
    input.HealthCheck->ID.reset();
    auto items = sendForRecords(ctx, client::NewRequest(client::kMethodPut, *path, input));
    if (!items) return items.error();
    return UpdateHealthCheckOutput{.HealthCheck = firstOf(*items)};
  }

  Result<DeleteHealthCheckOutput> Delete(client::Context const& ctx, DeleteHealthCheckInput const& input) override {
    auto path = healthCheckPath(input.HealthCheckID);
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodDelete, *path));
    if (!response) return response.error();
    return DeleteHealthCheckOutput{};
  }

 private:
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    return client::RequireOK(Client.Do(ctx, request));
  }

  Result<std::vector<HealthCheck>> sendForRecords(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    return healthChecksFromHttpResponse(*response);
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

}  // namespace tarvenix::apiclient::healthcheck
