// Helpers of the tests of the `tarvenix_vandrell_aws` field packages: one
// package set up on its own over the group adapter, the group records its
// updates send, and picking a package's attributes out of a state.
//
//   class StrategyFields : public testing::VandrellFields {
//    protected:
//     StrategyFields() : VandrellFields(&vandrell_aws_strategy::Setup) {}
//   };
//   ... UpdatedGroup("/strategy", {{"lifetimePeriod", nullptr}}) ...
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::testing {

// The members of the state that `like` names.
inline nlohmann::json Only(nlohmann::json const& state, nlohmann::json const& like) {
  nlohmann::json out = nlohmann::json::object();
  for (auto const& [key, _] : like.items()) out[key] = state.contains(key) ? state[key] : nullptr;
  return out;
}

class VandrellFields : public FieldsFixture<commons::VandrellWrapper, commons::VandrellTerraformResource> {
 protected:
  explicit VandrellFields(Setup setup) : FieldsFixture(setup, &commons::NewVandrellResource) {}

  // A group read back, and the attributes the read leaves in the state.
  struct ReadCase {
    std::string name;
    apiclient::vandrell::aws::Group record;
    nlohmann::json want;  // the attributes it names, as the state holds them after the read
  };
  void expectReads(std::string const& storedState, std::vector<ReadCase> const& cases) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Only(readBack(storedState, c.record), c.want), c.want);
    }
  }
};

// A group whose compute part holds only this launch spec.
inline apiclient::vandrell::aws::Group GroupWithSpec(apiclient::vandrell::aws::LaunchSpecification spec) {
  apiclient::vandrell::aws::Compute compute;
  compute.SetLaunchSpecification(std::move(spec));
  apiclient::vandrell::aws::Group group;
  group.SetCompute(std::move(compute));
  return group;
}

// The group an update sends: the empty parts every update carries, with the
// members laid over the part at the JSON pointer (such as
// "/compute/launchSpecification"; "" for the group itself).
inline nlohmann::json UpdatedGroup(std::string const& part, nlohmann::json const& members) {
  nlohmann::json group = nlohmann::json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {},
      "launchSpecification": {"loadBalancersConfig": {}}}, "scaling": {}, "scheduling": {},
      "strategy": {"persistence": {}}, "thirdPartiesIntegration": {}})");
  group[nlohmann::json::json_pointer(part)].update(members);
  return group;
}

// The base object with the patch's members laid over it (a null member
// stays, as null).
inline nlohmann::json With(nlohmann::json base, nlohmann::json const& patch) {
  base.update(patch);
  return base;
}

}  // namespace tarvenix::plugin::testing
