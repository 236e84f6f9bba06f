/*
 * Implements the GKE cluster and launch-spec operations on top of two collections that share one
 * API client, each bound to its own path. Ordinary operations pass through a collection, and
 * client::Into places the result in the matching output record. The two imports build their own
 * POST request, send it through a collection, decode the items and keep the first. Errors are
 * returned to the caller as they come. Cluster times are checked on the way in, except after a
 * create.
 */
#include "apiclient/service/quarn/providers/gcp/service.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/collection.h"
#include "apiclient/client/record_operations.h"
#include "apiclient/client/times.h"

namespace tarvenix::apiclient::quarn::gcp {
namespace {

constexpr std::string_view kClusterPath = "/quarn/gcp/k8s/cluster";
constexpr std::string_view kLaunchSpecPath = "/quarn/gcp/k8s/launchSpec";

// An item without a cluster passes, since there are no times to check; the test also guards the
// dereference below.
Status checkImported(ImportQuarnGKEClusterOutput const& item) {
  if (!item.Cluster) return {};
  return CheckTimes(*item.Cluster);
}


// A query value that always goes out: an absent value as an empty one.
std::vector<std::string> always(std::optional<std::string> const& value) { return {value.value_or("")}; }

class ServiceOp final : public Service {
 public:
  // The client is copied for clusters_ and moved only into launchSpecs_. Members are initialized
  // in declaration order, so swapping the two declarations would make the copy read a moved-from
  // client. Launch specs get no time check because LaunchSpec has no time fields.
  explicit ServiceOp(client::Client apiClient)
      : clusters_(apiClient, kClusterPath, "clusterId", &CheckTimes),
        launchSpecs_(std::move(apiClient), kLaunchSpecPath, "launchSpecId") {}

  // ---- launch specs ----

  Result<ListLaunchSpecsOutput> ListLaunchSpecs(client::Context const& ctx,
                                                ListLaunchSpecsInput const& input) override {
    client::Params query;
    // Unset means no filter key at all, unlike the imports, which send an empty value.
    if (input.QuarnID) query["quarnId"] = {*input.QuarnID};
    return client::Into(launchSpecs_.List(ctx, std::move(query)), &ListLaunchSpecsOutput::LaunchSpecs);
  }

  Result<CreateLaunchSpecOutput> CreateLaunchSpec(client::Context const& ctx,
                                                  CreateLaunchSpecInput const& input) override {
    return client::Into(launchSpecs_.Create(ctx, input), &CreateLaunchSpecOutput::LaunchSpec);
  }

  Result<ReadLaunchSpecOutput> ReadLaunchSpec(client::Context const& ctx, ReadLaunchSpecInput const& input) override {
    return client::Into(launchSpecs_.Read(ctx, input.LaunchSpecID), &ReadLaunchSpecOutput::LaunchSpec);
  }

  Result<UpdateLaunchSpecOutput> UpdateLaunchSpec(client::Context const& ctx,
                                                  UpdateLaunchSpecInput const& input) override {
    // The member pointer tells UpdateRecord which part of the input holds the launch spec.
    return client::Into(client::UpdateRecord(ctx, launchSpecs_, input, &UpdateLaunchSpecInput::LaunchSpec),
                &UpdateLaunchSpecOutput::LaunchSpec);
  }

  Result<DeleteLaunchSpecOutput> DeleteLaunchSpec(client::Context const& ctx,
                                                  DeleteLaunchSpecInput const& input) override {
    // Delete yields only a status, so its error is converted by hand rather than through Into.
    if (auto st = launchSpecs_.Delete(ctx, input.LaunchSpecID); !st) return st.error();
    return DeleteLaunchSpecOutput{};
  }

  Result<ImportQuarnGKELaunchSpecOutput> ImportQuarnGKELaunchSpec(
      client::Context const& ctx, ImportQuarnGKELaunchSpecInput const& input) override {
    // The body is a fresh, empty input; passing the caller's input would repeat both ids in the
    // JSON.
    auto request = client::NewRequest(client::kMethodPost, std::string(kLaunchSpecPath) + "/import",
                                      ImportQuarnGKELaunchSpecInput{});
    request.Params["quarnId"] = always(input.QuarnId);
    request.Params["nodePoolName"] = always(input.NodePoolName);
    auto response = launchSpecs_.Send(ctx, request);
    if (!response) return response.error();
    auto items = client::DecodeItems<LaunchSpec>(*response);
    if (!items) return items.error();
    // With no items the call still succeeds and LaunchSpec is unset; items after the first are
    // dropped.
    return ImportQuarnGKELaunchSpecOutput{.LaunchSpec = client::FirstOf(std::move(*items))};
  }

  // ---- clusters ----

  Result<ListClustersOutput> ListClusters(client::Context const& ctx, ListClustersInput const&) override {
    return client::Into(clusters_.List(ctx), &ListClustersOutput::Clusters);
  }

  // The created cluster comes back with its times unchecked (CheckTimes).
  Result<CreateClusterOutput> CreateCluster(client::Context const& ctx, CreateClusterInput const& input) override {
    return client::Into(clusters_.CreateUnchecked(ctx, input), &CreateClusterOutput::Cluster);
  }

  Result<ReadClusterOutput> ReadCluster(client::Context const& ctx, ReadClusterInput const& input) override {
    return client::Into(clusters_.Read(ctx, input.ClusterID), &ReadClusterOutput::Cluster);
  }

  Result<UpdateClusterOutput> UpdateCluster(client::Context const& ctx, UpdateClusterInput const& input) override {
    return client::Into(client::UpdateRecord(ctx, clusters_, input, &UpdateClusterInput::Cluster), &UpdateClusterOutput::Cluster);
  }

  Result<DeleteClusterOutput> DeleteCluster(client::Context const& ctx, DeleteClusterInput const& input) override {
    if (auto st = clusters_.Delete(ctx, input.ClusterID); !st) return st.error();
    return DeleteClusterOutput{};
  }

  Result<ImportQuarnGKEClusterOutput> ImportQuarnGKECluster(client::Context const& ctx,
                                                            ImportQuarnGKEClusterInput const& input) override {
    // Only Cluster is copied, which keeps the other input fields out of the body.
    auto request = client::NewRequest(client::kMethodPost, std::string(kClusterPath) + "/gke/import",
                                      ImportQuarnGKEClusterInput{.Cluster = input.Cluster});
    request.Params["location"] = always(input.Location);
    request.Params["clusterName"] = always(input.ClusterName);
    auto response = clusters_.Send(ctx, request);
    if (!response) return response.error();
    // Each item is already wrapped as {"cluster": ...}, so it decodes straight into the output
    // type, and checkImported looks inside the wrapper.
    auto items = client::DecodeItems<ImportQuarnGKEClusterOutput>(*response, &checkImported);
    if (!items) return items.error();
    // An empty answer becomes an output without a cluster, not an error.
    return client::FirstOf(std::move(*items)).value_or(ImportQuarnGKEClusterOutput{});
  }

 private:
  // Must stay declared before launchSpecs_; the constructor relies on this order.
  client::Collection<Cluster> const clusters_;
  client::Collection<LaunchSpec> const launchSpecs_;
};

}  // namespace

Status CheckTimes(Cluster const& cluster) { return client::CheckCreatedUpdated(cluster); }

// Callers see only the Service interface, as ServiceOp is local to this source.
std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::quarn::gcp
