// The Azure instance group through the real CLI: init, create, an empty plan,
// an update that sends only what changed, import by id, destroy.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"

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

std::pair<std::string, std::string> const kPassword{"    password  = \"Pa55-w0rd\"\n", ""};

// An action value without `action_type` is refused with one message by
// `validate`, and by the apply when the value is unknown until then.
std::string const kActionWithoutType =
    "scaling_up_policy: adjustment set without action_type: a scaling action is sent only with its action_type; "
    "set action_type or remove adjustment";

SettleRows const vandrellAzureSettles{{
    // A removed password is sent as null: the service drops it, and no plan
    // shows the removal again.
    {.name = "VandrellAzureLoginPasswordRemoved",
     .type = "VandrellAzure",
     .then = Edit{.replace = {kPassword}},
     .check =
         [](SettleRun const& run) {
           std::vector<nlohmann::json> logins;
           for (auto const& r : run.requests)
             if (r.method == "PUT") logins.push_back(r.Json()["group"]["compute"]["launchSpecification"]["login"]);
           ASSERT_EQ(logins.size(), 1u);
           EXPECT_EQ(logins[0], nlohmann::json::parse(R"({"userName": "admin", "password": null})"));
         }},
    // Empty entries of a size list plan nothing, whatever the service keeps of them.
    {.name = "VandrellAzureVMSizesWithEmptyEntries",
     .type = "VandrellAzure",
     .create = {.replace = {{"[\"standard_a1_v1\"]", "[\"standard_a1_v1\", \"\"]"},
                            {"[\"standard_a1_v2\"]", "[\"\", \"standard_a1_v2\"]"}}}},
    // Numbers that would be left out of the request, and number texts.
    {.name = "VandrellAzureNegativeCapacity",
     .type = "VandrellAzure",
     .create = {.replace = {{"max_size            = 2", "max_size            = -2"}}},
     .refused = {"expected max_size to be at least (0), got -2"}},
    {.name = "VandrellAzureNegativeStrategy",
     .type = "VandrellAzure",
     .create = {.replace = {{"low_priority_percentage = 100", "low_priority_percentage = 100\n    od_count = -1"}}},
     .refused = {"od_count to be at least (0), got -1"}},
    {.name = "VandrellAzureNegativeGracePeriod",
     .type = "VandrellAzure",
     .create = {.replace = {{"grace_period      = 120", "grace_period      = -120"}}},
     .refused = {"grace_period to be at least (0), got -120"}},
    {.name = "VandrellAzureNegativePolicyThreshold",
     .type = "VandrellAzure",
     .create = {.replace = {{"threshold          = 80", "threshold          = -0.5"}}},
     .refused = {"threshold to be at least (0), got -0.5"}},
    {.name = "VandrellAzurePolicyActionWithoutType",
     .type = "VandrellAzure",
     .create = {.replace = {{"operator           = \"gte\"", "operator           = \"gte\"\n    adjustment = \"2\""}}},
     .refused = {kActionWithoutType}},
    {.name = "VandrellAzurePolicyActionWithoutTypeKnownAtApply",
     .type = "VandrellAzure",
     .create = {.replace = {{"resource \"tarvenix_vandrell_azure\"",
                             "resource \"terraform_data\" \"later\" {}\n\nresource \"tarvenix_vandrell_azure\""},
                            {"operator           = \"gte\"",
                             "operator           = \"gte\"\n    adjustment = terraform_data.later.id"}}},
     .refused = {kActionWithoutType},
     .refusedBy = "apply"},
    {.name = "VandrellAzureTaskNumberNotPlain",
     .type = "VandrellAzure",
     .create = {.add = "  scheduled_task {\n    task_type = \"scale\"\n    cron_expression = \"0 1 * * *\"\n"
                       "    scale_target_capacity = \"03\"\n  }\n"},
     .refused = {"scale_target_capacity", "whole number in plain decimal", "\"03\""}},
}};

}  // namespace
}  // namespace tarvenix::acceptance
