/*
 * Turns each typed input into an HTTP request and the answer back into a typed output. Clusters
 * and launch specs, for Kubernetes and for ECS, go through four client::Collection members, each
 * bound to one base path. Requests on paths beneath a cluster are put together here: ExpandPath
 * fills in the ids, send runs the request, items decodes the answer, and first keeps a single
 * record where the output holds one. A failed step returns its error at once, and client::Into
 * names the output field that takes the value. Operations change no member, so they need no order
 * among themselves.
 */
#include "apiclient/service/quarn/providers/aws/service.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/collection.h"
#include "apiclient/client/record_operations.h"
#include "apiclient/client/path.h"
#include "apiclient/client/times.h"

namespace tarvenix::apiclient::quarn::aws {
namespace {

constexpr std::string_view kClusterPath = "/quarn/aws/k8s/cluster";
// ListRolls, CreateRoll and Roll share this template. The name in braces must match the key given
// to ExpandPath; postRoll fills in clusterId alone, so a template passed to it can hold no other
// placeholder.
constexpr std::string_view kRollsPath = "/quarn/aws/k8s/cluster/{clusterId}/roll";
constexpr std::string_view kRollPath = "/quarn/aws/k8s/cluster/{clusterId}/roll/{rollId}";

// ---- Times set by the service (records with both times: CheckTimes) --------

Status checkCreated(Instance const& instance) { return client::CheckTime(instance.CreatedAt); }

// ---- Shared steps -----------------------------------------------------------

// The query of a launch-spec list: "quarnId" when the input holds one, also
// an empty one.
client::Params quarnIdQuery(std::optional<std::string> const& quarnId) {
  // An absent id gives no "quarnId" key at all, while "q-1" gives the key with that single value.
  // Testing the optional rather than the text keeps an empty id in the query.
  if (!quarnId) return {};
  return {{"quarnId", {*quarnId}}};
}

// ---- The service ------------------------------------------------------------

class ServiceOp final : public Service {
 public:
  // Each collection gets its base path, the name of its id and the time check for its record type.
  // The id name differs by kind: "clusterId" for both sorts of cluster, "launchSpecId" for both
  // sorts of launch spec.
  explicit ServiceOp(client::Client apiClient)
      : Client(apiClient),
        clusters_(apiClient, kClusterPath, "clusterId", &CheckTimes<Cluster>),
        launchSpecs_(apiClient, "/quarn/aws/k8s/launchSpec", "launchSpecId", &CheckTimes<LaunchSpec>),
        ecsClusters_(apiClient, "/quarn/aws/ecs/cluster", "clusterId", &CheckTimes<ECSCluster>),
        ecsLaunchSpecs_(std::move(apiClient), "/quarn/aws/ecs/launchSpec", "launchSpecId",
                        &CheckTimes<ECSLaunchSpec>) {}

  // ---- Kubernetes clusters ----

  Result<ListClustersOutput> ListClusters(client::Context const& ctx, ListClustersInput const&) override {
    return client::Into(clusters_.List(ctx), &ListClustersOutput::Clusters);
  }

  Result<CreateClusterOutput> CreateCluster(client::Context const& ctx, CreateClusterInput const& input) override {
    // The collection's time check is not applied to this answer, so a malformed time does not turn
    // a cluster that now exists into an error without its id.
    return client::Into(clusters_.CreateUnchecked(ctx, input), &CreateClusterOutput::Cluster);
  }

  Result<ReadClusterOutput> ReadCluster(client::Context const& ctx, ReadClusterInput const& input) override {
    return client::Into(clusters_.Read(ctx, input.ClusterID), &ReadClusterOutput::Cluster);
  }

  Result<UpdateClusterOutput> UpdateCluster(client::Context const& ctx, UpdateClusterInput const& input) override {
    // The member pointer tells UpdateRecord which field of the input holds the record. The id
    // comes from that record, unlike read and delete, which take it from the input itself.
    return client::Into(client::UpdateRecord(ctx, clusters_, input, &UpdateClusterInput::Cluster), &UpdateClusterOutput::Cluster);
  }

  Result<DeleteClusterOutput> DeleteCluster(client::Context const& ctx, DeleteClusterInput const& input) override {
    // Delete yields only a status, so there is no value for client::Into to place; the output
    // carries nothing but the fact of success.
    if (auto st = clusters_.Delete(ctx, input.ClusterID); !st) return st.error();
    return DeleteClusterOutput{};
  }

