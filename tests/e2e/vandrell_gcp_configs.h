// What the `tarvenix_vandrell_gcp` and `tarvenix_vandrell_gke` end-to-end
// tests share: the parts every update body of a GCP group holds.
#pragma once

#include <nlohmann/json.hpp>

#include "tests/plugin/test_support.h"

namespace tarvenix::e2e::vandrell_gcp {

// The parts every GCP group update body holds, empty where no changed
// attribute wrote.
inline constexpr char kEmptyParts[] = R"({"capacity": {}, "scaling": {}, "scheduling": {}, "strategy": {},
  "thirdPartiesIntegration": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}}})";

// An update body: the empty parts with the changed members laid over them.
inline nlohmann::json UpdateBody(nlohmann::json const& changed, char const* emptyParts = kEmptyParts) {
  return plugin::testing::LayOver(nlohmann::json::parse(emptyParts), changed);
}

}  // namespace tarvenix::e2e::vandrell_gcp
