// The AWS groups of the fake service: the stateful collection at
// "/aws/ec2/group" and the sub-paths that the group resource polls and rolls
// through. A POST or PUT whose group holds an "id" is refused, as the service
// refuses it.
//
//   GET  <group>/instanceHealthiness    capacity.target instances, all "HEALTHY"
//   PUT  <group>/roll                   one "IN_PROGRESS" roll
//   POST <group>/clusterRoll            the same, for an ECS cluster roll
//   GET  <group>/roll/{rollId}          the roll's status, at 100 percent
//   GET  <group>/clusterRoll/{rollId}   the same
//
// Each answers the group's not-found error for a group the collection does
// not hold. Tests script other answers for one group by its path:
//
//   api.Script("GET", "/aws/ec2/group/" + id + "/instanceHealthiness", 1,
//              fake_api::InstanceHealthReply({"HEALTHY", "UNHEALTHY"}));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kAwsGroupsPath = "/aws/ec2/group";

// Mounts the collection ("group" bodies, ids "sig-...", not-found code
// "GROUP_DOESNT_EXIST") and its sub-paths.
Collection& MountAwsGroups(FakeApi& api, CollectionStore& store);

// POST <base> and PUT <base>/{groupId} of a group collection, refusing a
// group that holds an "id", as the service does: it names the group in the
// path only.
void RouteGroupWrites(FakeApi& api, Collection& groups);

// An instance-healthiness answer: one instance per status, in order (an
// empty status: an instance without one).
Reply InstanceHealthReply(std::vector<std::string> const& statuses);

// A roll answer: one deployment status per (id, status) pair, in order.
struct RollStatus {
  std::string id;
  std::string status;
  double progress = 0;  // a percentage, a fraction allowed
};
Reply RollReply(std::vector<RollStatus> const& statuses);

}  // namespace tarvenix::fake_api
