/*
 * Implements the health-check operations on top of a client collection bound to "/healthCheck".
 * Inputs go to the collection, whose errors are passed through untouched, and a successful result
 * is moved into the matching output record. Update alone reshapes its input first, splitting the
 * id from the body. Callers reach the class only through New, which merges the configurations into
 * the client it owns.
 */
#include "apiclient/service/healthcheck/service.h"

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"

namespace tarvenix::apiclient::healthcheck {
namespace {

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : healthChecks_(std::move(apiClient), "/healthCheck", "healthCheckId") {}

  Result<ListHealthChecksOutput> List(client::Context const& ctx, ListHealthChecksInput const&) override {
    auto items = healthChecks_.List(ctx);
    if (!items) return items.error();
    return ListHealthChecksOutput{.HealthChecks = std::move(*items)};
  }

  Result<CreateHealthCheckOutput> Create(client::Context const& ctx, CreateHealthCheckInput const& input) override {
    // The whole input record is the body, so the "healthCheck" wrapper key comes from the record's
    // own field row.
    auto healthCheck = healthChecks_.Create(ctx, input);
    if (!healthCheck) return healthCheck.error();
    return CreateHealthCheckOutput{.HealthCheck = std::move(*healthCheck)};
  }

  Result<ReadHealthCheckOutput> Read(client::Context const& ctx, ReadHealthCheckInput const& input) override {
    auto healthCheck = healthChecks_.Read(ctx, input.HealthCheckID);
    if (!healthCheck) return healthCheck.error();
    // The designated initializer needs the output record to stay an aggregate; giving it a
    // constructor would break this line.
    return ReadHealthCheckOutput{.HealthCheck = std::move(*healthCheck)};
  }

  Result<UpdateHealthCheckOutput> Update(client::Context const& ctx, UpdateHealthCheckInput const& input) override {
    std::optional<std::string> id;
    // Taken from the input before the copy is cleared; with no record it stays unset and the
    // collection refuses the call.
    if (input.HealthCheck) id = input.HealthCheck->ID;
    // The id travels in the path only. Cleared in a copy by plain assignment,
    // so it is neither sent nor listed as a null.
    UpdateHealthCheckInput body = input;
    if (body.HealthCheck) body.HealthCheck->ID.reset();
    auto healthCheck = healthChecks_.Update(ctx, id, std::move(body));
    if (!healthCheck) return healthCheck.error();
    return UpdateHealthCheckOutput{.HealthCheck = std::move(*healthCheck)};
  }

  Result<DeleteHealthCheckOutput> Delete(client::Context const& ctx, DeleteHealthCheckInput const& input) override {
    if (auto st = healthChecks_.Delete(ctx, input.HealthCheckID); !st) return st.error();
    return DeleteHealthCheckOutput{};
  }

 private:
  client::Collection<HealthCheck> const healthChecks_;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  return std::make_unique<ServiceOp>(client::NewMerged(session.Config, configs));
}

}  // namespace tarvenix::apiclient::healthcheck
