// What the service knows of GKE beside its Quarn clusters: the GKE clusters
// and node pools that its imports propose records for. The proposals come
// from seeds; the imports create nothing.
//
//   POST "/quarn/gcp/k8s/cluster/gke/import?location=&clusterName="
//        [{"cluster": proposal}] for a seeded cluster, else 400 "CLUSTER_DOESNT_EXIST"
//   POST "/quarn/gcp/k8s/launchSpec/import?quarnId=&nodePoolName="
//        [launchSpec] for a seeded node pool, else 400 "GROUP_DOESNT_EXIST"
//
// The collections themselves ("/quarn/gcp/k8s/cluster" with wrapper "cluster",
// "/quarn/gcp/k8s/launchSpec" with "launchSpec") are plain mounts.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr char kQuarnGKEClustersPath[] = "/quarn/gcp/k8s/cluster";
inline constexpr char kQuarnGKELaunchSpecsPath[] = "/quarn/gcp/k8s/launchSpec";

class FakeGKE {
 public:
  // Routes the two imports; the routes keep the fake alive.
  static std::shared_ptr<FakeGKE> Mount(FakeApi& api);

  // The cluster the import proposes for the GKE cluster of that location
  // and name.
  void AddCluster(std::string const& location, std::string const& name, nlohmann::json proposal);
  // The launch spec the import proposes for the node pool of that cluster.
  void AddNodePool(std::string const& quarnId, std::string const& nodePoolName, nlohmann::json launchSpec);

 private:
  FakeGKE() = default;
  Reply importCluster(Call const& call) const;
  Reply importNodePool(Call const& call) const;

  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, nlohmann::json> clusters_;
  std::map<std::pair<std::string, std::string>, nlohmann::json> nodePools_;
};

}  // namespace tarvenix::fake_api
