// The roll of a cluster on the fake API: POST <clusters>/{id}/roll starts a
// roll of a cluster that the collection holds and answers its deployment
// status, as the service does; an unknown id gets the collection's not-found
// answer. The request is recorded like every other, body included.
#pragma once

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

// Serves the roll route of the clusters mounted in `clusters`, which must
// live as long as the server serves (those of CollectionStore::Mount do). A
// body that is not {"roll": {...}} is refused with "INVALID_REQUEST_BODY".
void RouteClusterRoll(FakeApi& api, Collection const& clusters);

}  // namespace tarvenix::fake_api
