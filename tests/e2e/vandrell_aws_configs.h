// What the `tarvenix_vandrell_aws` end-to-end tests share: the smallest group
// a configuration may give and the parts every update body holds.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/plugin/test_support.h"

namespace tarvenix::e2e::vandrell_aws {

// Only what the group requires.
inline constexpr char kMinimal[] = R"({
  "name": "web", "product": "Linux/UNIX", "security_groups": ["sg-1"], "orientation": "balanced",
  "fallback_to_ondemand": false, "instance_types_ondemand": "m5.large", "instance_types_spot": ["m5.large"]
})";

// The parts every update body holds, empty where no changed attribute wrote.
inline constexpr char kEmptyParts[] = R"({"capacity": {}, "scaling": {}, "scheduling": {}, "thirdPartiesIntegration": {},
  "compute": {"instanceTypes": {}, "launchSpecification": {"loadBalancersConfig": {}}},
  "strategy": {"persistence": {}}})";

// The configuration with the patch laid over it (null removes an argument).
inline std::string Patched(std::string_view config, nlohmann::json const& patch) {
  nlohmann::json c = nlohmann::json::parse(config);
  c.merge_patch(patch);
  return c.dump();
}

// An update body: the empty parts with the changed members laid over them.
inline nlohmann::json UpdateBody(nlohmann::json const& changed) {
  return plugin::testing::LayOver(nlohmann::json::parse(kEmptyParts), changed);
}

}  // namespace tarvenix::e2e::vandrell_aws
