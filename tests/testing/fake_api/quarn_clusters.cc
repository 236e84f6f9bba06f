/*
 * Mounts two cluster collections that differ in path, id prefix and not-found code, and gives both
 * the same roll route. A roll checks the body, then looks the cluster up in its collection, and
 * answers a freshly built status. That status is not stored, so a roll leaves the cluster
 * unchanged and its progress stays at the start.
 */
#include "tests/testing/fake_api/quarn_clusters.h"

#include <atomic>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvenix::fake_api {
namespace {

using json = nlohmann::json;

// 100 / the batch size, as the service counts; one batch without a size.
int numOfBatches(json const& roll) {
  auto size = roll.find("batchSizePercentage");
  if (size == roll.end() || !size->is_number_integer() || size->get<int>() <= 0) return 1;
  // Integer division rounded up, so a remainder gets its own batch: 30 gives 129 / 30 = 4, 50
  // gives 149 / 50 = 2, and 100 gives 1.
  return (100 + size->get<int>() - 1) / size->get<int>();
}

// POST <base>/{clusterId}/roll: one "IN_PROGRESS" status for a known cluster.
void routeRoll(FakeApi& api, std::string const& base, Collection* collection) {
  // Shared by all copies of the handler and atomic for concurrent requests. Each collection has
  // its own count, so both begin at "scr-00000001"; the number is hexadecimal, the tenth being
  // "scr-0000000a".
  auto rolls = std::make_shared<std::atomic<int>>(0);
  api.Route("POST", base + "/{clusterId}/roll", [collection, rolls](Call const& call) {
    std::string const id = call.Param("clusterId");
    auto roll = call.body.is_object() ? call.body.find("roll") : call.body.end();
    if (!call.body.is_object() || roll == call.body.end() || !roll->is_object())
      return Reply::ApiErrors(
          400, {{"INVALID_REQUEST_BODY", "the body must be a JSON object whose member \"roll\" is an object", "roll"}});
    // Refused calls return before the counter is raised, so they use up no roll id.
    if (!collection->Get(id)) return collection->NotFound(id);
    json status = {
        {"id", fmt::format("scr-{:08x}", ++*rolls)},
        {"quarnId", id},
        {"status", "IN_PROGRESS"},
        {"progress", {{"unit", "percent"}, {"value", 0}}},
        {"currentBatch", 1},
        {"numOfBatches", numOfBatches(*roll)},
        {"createdAt", "2024-01-01T00:00:00.000+0000"},
        {"updatedAt", "2024-01-01T00:00:00.000+0000"},
    };
    return Reply::Ok(json::array({std::move(status)}), "tarvenix:clusterDeploymentStatus");
  });
}

}  // namespace

Collection& MountQuarnClusters(FakeApi& api, CollectionStore& store) {
  std::string const base(kQuarnClustersPath);
  Collection& clusters = store.Mount(base, "cluster", "qc-", {.notFoundCode = "CLUSTER_DOESNT_EXIST"});
  routeRoll(api, base, &clusters);
  return clusters;
}

Collection& MountQuarnECSClusters(FakeApi& api, CollectionStore& store) {
  std::string const base(kQuarnECSClustersPath);
  Collection& clusters = store.Mount(base, "cluster", "ecs-", {.notFoundCode = "CANT_GET_QUARN_CLUSTER"});
  routeRoll(api, base, &clusters);
  return clusters;
}

}  // namespace tarvenix::fake_api
