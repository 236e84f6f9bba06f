// The AWS instance group through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"

namespace tarvenix::acceptance {
namespace {

// A signal named in lower case is kept as the service keeps it, in upper
// case, and plain user data as its Base64: neither shows as a change.
constexpr char kGroup[] = R"(resource "tarvenix_vandrell_aws" "main" {
  name                    = "web"
  description             = "%DESCRIPTION%"
  product                 = "Linux/UNIX"
  desired_capacity        = 1
  max_size                = 2
  security_groups         = ["sg-1"]
  user_data               = "echo hello"
  instance_types_ondemand = "m5.large"
  instance_types_spot     = ["m5.large", "c5.large"]
  orientation             = "balanced"
  fallback_to_ondemand    = true

  tags {
    key   = "env"
    value = "prod"
  }

  signal {
    name    = "instance_ready"
    timeout = 300
  }
}
)";

std::string group(std::string const& description) {
  std::string text = kGroup;
  text.replace(text.find("%DESCRIPTION%"), 13, description);
  return text;
}

TARVENIX_LIFECYCLE_TABLE(
    VandrellGroups,
    LifecycleCase{
        .name = "VandrellAws",
        .address = "tarvenix_vandrell_aws.main",
        .collections = {{.basePath = "/aws/ec2/group",
                         .wrapperKey = "group",
                         .idPrefix = "sig-",
                         .options = {.notFoundCode = "GROUP_DOESNT_EXIST"}}},
        .create = group("web tier"),
        .updates = {{"Description", group("web tier, second"),
                     R"({"description": "web tier, second", "capacity": {}, "scaling": {}, "scheduling": {},
                         "thirdPartiesIntegration": {}, "strategy": {"persistence": {}},
                         "compute": {"instanceTypes": {}, "launchSpecification": {"loadBalancersConfig": {}}}})"}},
        .import = ImportMode::kById});

// A device index in another form than the read writes back is refused,
// named by its set alone: the legacy flat key would give the second block
// written the position of its hash, not its own.
SettleRows const networkInterfaceSettles{{
    {.name = "VandrellAwsSecondNetworkInterfacePaddedIndex",
     .type = "VandrellAws",
     .create = {.add = R"(
  network_interface {
    device_index = "0"
    description  = "eth0"
  }

  network_interface {
    device_index = "03"
  }
)"},
     .refused = {"expected network_interface: device_index to be a whole number in plain decimal", "got \"03\""}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
