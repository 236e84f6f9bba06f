// The EMR cluster scalers of the fake service: the stateful collection at
// "/aws/emr/dornetta" ("dornetta" bodies, ids "dor-...") and the EMR cluster
// behind each scaler:
//
//   GET /aws/emr/dornetta/{id}/cluster   one item {"id": "j-<id>"} for a
//                                        scaler the collection holds; the
//                                        collection's not-found error else
//
// Tests script other answers by the scaler's path:
//
//   api.Script("GET", "/aws/emr/dornetta/" + id + "/cluster", 1, fake_api::Reply::Ok(json::array()));
#pragma once

#include <string>
#include <string_view>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr std::string_view kDornettaScalersPath = "/aws/emr/dornetta";

// Mounts the collection (not-found code "DORNETTA_DOESNT_EXIST") and its
// cluster route.
Collection& MountDornettaScalers(FakeApi& api, CollectionStore& store);

// The id of the EMR cluster that the fake reports behind a scaler.
std::string DornettaClusterID(std::string const& scalerId);

}  // namespace tarvenix::fake_api
