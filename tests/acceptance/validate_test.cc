// `terraform validate` holds configurations to the provider's schema: each
// mistake fails, naming the attribute or block.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::HasSubstr;

struct InvalidConfig {
  std::string name;
  std::string resources;
  std::string want;  // in the CLI's diagnostic
};

void PrintTo(InvalidConfig const& c, std::ostream* os) { *os << c.name; }

class Validate : public AcceptanceTest, public ::testing::WithParamInterface<InvalidConfig> {};

TEST_P(Validate, FailsNamingTheAttribute) {
  write(GetParam().resources);
  ASSERT_TRUE(init());
  auto validated = terraform({"validate"});
  EXPECT_EQ(validated.ExitCode(), 1) << validated.Text();
  EXPECT_THAT(validated.Flat(), HasSubstr(GetParam().want)) << validated.Text();
  EXPECT_TRUE(requests().empty()) << "validate reached the service";
}

INSTANTIATE_TEST_SUITE_P(
    HealthCheck, Validate,
    ::testing::Values(
        InvalidConfig{"MissingRequiredAttribute", R"(resource "tarvenix_health_check" "main" {
  resource_id = "sig-1"
})",
                      R"(The argument "proxy_address" is required)"},
        InvalidConfig{"WrongType", R"(resource "tarvenix_health_check" "main" {
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  proxy_port    = "eighty"
})",
                      R"(Inappropriate value for attribute "proxy_port": a number is required)"},
        InvalidConfig{"TwoCheckBlocks", R"(resource "tarvenix_health_check" "main" {
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  check {
    protocol  = "http"
    port      = 80
    interval  = 10
    unhealthy = 2
    healthy   = 3
  }
  check {
    protocol  = "tcp"
    port      = 22
    interval  = 10
    unhealthy = 2
    healthy   = 3
  }
})",
                      R"(No more than 1 "check" blocks are allowed)"},
        InvalidConfig{"UnknownAttribute", R"(resource "tarvenix_health_check" "main" {
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  proxy_host    = "proxy.example"
})",
                      R"(An argument named "proxy_host" is not expected here)"}),
    [](auto const& info) { return info.param.name; });

// An action's texts without its type would never be sent: refused before
// any request.
INSTANTIATE_TEST_SUITE_P(
    VandrellScalingPolicies, Validate,
    ::testing::Values(InvalidConfig{"AdjustmentWithoutActionType", R"(resource "tarvenix_vandrell_aws" "main" {
  name                    = "web"
  product                 = "Linux/UNIX"
  security_groups         = ["sg-1"]
  instance_types_ondemand = "m5.large"
  instance_types_spot     = ["m5.large"]
  orientation             = "balanced"
  fallback_to_ondemand    = true

  scaling_up_policy {
    policy_name = "up"
    metric_name = "CPUUtilization"
    namespace   = "AWS/EC2"
    threshold   = 80
    adjustment  = "1"
  }
}
)",
                                    "adjustment set without action_type"}),
    [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix::acceptance
