/*
 * Answers a request to roll a cluster with a freshly built deployment status. RouteClusterRoll
 * registers the route and owns the id sequence through its handler; rollOf checks the body, then
 * the cluster, and derives the batch count from the requested batch size.
 */
#include "tests/testing/fake_api/cluster_roll.h"

#include <atomic>
#include <memory>
#include <string>

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

constexpr char kClusterParam[] = "__fake_api_cluster_id";

// 100 / the batch size, as the service counts; one batch without a size.
int numOfBatches(nlohmann::json const& roll) {
  auto size = roll.find("batchSizePercentage");
  if (size == roll.end() || !size->is_number_integer() || size->get<int>() <= 0) return 1;
  // Division rounded up, so a remainder gets its own batch: 30 gives 129 / 30 = 4, 50 gives 149 /
  // 50 = 2.
  return (100 + size->get<int>() - 1) / size->get<int>();
}

Reply rollOf(Collection const& clusters, Call const& call, unsigned long long sequence) {
  std::string const id = call.Param(kClusterParam);
  auto roll = call.body.is_object() ? call.body.find("roll") : call.body.end();
  // Tested before the cluster is looked up, so a malformed body for an unknown id gets the 400
  // answer.
  if (!call.body.is_object() || roll == call.body.end() || !roll->is_object())
    return Reply::ApiErrors(
        400, {{"INVALID_REQUEST_BODY", "the body must be a JSON object whose member \"roll\" is an object", "roll"}});
  if (!clusters.Get(id)) return clusters.NotFound(id);
  nlohmann::json status = {
      {"id", fmt::format("scr-{:08x}", sequence)},
      {"quarnId", id},
      {"status", "IN_PROGRESS"},
      {"progress", {{"unit", "percent"}, {"value", 0}}},
      {"currentBatch", 1},
      {"numOfBatches", numOfBatches(*roll)},
      {"createdAt", "2024-01-01T00:00:00.000+0000"},
      {"updatedAt", "2024-01-01T00:00:00.000+0000"},
  };
  return Reply::Ok(nlohmann::json::array({std::move(status)}), "tarvenix:clusterDeploymentStatus");
}

}  // namespace

void RouteClusterRoll(FakeApi& api, Collection const& clusters) {
  auto sequence = std::make_shared<std::atomic<unsigned long long>>(1);
  // The number is taken before rollOf runs its checks, so a refused call leaves a gap in the ids.
  api.Route("POST", fmt::format("{}/{{{}}}/roll", clusters.BasePath(), kClusterParam),
            [&clusters, sequence](Call const& call) { return rollOf(clusters, call, (*sequence)++); });
}

}  // namespace tarvenix::fake_api
