// The Azure instance group through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// Plain user data is kept as its Base64 and a lower-case IP version in upper
// case: neither shows as a change. Every argument here is read back, so the
// import plans nothing either.
constexpr char kGroup[] = R"(resource "tarvenix_vandrell_azure" "main" {
  name                = "%NAME%"
  region              = "eastus"
  product             = "Linux"
  resource_group_name = "rg-1"
  desired_capacity    = 1
  max_size            = 2
  od_sizes            = ["standard_a1_v1"]
  low_priority_sizes  = ["standard_a1_v2"]
  user_data           = "echo hello"
  custom_data         = "custom"

  strategy {
    low_priority_percentage = 100
  }

  network {
    virtual_network_name = "vn-1"
    subnet_name          = "sn-1"
    resource_group_name  = "rg-1"

    additional_ip_configs {
      name               = "extra"
      private_ip_version = "ipv4"
    }
  }

  login {
    user_name = "admin"
    password  = "Pa55-w0rd"
  }

  health_check {
    health_check_type = "INSTANCE_STATE"
    grace_period      = 120
  }

  scaling_up_policy {
    policy_name        = "up"
    metric_name        = "CPU"
    namespace          = "Microsoft.Compute"
    threshold          = 80
    period             = 300
    evaluation_periods = 2
    operator           = "gte"
  }
}
)";

std::string group(std::string const& name) {
  std::string text = kGroup;
  text.replace(text.find("%NAME%"), 6, name);
  return text;
}

TARVENIX_LIFECYCLE_TABLE(
    VandrellAzureGroups,
    LifecycleCase{
        .name = "VandrellAzure",
        .address = "tarvenix_vandrell_azure.main",
        .collections = {{.basePath = "/compute/azure/group",
                         .wrapperKey = "group",
                         .idPrefix = "sig-",
                         .options = {.notFoundCode = "GROUP_DOESNT_EXIST"}}},
        .create = group("web"),
        .updates = {{"Name", group("web-2"),
                     R"({"name": "web-2", "capacity": {}, "scaling": {}, "scheduling": {}, "strategy": {},
                         "thirdPartiesIntegration": {},
                         "compute": {"vmSizes": {}, "launchSpecification": {"loadBalancersConfig": {}}}})"}},
        .import = ImportMode::kById});

}  // namespace
}  // namespace tarvenix::acceptance
