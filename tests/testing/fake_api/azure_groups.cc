#include "tests/testing/fake_api/azure_groups.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvenix::fake_api {
namespace {

using json = nlohmann::json;

// The service names the group in the path only.
std::optional<Reply> refuseBodyId(json const& body) {
  auto group = body.is_object() ? body.find("group") : body.end();
  if (group == body.end() || !group->is_object() || !group->contains("id")) return std::nullopt;
  return Reply::ApiErrors(400, {{"INVALID_REQUEST_BODY", "group.id cannot be set in the request body", "group.id"}});
}

}  // namespace

Collection& MountAzureGroups(FakeApi& api, CollectionStore& store) {
  std::string const base(kAzureGroupsPath);
  Collection& groups = store.Mount(base, "group", "sig-", {.notFoundCode = "GROUP_DOESNT_EXIST"});
  Collection* collection = &groups;

  api.Route("POST", base, [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleCreate(call);
  });
  api.Route("PUT", base + "/{groupId}", [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleUpdate(call, call.Param("groupId"));
  });

  auto rolls = std::make_shared<std::atomic<int>>(0);
  api.Route("PUT", base + "/{groupId}/roll", [collection, rolls](Call const& call) {
    std::string const id = call.Param("groupId");
    if (!collection->Get(id)) return collection->NotFound(id);
    json item = {{"groupId", id},
                 {"id", fmt::format("sbgr-{:08x}", ++*rolls)},
                 {"status", "IN_PROGRESS"},
                 {"currentBatch", 1},
                 {"numOfBatches", 3},
                 {"progress", {{"unit", "percent"}, {"value", 0}}}};
    return Reply::Ok(json::array({std::move(item)}), "tarvenix:azure:compute:group:roll");
  });
  return groups;
}

}  // namespace tarvenix::fake_api
