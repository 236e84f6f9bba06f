/*
 * Answers two import requests from tables that a test fills beforehand. Each handler makes a pair
 * key from two query parameters, looks it up and replies with the seeded JSON in a one-element
 * array, or with a 400 error. Seeding and serving share the two maps under one mutex, so entries
 * may be added while requests are being handled.
 */
#include "tests/testing/fake_api/quarn_gke.h"

#include <string>

namespace tarvenix::fake_api {

std::shared_ptr<FakeGKE> FakeGKE::Mount(FakeApi& api) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<FakeGKE> fake(new FakeGKE());
  api.Route("POST", std::string(kQuarnGKEClustersPath) + "/gke/import",
            [fake](Call const& call) { return fake->importCluster(call); });
  api.Route("POST", std::string(kQuarnGKELaunchSpecsPath) + "/import",
            [fake](Call const& call) { return fake->importNodePool(call); });
  return fake;
}

void FakeGKE::AddCluster(std::string const& location, std::string const& name, nlohmann::json proposal) {
  std::lock_guard lock(mu_);
  // Seeding the same location and name again replaces the earlier proposal.
  clusters_[{location, name}] = std::move(proposal);
}

void FakeGKE::AddNodePool(std::string const& quarnId, std::string const& nodePoolName, nlohmann::json launchSpec) {
  std::lock_guard lock(mu_);
  nodePools_[{quarnId, nodePoolName}] = std::move(launchSpec);
}

Reply FakeGKE::importCluster(Call const& call) const {
  // A parameter left out counts as an empty string, so the request normally misses the table and
  // gets the 400 reply.
  std::pair<std::string, std::string> const key{call.request.Query("location").value_or(""),
                                                call.request.Query("clusterName").value_or("")};
  std::lock_guard lock(mu_);
  auto it = clusters_.find(key);
  if (it == clusters_.end())
    return Reply::ApiErrors(400, {{"CLUSTER_DOESNT_EXIST", "no GKE cluster " + key.second + " in " + key.first}});
  return Reply::Ok(nlohmann::json::array({nlohmann::json{{"cluster", it->second}}}), "tarvenix:cluster");
}

Reply FakeGKE::importNodePool(Call const& call) const {
  std::pair<std::string, std::string> const key{call.request.Query("quarnId").value_or(""),
                                                call.request.Query("nodePoolName").value_or("")};
  std::lock_guard lock(mu_);
  auto it = nodePools_.find(key);
  if (it == nodePools_.end())
    return Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", "no node pool " + key.second + " in " + key.first}});
  // Unlike importCluster, this puts the seeded JSON straight into the array with no wrapper
  // object.
  return Reply::Ok(nlohmann::json::array({it->second}), "tarvenix:launchSpec");
}

}  // namespace tarvenix::fake_api