  // ---- Rolls ----

  Result<ListRollsOutput> ListRolls(client::Context const& ctx, ListRollsInput const& input) override {
    auto path = client::ExpandPath(kRollsPath, {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    // The item type is deduced from the check: &CheckTimes<RollStatus> makes items decode
    // RollStatus records. Dropping the check would also mean naming the type by hand.
    return client::Into(items(ctx, client::NewRequest(client::kMethodGet, *path), &CheckTimes<RollStatus>),
                &ListRollsOutput::Rolls);
  }

  Result<CreateRollOutput> CreateRoll(client::Context const& ctx, CreateRollInput const& input) override {
    return client::Into(postRoll(ctx, kRollsPath, input, &CheckTimes<RollStatus>), &CreateRollOutput::Roll);
  }

  Result<ReadRollOutput> ReadRoll(client::Context const& ctx, ReadRollInput const& input) override {
    auto path = client::ExpandPath(kRollPath, {{"clusterId", input.ClusterID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    // The roll comes as a list of items even when one is asked for, so first takes the leading one
    // and drops the rest.
    return client::Into(first(items(ctx, client::NewRequest(client::kMethodGet, *path), &CheckTimes<RollStatus>)),
                &ReadRollOutput::Roll);
  }

  Result<UpdateRollOutput> UpdateRoll(client::Context const& ctx, UpdateRollInput const& input) override {
    // Both ids stay empty when the input has no roll. ExpandPath then refuses them, and the
    // function returns before it touches body.Roll below.
    std::optional<std::string> clusterId, rollId;
    if (input.Roll) {
      clusterId = input.Roll->ClusterID;
      rollId = input.Roll->ID;
    }
    auto path = client::ExpandPath(kRollPath, {{"clusterId", clusterId}, {"rollId", rollId}});
    if (!path) return path.error();
    // The copy must come after the path check: the two lines below dereference body.Roll without a
    // test, relying on a non-empty id having proved that the roll is there. Both ids are already
    // in the path by now, so the body goes out without them.
    UpdateRollInput body = input;
    body.Roll->ClusterID.reset();
    body.Roll->ID.reset();
    return client::Into(first(items(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)),
                            &CheckTimes<RollStatus>)),
                &UpdateRollOutput::Roll);
  }

  Result<RollClusterOutput> Roll(client::Context const& ctx, RollClusterInput const& input) override {
    // With no check to deduce from, the answer's type is named here. Leaving the check out is also
    // what lets this status's times through as sent.
    return client::Into(postRoll<RollClusterStatus>(ctx, kRollsPath, input), &RollClusterOutput::RollClusterStatus);
  }

  // ---- Nodes and right-sizing ----

  Result<ListClusterInstancesOutput> ListClusterInstances(client::Context const& ctx,
                                                          ListClusterInstancesInput const& input) override {
    auto path = client::ExpandPath("/quarn/aws/k8s/cluster/{clusterId}/instances", {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    // Instances are checked with checkCreated, which looks at CreatedAt alone, instead of the
    // CheckTimes used for rolls.
    return client::Into(items(ctx, client::NewRequest(client::kMethodGet, *path), &checkCreated),
                &ListClusterInstancesOutput::Instances);
  }

  Result<DetachClusterInstancesOutput> DetachClusterInstances(client::Context const& ctx,
                                                              DetachClusterInstancesInput const& input) override {
    auto path =
        client::ExpandPath("/quarn/aws/k8s/cluster/{clusterId}/detachInstances", {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    DetachClusterInstancesInput body = input;
    body.ClusterID.reset();
    // The response is looked at only for an error; its body is not decoded, so the output is
    // empty.
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return DetachClusterInstancesOutput{};
  }

  Result<ListResourceSuggestionsOutput> ListResourceSuggestions(client::Context const& ctx,
                                                                ListResourceSuggestionsInput const& input) override {
    // The placeholder here is quarnId, not clusterId as in the other cluster paths, and it is
    // filled from QuarnID.
    auto path = client::ExpandPath("/quarn/aws/k8s/cluster/{quarnId}/rightSizing/resourceSuggestion",
                                   {{"quarnId", input.QuarnID}});
    if (!path) return path.error();
    // The service takes the input as a body although the method is GET; the
    // id goes both in the path and in the body.
    auto request = client::NewRequest(client::kMethodGet, *path, input);
    // The namespace becomes a query parameter on top of the unchanged input in the body. An absent
    // one adds no parameter; an empty one is still sent, as an empty value.
    if (input.Namespace) request.Params["namespace"] = {*input.Namespace};
    // ResourceSuggestion has no time fields, so there is no check to pass and the type is named
    // explicitly.
    return client::Into(items<ResourceSuggestion>(ctx, request), &ListResourceSuggestionsOutput::Suggestions);
  }

  // ---- Kubernetes launch specs ----

  Result<ListLaunchSpecsOutput> ListLaunchSpecs(client::Context const& ctx,
                                                ListLaunchSpecsInput const& input) override {
    return client::Into(launchSpecs_.List(ctx, quarnIdQuery(input.QuarnID)), &ListLaunchSpecsOutput::LaunchSpecs);
  }

  Result<CreateLaunchSpecOutput> CreateLaunchSpec(client::Context const& ctx,
                                                  CreateLaunchSpecInput const& input) override {
    return client::Into(launchSpecs_.CreateUnchecked(ctx, input), &CreateLaunchSpecOutput::LaunchSpec);
  }

  Result<ReadLaunchSpecOutput> ReadLaunchSpec(client::Context const& ctx, ReadLaunchSpecInput const& input) override {
    return client::Into(launchSpecs_.Read(ctx, input.LaunchSpecID), &ReadLaunchSpecOutput::LaunchSpec);
  }

  Result<UpdateLaunchSpecOutput> UpdateLaunchSpec(client::Context const& ctx,
                                                  UpdateLaunchSpecInput const& input) override {
    // As for clusters, the launch spec's id is taken from the record inside the input.
    return client::Into(client::UpdateRecord(ctx, launchSpecs_, input, &UpdateLaunchSpecInput::LaunchSpec),
                &UpdateLaunchSpecOutput::LaunchSpec);
  }

  Result<DeleteLaunchSpecOutput> DeleteLaunchSpec(client::Context const& ctx,
                                                  DeleteLaunchSpecInput const& input) override {
    if (auto st = launchSpecs_.Delete(ctx, input.LaunchSpecID); !st) return st.error();
    return DeleteLaunchSpecOutput{};
  }

  // ---- ECS clusters ----

  Result<ListECSClustersOutput> ListECSClusters(client::Context const& ctx, ListECSClustersInput const&) override {
    return client::Into(ecsClusters_.List(ctx), &ListECSClustersOutput::Clusters);
  }

  Result<CreateECSClusterOutput> CreateECSCluster(client::Context const& ctx,
                                                  CreateECSClusterInput const& input) override {
    return client::Into(ecsClusters_.CreateUnchecked(ctx, input), &CreateECSClusterOutput::Cluster);
  }

  Result<ReadECSClusterOutput> ReadECSCluster(client::Context const& ctx, ReadECSClusterInput const& input) override {
    return client::Into(ecsClusters_.Read(ctx, input.ClusterID), &ReadECSClusterOutput::Cluster);
  }

  Result<UpdateECSClusterOutput> UpdateECSCluster(client::Context const& ctx,
                                                  UpdateECSClusterInput const& input) override {
    return client::Into(client::UpdateRecord(ctx, ecsClusters_, input, &UpdateECSClusterInput::Cluster),
                &UpdateECSClusterOutput::Cluster);
  }

  Result<DeleteECSClusterOutput> DeleteECSCluster(client::Context const& ctx,
                                                  DeleteECSClusterInput const& input) override {
    if (auto st = ecsClusters_.Delete(ctx, input.ClusterID); !st) return st.error();
    return DeleteECSClusterOutput{};
  }

  Result<ECSRollClusterOutput> RollECS(client::Context const& ctx, ECSRollClusterInput const& input) override {
    // Takes the same steps as Roll, with the ECS path and its own status type; again no check is
    // passed, so the times are not tested.
    return client::Into(postRoll<ECSRollClusterStatus>(ctx, "/quarn/aws/ecs/cluster/{clusterId}/roll", input),
                &ECSRollClusterOutput::RollClusterStatus);
  }

  // ---- ECS launch specs ----

  Result<ListECSLaunchSpecsOutput> ListECSLaunchSpecs(client::Context const& ctx,
                                                      ListECSLaunchSpecsInput const& input) override {
    // Shares quarnIdQuery with the Kubernetes list, so an absent and an empty id are told apart in
    // the same way.
    return client::Into(ecsLaunchSpecs_.List(ctx, quarnIdQuery(input.QuarnID)), &ListECSLaunchSpecsOutput::LaunchSpecs);
  }

  Result<CreateECSLaunchSpecOutput> CreateECSLaunchSpec(client::Context const& ctx,
                                                        CreateECSLaunchSpecInput const& input) override {
    return client::Into(ecsLaunchSpecs_.CreateUnchecked(ctx, input), &CreateECSLaunchSpecOutput::LaunchSpec);
  }

  Result<ReadECSLaunchSpecOutput> ReadECSLaunchSpec(client::Context const& ctx,
                                                    ReadECSLaunchSpecInput const& input) override {
    return client::Into(ecsLaunchSpecs_.Read(ctx, input.LaunchSpecID), &ReadECSLaunchSpecOutput::LaunchSpec);
  }

  Result<UpdateECSLaunchSpecOutput> UpdateECSLaunchSpec(client::Context const& ctx,
                                                        UpdateECSLaunchSpecInput const& input) override {
    return client::Into(client::UpdateRecord(ctx, ecsLaunchSpecs_, input, &UpdateECSLaunchSpecInput::LaunchSpec),
                &UpdateECSLaunchSpecOutput::LaunchSpec);
  }

  Result<DeleteECSLaunchSpecOutput> DeleteECSLaunchSpec(client::Context const& ctx,
                                                        DeleteECSLaunchSpecInput const& input) override {
    if (auto st = ecsLaunchSpecs_.Delete(ctx, input.LaunchSpecID); !st) return st.error();
    return DeleteECSLaunchSpecOutput{};
  }

 private:
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    // RequireOK folds a bad HTTP status into the same error result as a failed call, so callers
    // test one thing. Every request built in this class passes through here; those of the
    // collections do not.
    return client::RequireOK(Client.Do(ctx, request));
  }

  // The answer's items, each checked as it is read when a check is given.
  template <class T>
  Result<std::vector<T>> items(client::Context const& ctx, client::Request const& request,
                               Status (*check)(T const&) = nullptr) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    // A null check selects the plain decoding below. With a check, a record that fails it makes
    // the whole call an error instead of being left out of the list.
    if (check != nullptr) return client::DecodeItems<T>(*response, check);
    return client::DecodeItems<T>(*response);
  }

  template <class T>
  static Result<std::optional<T>> first(Result<std::vector<T>> items) {
    // An error passes through unchanged. An empty list is not an error: it becomes an empty
    // optional, which callers must tell apart from failure.
    if (!items) return items.error();
    return client::FirstOf(std::move(*items));
  }

  // Posts the input's roll, without its cluster id, to the roll path of that
  // cluster; the first item of the answer, or none.
  template <class T, class Input>
  Result<std::optional<T>> postRoll(client::Context const& ctx, std::string_view tmpl, Input const& input,
                                    Status (*check)(T const&) = nullptr) const {
    // For a roll whose ClusterID is "c-1", kRollsPath becomes "/quarn/aws/k8s/cluster/c-1/roll"
    // and the body holds the roll without that id. An input without a roll leaves clusterId empty
    // and stops at the path check.
    std::optional<std::string> clusterId;
    if (input.Roll) clusterId = input.Roll->ClusterID;
    auto path = client::ExpandPath(tmpl, {{"clusterId", clusterId}});
    if (!path) return path.error();
    // Keep this below the path check, since the next line dereferences the roll without testing
    // it.
    Input body = input;
    body.Roll->ClusterID.reset();
    return first(items(ctx, client::NewRequest(client::kMethodPost, *path, std::move(body)), check));
  }

  client::Client Client;
  client::Collection<Cluster> const clusters_;
  client::Collection<LaunchSpec> const launchSpecs_;
  client::Collection<ECSCluster> const ecsClusters_;
  // Must stay the last member: members are initialized in the order of declaration, and the
  // constructor moves apiClient into this one after copying it into the others. A member declared
  // later and built from apiClient would get a moved-from client.
  client::Collection<ECSLaunchSpec> const ecsLaunchSpecs_;
};

}  // namespace

// The implementation class is local to this source file, so callers get one only through this
// function and hold it as a Service.
std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::quarn::aws
