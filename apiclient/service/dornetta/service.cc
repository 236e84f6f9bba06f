/*
 * Forwards scaler operations to a client collection bound to one REST path and wraps what comes
 * back in the operation's output record. A call on the service goes through the collection, and an
 * error from it is returned unchanged before an output is built. Reading the cluster behind a
 * scaler is the exception: it builds its own request and decodes a different record type. The
 * collection is the only state, set once at construction.
 */
#include "apiclient/service/dornetta/service.h"

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"
#include "apiclient/client/request.h"
#include "apiclient/client/response.h"

namespace tarvenix::apiclient::dornetta {
namespace {

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : scalers_(std::move(apiClient), "/aws/emr/dornetta", "dornettaId") {}

  // The input is unnamed because its record has no fields, so there is no filter to pass on.
  Result<ListScalersOutput> List(client::Context const& ctx, ListScalersInput const&) override {
    auto items = scalers_.List(ctx);
    if (!items) return items.error();
    return ListScalersOutput{.Scalers = std::move(*items)};
  }

  Result<CreateScalerOutput> Create(client::Context const& ctx, CreateScalerInput const& input) override {
    auto scaler = scalers_.Create(ctx, input);
    if (!scaler) return scaler.error();
    return CreateScalerOutput{.Scaler = std::move(*scaler)};
  }

  Result<ReadScalerOutput> Read(client::Context const& ctx, ReadScalerInput const& input) override {
    auto scaler = scalers_.Read(ctx, input.ScalerID);
    if (!scaler) return scaler.error();
    return ReadScalerOutput{.Scaler = std::move(*scaler)};
  }

  Result<ScalerClusterStatusOutput> ReadScalerCluster(client::Context const& ctx,
                                                      ScalerClusterStatusInput const& input) override {
    // A refused id ends the call here, before a request exists.
    auto path = scalers_.ItemPath(input.ScalerID);
    if (!path) return path.error();
    auto response = scalers_.Send(ctx, client::NewRequest(client::kMethodGet, *path + "/cluster"));
    if (!response) return response.error();
    auto items = scalerClustersFromHttpResponse(*response);
    if (!items) return items.error();
    ScalerClusterStatusOutput out;
    // Only the first item counts. An empty list leaves ScalerClusterId unset and is still a
    // success, so callers must test the member.
    if (!items->empty()) out.ScalerClusterId = std::move(items->front().ScalerClusterId);
    return out;
  }

  Result<UpdateScalerOutput> Update(client::Context const& ctx, UpdateScalerInput const& input) override {
    std::optional<std::string> id;
    // Without a scaler the id stays unset, which the collection refuses without sending.
    if (input.Scaler) id = input.Scaler->ID;
    // The id travels in the path only. Cleared in a copy by plain assignment,
    // so it is neither sent nor listed as a null.
    UpdateScalerInput body = input;
    if (body.Scaler) body.Scaler->ID.reset();
    auto scaler = scalers_.Update(ctx, id, std::move(body));
    if (!scaler) return scaler.error();
    return UpdateScalerOutput{.Scaler = std::move(*scaler)};
  }

  Result<DeleteScalerOutput> Delete(client::Context const& ctx, DeleteScalerInput const& input) override {
    if (auto st = scalers_.Delete(ctx, input.ScalerID); !st) return st.error();
    return DeleteScalerOutput{};
  }

 private:
  // Being const, it allows only const calls, which fits one service being shared between threads.
  client::Collection<Scaler> const scalers_;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  return std::make_unique<ServiceOp>(client::NewMerged(session.Config, configs));
}

}  // namespace tarvenix::apiclient::dornetta
