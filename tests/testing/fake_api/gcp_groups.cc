/*
 * Serves a group collection whose create and update first pass a check on the body, and an import
 * that computes its answer from the request alone. The store mounts the collection's general
 * routes, then this code registers its own POST and PUT over them and hands accepted calls back to
 * the same collection. Routing the import again replaces the cluster parts it answers with.
 */
#include "tests/testing/fake_api/gcp_groups.h"

#include <optional>
#include <string>
#include <utility>

namespace tarvenix::fake_api {
namespace {

using json = nlohmann::json;

// The service names the group in the path only.
std::optional<Reply> refuseBodyId(json const& body) {
  auto group = body.is_object() ? body.find("group") : body.end();
  if (group == body.end() || !group->is_object() || !group->contains("id")) return std::nullopt;
  return Reply::ApiErrors(400, {{"INVALID_REQUEST_BODY", "group.id cannot be set in the request body", "group.id"}});
}

// The proposed group of an import body, the cluster's parts laid over it.
json proposal(json const& body, json const& cluster) {
  // A missing body or a "group" that is not an object ends in an empty proposal, not an error,
  // since contains() is false for non-objects.
  json const request = body.is_object() ? body.value("group", json::object()) : json::object();
  json group = json::object();
  for (char const* key : {"name", "capacity", "nodeImage"}) {
    if (request.contains(key)) group[key] = request[key];
  }
  if (request.contains("instanceTypes")) group["compute"]["instanceTypes"] = request["instanceTypes"];
  if (request.contains("availabilityZones")) group["compute"]["availabilityZones"] = request["availabilityZones"];
  if (request.contains("preemptiblePercentage"))
    group["strategy"]["preemptiblePercentage"] = request["preemptiblePercentage"];
  // A merge patch works member by member: a cluster with only compute.launchSpecification leaves
  // the requested compute.instanceTypes in place. On a clash the cluster wins, and a null in it
  // removes the member.
  group.merge_patch(cluster);
  return group;
}

void routeImport(FakeApi& api, json cluster) {
  api.Route("POST", std::string(kGcpGroupsPath) + "/gke/import", [cluster = std::move(cluster)](Call const& call) {
    return Reply::Ok(json::array({proposal(call.body, cluster)}), "tarvenix:gcp:gce:group");
  });
}

}  // namespace

Collection& MountGcpGroups(FakeApi& api, CollectionStore& store) {
  std::string const base(kGcpGroupsPath);
  Collection& groups = store.Mount(base, "group", "sig-", {.notFoundCode = "GROUP_DOESNT_EXIST"});
  Collection* collection = &groups;
  // Registered after Mount so that the check runs before the collection's own handling. The
  // handlers keep a plain pointer, so the collection must outlive these routes.
  api.Route("POST", base, [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleCreate(call);
  });
  api.Route("PUT", base + "/{groupId}", [collection](Call const& call) {
    if (auto refused = refuseBodyId(call.body)) return *refused;
    return collection->HandleUpdate(call, call.Param("groupId"));
  });
  routeImport(api, json::object());
  return groups;
}

void RouteGkeCluster(FakeApi& api, json cluster) { routeImport(api, std::move(cluster)); }

}  // namespace tarvenix::fake_api
