// The Azure groups of the fake service: the stateful collection at
// "/compute/azure/group" and the roll the group resource starts through.
// A POST or PUT whose group holds an "id" is refused, as the service refuses
// it.
//
//   PUT <group>/roll   one "IN_PROGRESS" roll item
//
// The roll answers the group's not-found error for a group the collection
// does not hold. Tests script other answers by path:
//
//   api.Script("PUT", "/compute/azure/group/" + id + "/roll", 1,
//              Reply::ApiErrors(400, {{"CANT_ROLL_CAPACITY_BELOW_MINIMUM", "too few"}}));
#pragma once

#include <string_view>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kAzureGroupsPath = "/compute/azure/group";

// Mounts the collection ("group" bodies, ids "sig-...", not-found code
// "GROUP_DOESNT_EXIST") and its roll.
Collection& MountAzureGroups(FakeApi& api, CollectionStore& store);

}  // namespace tarvenix::fake_api
