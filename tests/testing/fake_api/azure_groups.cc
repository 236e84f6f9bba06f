/*
 * Mounts a collection of groups, puts the shared RouteGroupWrites check in front of its writes,
 * and adds a route that answers a roll request with one item in a fixed state.
 */
#include "tests/testing/fake_api/azure_groups.h"

#include <atomic>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/aws_groups.h"

namespace tarvenix::fake_api {

Collection& MountAzureGroups(FakeApi& api, CollectionStore& store) {
  std::string const base(kAzureGroupsPath);
  Collection& groups = store.Mount(base, "group", "sig-", {.notFoundCode = "GROUP_DOESNT_EXIST"});
  Collection* collection = &groups;

  RouteGroupWrites(api, groups);

  // Held by shared_ptr because an atomic cannot be copied, while copies of the handler must
  // continue one count. It advances after the group is found, so a not-found call uses up no id.
  auto rolls = std::make_shared<std::atomic<int>>(0);
  api.Route("PUT", base + "/{groupId}/roll", [collection, rolls](Call const& call) {
    std::string const id = call.Param("groupId");
    if (!collection->Get(id)) return collection->NotFound(id);
    nlohmann::json item = {{"groupId", id},
                 {"id", fmt::format("sbgr-{:08x}", ++*rolls)},
                 {"status", "IN_PROGRESS"},
                 {"currentBatch", 1},
                 {"numOfBatches", 3},
                 {"progress", {{"unit", "percent"}, {"value", 0}}}};
    return Reply::Ok(nlohmann::json::array({std::move(item)}), "tarvenix:azure:compute:group:roll");
  });
  return groups;
}

}  // namespace tarvenix::fake_api
