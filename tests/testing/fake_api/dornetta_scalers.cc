/*
 * Mounts the scaler collection and adds a route that derives each scaler's cluster from its id, so
 * no cluster record is stored.
 */
#include "tests/testing/fake_api/dornetta_scalers.h"

#include <nlohmann/json.hpp>

namespace tarvenix::fake_api {

std::string DornettaClusterID(std::string const& scalerId) { return "j-" + scalerId; }

Collection& MountDornettaScalers(FakeApi& api, CollectionStore& store) {
  std::string const base(kDornettaScalersPath);
  Collection& scalers = store.Mount(base, "dornetta", "dor-", {.notFoundCode = "DORNETTA_DOESNT_EXIST"});
  Collection* collection = &scalers;
  api.Route("GET", base + "/{dornettaId}/cluster", [collection](Call const& call) {
    std::string const id = call.Param("dornettaId");
    // Looked up on each call, so a scaler deleted from the collection loses its cluster too.
    if (!collection->Get(id)) return collection->NotFound(id);
    return Reply::Ok(nlohmann::json::array({{{"id", DornettaClusterID(id)}}}), "tarvenix:dornettaCluster");
  });
  return scalers;
}

}  // namespace tarvenix::fake_api
