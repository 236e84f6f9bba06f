#include "apiclient/service/quarn/providers/aws/service.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/collection.h"
#include "apiclient/client/path.h"
#include "apiclient/client/times.h"

namespace tarvenix::apiclient::quarn::aws {
namespace {

constexpr std::string_view kClusterPath = "/quarn/aws/k8s/cluster";
constexpr std::string_view kRollsPath = "/quarn/aws/k8s/cluster/{clusterId}/roll";
constexpr std::string_view kRollPath = "/quarn/aws/k8s/cluster/{clusterId}/roll/{rollId}";

// ---- Times set by the service -----------------------------------------------

template <class R>
Status checkCreatedAndUpdated(R const& record) {
  if (auto st = client::CheckTime(record.CreatedAt); !st) return st;
  return client::CheckTime(record.UpdatedAt);
}

Status checkCreated(Instance const& instance) { return client::CheckTime(instance.CreatedAt); }

// ---- Shared steps -----------------------------------------------------------

// The query of a launch-spec list: "quarnId" when the input holds one, also
// an empty one.
client::Params quarnIdQuery(std::optional<std::string> const& quarnId) {
  if (!quarnId) return {};
  return {{"quarnId", {*quarnId}}};
}

// The id of the input's record goes into the path; the body is a copy of the
// input whose record lacks it (cleared by plain assignment, so it is neither
// sent nor sent as null). Without a record there is no id, and the update is
// refused before anything is sent.
template <class R, class Input>
Result<std::optional<R>> updateRecord(client::Context const& ctx, client::Collection<R> const& records,
                                      Input const& input, std::optional<R> Input::*member) {
  std::optional<std::string> id;
  if (input.*member) id = (input.*member)->ID;
  Input body = input;
  if (body.*member) (body.*member)->ID.reset();
  return records.Update(ctx, id, std::move(body));
}

// ---- The service ------------------------------------------------------------

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient)
      : Client(apiClient),
        clusters_(apiClient, kClusterPath, "clusterId", &checkCreatedAndUpdated<Cluster>),
        launchSpecs_(apiClient, "/quarn/aws/k8s/launchSpec", "launchSpecId", &checkCreatedAndUpdated<LaunchSpec>),
        ecsClusters_(apiClient, "/quarn/aws/ecs/cluster", "clusterId", &checkCreatedAndUpdated<ECSCluster>),
        ecsLaunchSpecs_(std::move(apiClient), "/quarn/aws/ecs/launchSpec", "launchSpecId",
                        &checkCreatedAndUpdated<ECSLaunchSpec>) {}

  // ---- Kubernetes clusters ----

  Result<ListClustersOutput> ListClusters(client::Context const& ctx, ListClustersInput const&) override {
    auto clusters = clusters_.List(ctx);
    if (!clusters) return clusters.error();
    return ListClustersOutput{.Clusters = std::move(*clusters)};
  }

