/*
 * Carries out the GCP group operations over HTTP by way of one client::Collection that is bound to
 * the group path, the "groupId" parameter and the time check. Create, read, update, delete and
 * list hand their work to that collection and wrap what it returns in the operation's output
 * record. The GKE import and the status call build their own requests and use the collection only
 * to send them, then decode the items themselves. A failure at any step is returned at once as the
 * operation's error.
 */
#include "apiclient/service/vandrell/providers/gcp/service.h"

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"
#include "apiclient/client/path.h"
#include "apiclient/client/times.h"

namespace tarvenix::apiclient::vandrell::gcp {
namespace {

// Status spells this path out again in its own template, so the two must change together.
constexpr std::string_view kGroupPath = "/gcp/gce/group";

class ServiceOp final : public Service {
 public:
  // CheckTimes is defined further down; its declaration in service.h is what makes it usable here.
  explicit ServiceOp(client::Client apiClient)
      : groups_(std::move(apiClient), kGroupPath, "groupId", &CheckTimes) {}

  // The created group comes back with its times unchecked (CheckTimes).
  Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) override {
    // The collection's other calls may apply the CheckTimes given to the constructor; this one
    // leaves it out so that a bad time cannot cost the caller the new group's id.
    auto group = groups_.CreateUnchecked(ctx, input);
    if (!group) return group.error();
    return CreateGroupOutput{.Group = std::move(*group)};
  }

  Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) override {
    auto group = groups_.Read(ctx, input.GroupID);
    if (!group) return group.error();
    return ReadGroupOutput{.Group = std::move(*group)};
  }

  Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) override {
    std::optional<std::string> id;
    // Taken from the input before the copy below loses it. Without a group the id stays absent and
    // is passed on that way.
    if (input.Group) id = input.Group->ID;
    // The id travels in the path only; cleared by plain assignment, so the
    // body carries no "id" at all (not a null).
    UpdateGroupInput body = input;
    if (body.Group) body.Group->ID.reset();
    auto group = groups_.Update(ctx, id, std::move(body));
    if (!group) return group.error();
    return UpdateGroupOutput{.Group = std::move(*group)};
  }

  Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) override {
    if (auto st = groups_.Delete(ctx, input.GroupID); !st) return std::move(st).error();
    return DeleteGroupOutput{};
  }

  Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const&) override {
    auto groups = groups_.List(ctx);
    if (!groups) return groups.error();
    return ListGroupsOutput{.Groups = std::move(*groups)};
  }

  Result<ImportGKEClusterOutput> ImportGKECluster(client::Context const& ctx,
                                                  ImportGKEClusterInput const& input) override {
    // Only the group goes into the body; the cluster, its zone and the flag
    // are query values.
    auto request = client::NewRequest(client::kMethodPost, std::string(kGroupPath) + "/gke/import",
                                      ImportGKEClusterInput{.Group = input.Group});
    // An absent id or zone is still sent, as an empty value, and an absent flag is sent as
    // "false".
    request.Params["clusterId"] = {input.ClusterID.value_or("")};
    request.Params["zone"] = {input.ClusterZoneName.value_or("")};
    request.Params["dryRun"] = {input.DryRun.value_or(false) ? "true" : "false"};
    auto response = groups_.Send(ctx, request);
    if (!response) return response.error();
    // The answer is a list of items even though one group is wanted; the time check runs while it
    // is decoded, so a bad time fails the whole import.
    auto groups = client::DecodeItems<Group>(*response, &CheckTimes);
    if (!groups) return groups.error();
    return ImportGKEClusterOutput{.Group = client::FirstOf(std::move(*groups))};
  }

  Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) override {
    // Expansion can fail on the id, so it comes before the request is built.
    auto path = client::ExpandPath("/gcp/gce/group/{groupId}/status", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto response = groups_.Send(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!response) return response.error();
    auto instances = client::DecodeItems<Instance>(*response, &client::CheckCreatedUpdated<Instance>);
    if (!instances) return instances.error();
    return StatusGroupOutput{.Instances = std::move(*instances)};
  }

 private:
  // Also owns the API client, which the constructor moves into it.
  client::Collection<Group> groups_;
};

}  // namespace

Status CheckTimes(Group const& group) { return client::CheckCreatedUpdated(group); }

std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::vandrell::gcp
