/*
 * Adds group behaviour on top of a mounted collection. MountAwsGroups mounts the collection,
 * RouteGroupWrites puts a check of the body in front of its create and update handlers, and
 * further routes answer health and roll requests. Those routes look the group up on each call, so
 * they follow its current record. Rolls are not stored: apart from a counter for their ids,
 * nothing links a started roll to a later status query.
 */
#include "tests/testing/fake_api/aws_groups.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvenix::fake_api {
namespace {

using json = nlohmann::json;

// The service names the group in the path only.
std::optional<Reply> refuseBodyId(json const& body) {
  // A body that is not an object yields end(), just as a missing member does, so one test covers
  // both. Such bodies pass here and are left to the collection's handler to refuse.
  auto group = body.is_object() ? body.find("group") : body.end();
  if (group == body.end() || !group->is_object() || !group->contains("id")) return std::nullopt;
  return Reply::ApiErrors(400, {{"INVALID_REQUEST_BODY", "group.id cannot be set in the request body", "group.id"}});
}

json rollStatus(RollStatus const& s) {
  return {{"id", s.id}, {"status", s.status}, {"progress", {{"unit", "percent"}, {"value", s.progress}}}};
}

}  // namespace

Collection& MountAwsGroups(FakeApi& api, CollectionStore& store) {
  std::string const base(kAwsGroupsPath);
  Collection& groups = store.Mount(base, "group", "sig-", {.notFoundCode = "GROUP_DOESNT_EXIST"});
  // The handlers below copy this pointer, so the collection must outlive the routes.
  Collection* collection = &groups;

  RouteGroupWrites(api, groups);

  api.Route("GET", base + "/{groupId}/instanceHealthiness", [collection](Call const& call) {
    auto group = collection->Get(call.Param("groupId"));
    if (!group) return collection->NotFound(call.Param("groupId"));
    json const target = group->contains("capacity") ? (*group)["capacity"].value("target", json()) : json();
    // Clamped before the cast, because a negative target would wrap to a huge size_t: -1 gives no
    // instances, 3 gives three. A missing target is a null json, not an integer, and also gives
    // none.
    size_t const healthy = target.is_number_integer() ? static_cast<size_t>(std::max<int64_t>(target.get<int64_t>(), 0)) : 0;
    return InstanceHealthReply(std::vector<std::string>(healthy, "HEALTHY"));
  });

  // Shared by the copies of startRoll on both routes, so that a roll and a cluster roll never get
  // the same id. The first is sbgd-00000001.
  auto rolls = std::make_shared<std::atomic<int>>(0);
  auto startRoll = [collection, rolls](Call const& call) {
    if (!collection->Get(call.Param("groupId"))) return collection->NotFound(call.Param("groupId"));
    return RollReply({{fmt::format("sbgd-{:08x}", ++*rolls), "IN_PROGRESS", 0}});
  };
  api.Route("PUT", base + "/{groupId}/roll", startRoll);
  api.Route("POST", base + "/{groupId}/clusterRoll", startRoll);

  // Only the group is looked up; the roll id is echoed as finished whether or not a roll was
  // started under it.
  auto rollProgress = [collection](Call const& call) {
    if (!collection->Get(call.Param("groupId"))) return collection->NotFound(call.Param("groupId"));
    return RollReply({{call.Param("rollId"), "FINISHED", 100}});
  };
  api.Route("GET", base + "/{groupId}/roll/{rollId}", rollProgress);
  api.Route("GET", base + "/{groupId}/clusterRoll/{rollId}", rollProgress);
  return groups;
}

void RouteGroupWrites(FakeApi& api, Collection& groups) {
  Collection* collection = &groups;
  api.Route("POST", collection->BasePath(), [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleCreate(call);
  });
  api.Route("PUT", collection->BasePath() + "/{groupId}", [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleUpdate(call, call.Param("groupId"));
  });
}

Reply InstanceHealthReply(std::vector<std::string> const& statuses) {
  json items = json::array();
  for (size_t i = 0; i < statuses.size(); ++i) {
    // Numbered from 1 in hexadecimal, so the tenth instance is i-0000000a.
    json instance = {{"instanceId", fmt::format("i-{:08x}", i + 1)}, {"lifeCycle", "SPOT"}};
    if (!statuses[i].empty()) instance["healthStatus"] = statuses[i];
    items.push_back(std::move(instance));
  }
  return Reply::Ok(std::move(items), "tarvenix:aws:ec2:group:instanceHealthiness");
}

Reply RollReply(std::vector<RollStatus> const& statuses) {
  json items = json::array();
  for (auto const& s : statuses) items.push_back(rollStatus(s));
  return Reply::Ok(std::move(items), "tarvenix:aws:ec2:group:deployment");
}

}  // namespace tarvenix::fake_api
