// The Kubernetes and ECS clusters of the fake service: the stateful
// collections at "/quarn/aws/k8s/cluster" and "/quarn/aws/ecs/cluster", and
// the roll that the cluster resources start after an update.
//
//   POST <cluster>/roll   one "IN_PROGRESS" deployment status, for a body
//                         {"roll": {...}}; the cluster's not-found error for
//                         a cluster the collection does not hold
//
// The request is recorded like every other, body included; tests script
// other answers by the cluster's path:
//
//   api.Script("POST", "/quarn/aws/k8s/cluster/" + id + "/roll", 1, fake_api::Reply::ApiErrors(...));
#pragma once

#include <string_view>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kQuarnClustersPath = "/quarn/aws/k8s/cluster";
inline constexpr std::string_view kQuarnECSClustersPath = "/quarn/aws/ecs/cluster";

// Mounts the collection ("cluster" bodies, ids "qc-...", not-found code
// "CLUSTER_DOESNT_EXIST") and its roll.
Collection& MountQuarnClusters(FakeApi& api, CollectionStore& store);

// Mounts the ECS collection ("cluster" bodies, ids "ecs-...", not-found code
// "CANT_GET_QUARN_CLUSTER") and its roll.
Collection& MountQuarnECSClusters(FakeApi& api, CollectionStore& store);

}  // namespace tarvenix::fake_api