  Result<CreateClusterOutput> CreateCluster(client::Context const& ctx, CreateClusterInput const& input) override {
    auto cluster = clusters_.Create(ctx, input);
    if (!cluster) return cluster.error();
    return CreateClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<ReadClusterOutput> ReadCluster(client::Context const& ctx, ReadClusterInput const& input) override {
    auto cluster = clusters_.Read(ctx, input.ClusterID);
    if (!cluster) return cluster.error();
    return ReadClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<UpdateClusterOutput> UpdateCluster(client::Context const& ctx, UpdateClusterInput const& input) override {
    auto cluster = updateRecord(ctx, clusters_, input, &UpdateClusterInput::Cluster);
    if (!cluster) return cluster.error();
    return UpdateClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<DeleteClusterOutput> DeleteCluster(client::Context const& ctx, DeleteClusterInput const& input) override {
    if (auto st = clusters_.Delete(ctx, input.ClusterID); !st) return st.error();
    return DeleteClusterOutput{};
  }

  // ---- Rolls ----

  Result<ListRollsOutput> ListRolls(client::Context const& ctx, ListRollsInput const& input) override {
    auto path = client::ExpandPath(kRollsPath, {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    auto rolls = items(ctx, client::NewRequest(client::kMethodGet, *path), &checkCreatedAndUpdated<RollStatus>);
    if (!rolls) return rolls.error();
    return ListRollsOutput{.Rolls = std::move(*rolls)};
  }

  Result<CreateRollOutput> CreateRoll(client::Context const& ctx, CreateRollInput const& input) override {
    auto roll = postRoll(ctx, kRollsPath, input, &checkCreatedAndUpdated<RollStatus>);
    if (!roll) return roll.error();
    return CreateRollOutput{.Roll = std::move(*roll)};
  }

  Result<ReadRollOutput> ReadRoll(client::Context const& ctx, ReadRollInput const& input) override {
    auto path = client::ExpandPath(kRollPath, {{"clusterId", input.ClusterID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    auto roll =
        first(items(ctx, client::NewRequest(client::kMethodGet, *path), &checkCreatedAndUpdated<RollStatus>));
    if (!roll) return roll.error();
    return ReadRollOutput{.Roll = std::move(*roll)};
  }

  Result<UpdateRollOutput> UpdateRoll(client::Context const& ctx, UpdateRollInput const& input) override {
    std::optional<std::string> clusterId, rollId;
    if (input.Roll) {
      clusterId = input.Roll->ClusterID;
      rollId = input.Roll->ID;
    }
    auto path = client::ExpandPath(kRollPath, {{"clusterId", clusterId}, {"rollId", rollId}});
    if (!path) return path.error();
    UpdateRollInput body = input;
    body.Roll->ClusterID.reset();
    body.Roll->ID.reset();
    auto roll = first(items(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)),
                            &checkCreatedAndUpdated<RollStatus>));
    if (!roll) return roll.error();
    return UpdateRollOutput{.Roll = std::move(*roll)};
  }

  Result<RollClusterOutput> Roll(client::Context const& ctx, RollClusterInput const& input) override {
    auto status = postRoll<RollClusterStatus>(ctx, kRollsPath, input);
    if (!status) return status.error();
    return RollClusterOutput{.RollClusterStatus = std::move(*status)};
  }

  // ---- Nodes and right-sizing ----

  Result<ListClusterInstancesOutput> ListClusterInstances(client::Context const& ctx,
                                                          ListClusterInstancesInput const& input) override {
    auto path = client::ExpandPath("/quarn/aws/k8s/cluster/{clusterId}/instances", {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    auto instances = items(ctx, client::NewRequest(client::kMethodGet, *path), &checkCreated);
    if (!instances) return instances.error();
    return ListClusterInstancesOutput{.Instances = std::move(*instances)};
  }

  Result<DetachClusterInstancesOutput> DetachClusterInstances(client::Context const& ctx,
                                                              DetachClusterInstancesInput const& input) override {
    auto path =
        client::ExpandPath("/quarn/aws/k8s/cluster/{clusterId}/detachInstances", {{"clusterId", input.ClusterID}});
    if (!path) return path.error();
    DetachClusterInstancesInput body = input;
    body.ClusterID.reset();
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return DetachClusterInstancesOutput{};
  }

  Result<ListResourceSuggestionsOutput> ListResourceSuggestions(client::Context const& ctx,
                                                                ListResourceSuggestionsInput const& input) override {
    auto path = client::ExpandPath("/quarn/aws/k8s/cluster/{quarnId}/rightSizing/resourceSuggestion",
                                   {{"quarnId", input.QuarnID}});
    if (!path) return path.error();
    // The service takes the input as a body although the method is GET; the
    // id goes both in the path and in the body.
    auto request = client::NewRequest(client::kMethodGet, *path, input);
    if (input.Namespace) request.Params["namespace"] = {*input.Namespace};
    auto suggestions = items<ResourceSuggestion>(ctx, request);
    if (!suggestions) return suggestions.error();
    return ListResourceSuggestionsOutput{.Suggestions = std::move(*suggestions)};
  }

  // ---- Kubernetes launch specs ----

  Result<ListLaunchSpecsOutput> ListLaunchSpecs(client::Context const& ctx, ListLaunchSpecsInput const& input) override {
    auto launchSpecs = launchSpecs_.List(ctx, quarnIdQuery(input.QuarnID));
    if (!launchSpecs) return launchSpecs.error();
    return ListLaunchSpecsOutput{.LaunchSpecs = std::move(*launchSpecs)};
  }

  Result<CreateLaunchSpecOutput> CreateLaunchSpec(client::Context const& ctx,
                                                  CreateLaunchSpecInput const& input) override {
    auto launchSpec = launchSpecs_.Create(ctx, input);
    if (!launchSpec) return launchSpec.error();
    return CreateLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<ReadLaunchSpecOutput> ReadLaunchSpec(client::Context const& ctx, ReadLaunchSpecInput const& input) override {
    auto launchSpec = launchSpecs_.Read(ctx, input.LaunchSpecID);
    if (!launchSpec) return launchSpec.error();
    return ReadLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<UpdateLaunchSpecOutput> UpdateLaunchSpec(client::Context const& ctx,
                                                  UpdateLaunchSpecInput const& input) override {
    auto launchSpec = updateRecord(ctx, launchSpecs_, input, &UpdateLaunchSpecInput::LaunchSpec);
    if (!launchSpec) return launchSpec.error();
    return UpdateLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<DeleteLaunchSpecOutput> DeleteLaunchSpec(client::Context const& ctx,
                                                  DeleteLaunchSpecInput const& input) override {
    if (auto st = launchSpecs_.Delete(ctx, input.LaunchSpecID); !st) return st.error();
    return DeleteLaunchSpecOutput{};
  }

  // ---- ECS clusters ----

  Result<ListECSClustersOutput> ListECSClusters(client::Context const& ctx, ListECSClustersInput const&) override {
    auto clusters = ecsClusters_.List(ctx);
    if (!clusters) return clusters.error();
    return ListECSClustersOutput{.Clusters = std::move(*clusters)};
  }

  Result<CreateECSClusterOutput> CreateECSCluster(client::Context const& ctx,
                                                  CreateECSClusterInput const& input) override {
    auto cluster = ecsClusters_.Create(ctx, input);
    if (!cluster) return cluster.error();
    return CreateECSClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<ReadECSClusterOutput> ReadECSCluster(client::Context const& ctx, ReadECSClusterInput const& input) override {
    auto cluster = ecsClusters_.Read(ctx, input.ClusterID);
    if (!cluster) return cluster.error();
    return ReadECSClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<UpdateECSClusterOutput> UpdateECSCluster(client::Context const& ctx,
                                                  UpdateECSClusterInput const& input) override {
    auto cluster = updateRecord(ctx, ecsClusters_, input, &UpdateECSClusterInput::Cluster);
    if (!cluster) return cluster.error();
    return UpdateECSClusterOutput{.Cluster = std::move(*cluster)};
  }

  Result<DeleteECSClusterOutput> DeleteECSCluster(client::Context const& ctx,
                                                  DeleteECSClusterInput const& input) override {
    if (auto st = ecsClusters_.Delete(ctx, input.ClusterID); !st) return st.error();
    return DeleteECSClusterOutput{};
  }

  Result<ECSRollClusterOutput> RollECS(client::Context const& ctx, ECSRollClusterInput const& input) override {
    auto status = postRoll<ECSRollClusterStatus>(ctx, "/quarn/aws/ecs/cluster/{clusterId}/roll", input);
    if (!status) return status.error();
    return ECSRollClusterOutput{.RollClusterStatus = std::move(*status)};
  }

  // ---- ECS launch specs ----

  Result<ListECSLaunchSpecsOutput> ListECSLaunchSpecs(client::Context const& ctx,
                                                      ListECSLaunchSpecsInput const& input) override {
    auto launchSpecs = ecsLaunchSpecs_.List(ctx, quarnIdQuery(input.QuarnID));
    if (!launchSpecs) return launchSpecs.error();
    return ListECSLaunchSpecsOutput{.LaunchSpecs = std::move(*launchSpecs)};
  }

  Result<CreateECSLaunchSpecOutput> CreateECSLaunchSpec(client::Context const& ctx,
                                                        CreateECSLaunchSpecInput const& input) override {
    auto launchSpec = ecsLaunchSpecs_.Create(ctx, input);
    if (!launchSpec) return launchSpec.error();
    return CreateECSLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<ReadECSLaunchSpecOutput> ReadECSLaunchSpec(client::Context const& ctx,
                                                    ReadECSLaunchSpecInput const& input) override {
    auto launchSpec = ecsLaunchSpecs_.Read(ctx, input.LaunchSpecID);
    if (!launchSpec) return launchSpec.error();
    return ReadECSLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<UpdateECSLaunchSpecOutput> UpdateECSLaunchSpec(client::Context const& ctx,
                                                        UpdateECSLaunchSpecInput const& input) override {
    auto launchSpec = updateRecord(ctx, ecsLaunchSpecs_, input, &UpdateECSLaunchSpecInput::LaunchSpec);
    if (!launchSpec) return launchSpec.error();
    return UpdateECSLaunchSpecOutput{.LaunchSpec = std::move(*launchSpec)};
  }

  Result<DeleteECSLaunchSpecOutput> DeleteECSLaunchSpec(client::Context const& ctx,
                                                        DeleteECSLaunchSpecInput const& input) override {
    if (auto st = ecsLaunchSpecs_.Delete(ctx, input.LaunchSpecID); !st) return st.error();
    return DeleteECSLaunchSpecOutput{};
  }

 private:
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    return client::RequireOK(Client.Do(ctx, request));
  }

  // The answer's items, each checked as it is read when a check is given.
  template <class T>
  Result<std::vector<T>> items(client::Context const& ctx, client::Request const& request,
                               Status (*check)(T const&) = nullptr) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    if (check != nullptr) return client::DecodeItems<T>(*response, check);
    return client::DecodeItems<T>(*response);
  }

  template <class T>
  static Result<std::optional<T>> first(Result<std::vector<T>> items) {
    if (!items) return items.error();
    return client::FirstOf(std::move(*items));
  }

  // Posts the input's roll, without its cluster id, to the roll path of that
  // cluster; the first item of the answer, or none.
  template <class T, class Input>
  Result<std::optional<T>> postRoll(client::Context const& ctx, std::string_view tmpl, Input const& input,
                                    Status (*check)(T const&) = nullptr) const {
    std::optional<std::string> clusterId;
    if (input.Roll) clusterId = input.Roll->ClusterID;
    auto path = client::ExpandPath(tmpl, {{"clusterId", clusterId}});
    if (!path) return path.error();
    Input body = input;
    body.Roll->ClusterID.reset();
    return first(items(ctx, client::NewRequest(client::kMethodPost, *path, std::move(body)), check));
  }

  client::Client Client;
  client::Collection<Cluster> const clusters_;
  client::Collection<LaunchSpec> const launchSpecs_;
  client::Collection<ECSCluster> const ecsClusters_;
  client::Collection<ECSLaunchSpec> const ecsLaunchSpecs_;
};

}  // namespace

std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::quarn::aws
