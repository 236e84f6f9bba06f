/*
 * Carries out the five managed-instance operations as HTTP calls on one API collection. List,
 * Create, Read and Delete hand their work to the shared collection helper and wrap its result in
 * the operation's output record. Update builds its own PUT, because the id has to move from the
 * body to the path and a flag has to go into the query. An error from any step is returned
 * unchanged, and the steps after it are skipped.
 */
#include "apiclient/service/managedinstance/providers/aws/aws.h"

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"
#include "apiclient/client/times.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::managedinstance::aws::ManagedInstance);

namespace tarvenix::apiclient::managedinstance::aws {
namespace {

class ServiceOp final : public Service {
 public:
  // CheckTimes is handed over here once, so the collection can apply it to the answers it reads.
  explicit ServiceOp(client::Client apiClient)
      : instances_(std::move(apiClient), "/aws/ec2/managedInstance", "managedInstanceId", &CheckTimes) {}

  Result<ListManagedInstancesOutput> List(client::Context const& ctx, ListManagedInstancesInput const&) override {
    auto items = instances_.List(ctx);
    if (!items) return items.error();
    return ListManagedInstancesOutput{.ManagedInstances = std::move(*items)};
  }

  // The created instance comes back with its times unchecked (CheckTimes).
  Result<CreateManagedInstanceOutput> Create(client::Context const& ctx,
                                             CreateManagedInstanceInput const& input) override {
    auto instance = instances_.CreateUnchecked(ctx, input);
    if (!instance) return instance.error();
    return CreateManagedInstanceOutput{.ManagedInstance = std::move(*instance)};
  }

  Result<ReadManagedInstanceOutput> Read(client::Context const& ctx, ReadManagedInstanceInput const& input) override {
    auto instance = instances_.Read(ctx, input.ManagedInstanceID);
    if (!instance) return instance.error();
    return ReadManagedInstanceOutput{.ManagedInstance = std::move(*instance)};
  }

  Result<UpdateManagedInstanceOutput> Update(client::Context const& ctx,
                                             UpdateManagedInstanceInput const& input) override {
    std::optional<std::string> id;
    // Without a record the id stays absent and ItemPath refuses it, so the function returns before
    // the copy's ManagedInstance is dereferenced below. Keep this order.
    if (input.ManagedInstance) id = input.ManagedInstance->ID;
    auto path = instances_.ItemPath(id);
    if (!path) return path.error();
    // The id travels in the path only. Cleared in a copy by plain assignment,
    // so it is neither sent nor listed as a null.
    UpdateManagedInstanceInput body = input;
    body.ManagedInstance->ID.reset();
    auto request = client::NewRequest(client::kMethodPut, *path, std::move(body));
    // Three cases: true sends autoApplyTags=true, false sends autoApplyTags=false, and an absent
    // flag adds no parameter.
    if (input.AutoApplyTags) request.Params["autoApplyTags"] = {*input.AutoApplyTags ? "true" : "false"};
    auto response = instances_.Send(ctx, request);
    if (!response) return response.error();
    auto items = client::DecodeItems<ManagedInstance>(*response, &CheckTimes);
    if (!items) return items.error();
    // An empty item list gives an output without a record, not an error.
    return UpdateManagedInstanceOutput{.ManagedInstance = client::FirstOf(std::move(*items))};
  }

  Result<DeleteManagedInstanceOutput> Delete(client::Context const& ctx,
                                             DeleteManagedInstanceInput const& input) override {
    if (auto st = instances_.Delete(ctx, input.ManagedInstanceID); !st) return st.error();
    return DeleteManagedInstanceOutput{};
  }

 private:
  // The only state, const after construction, so concurrent calls share nothing that an operation
  // here reassigns.
  client::Collection<ManagedInstance> const instances_;
};

}  // namespace

Status CheckTimes(ManagedInstance const& instance) { return client::CheckCreatedUpdated(instance); }

std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::managedinstance::aws
