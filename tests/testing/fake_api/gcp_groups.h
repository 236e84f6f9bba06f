// The GCP groups of the fake service: the stateful collection at
// "/gcp/gce/group" (for both the GCP group and the group made from a GKE
// cluster) and the GKE import. A POST or PUT whose group holds an "id" is
// refused, as the service refuses it.
//
//   POST /gcp/gce/group/gke/import?clusterId=&zone=&dryRun=
//        stores nothing; answers the group the body describes ("name",
//        "capacity", "nodeImage"; the instance types under "compute", the
//        preemptible percentage under "strategy") with the cluster's own
//        parts laid over it (none unless a test routes a cluster):
//
//   fake_api::RouteGkeCluster(api, {{"compute", {{"launchSpecification", {{"tags", {"gke-node"}}}}}},
//                                   {"thirdPartiesIntegration", {{"gke", {{"clusterIdentifier", "c-1"}}}}}});
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kGcpGroupsPath = "/gcp/gce/group";

// Mounts the collection ("group" bodies, ids "sig-...", not-found code
// "GROUP_DOESNT_EXIST") and the GKE import of a cluster without parts of its own.
Collection& MountGcpGroups(FakeApi& api, CollectionStore& store);

// From now on the GKE import lays `cluster` (a partial group) over the group
// it answers.
void RouteGkeCluster(FakeApi& api, nlohmann::json cluster);

}  // namespace tarvenix::fake_api
