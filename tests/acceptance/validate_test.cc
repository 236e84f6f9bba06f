// `terraform validate` holds configurations to the provider's schema: each
// mistake fails, naming the attribute or block; a mistake the provider finds
// is shown at the attribute's own line.
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::HasSubstr;

// One row of the tables below, filled by position: the fields must keep this order, and a row that
// leaves out the last one gets an empty `line`.
struct InvalidConfig {
  std::string name;
  std::string resources;
  // Matched as a substring, so a row may give only the telling part, such as "adjustment set
  // without action_type".
  std::string want;  // in the CLI's diagnostic
  // The line of the configuration the diagnostic shows (as written, single
  // blanks); empty: not checked.
  std::string line;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the raw bytes.
void PrintTo(InvalidConfig const& c, std::ostream* os) { *os << c.name; }

// Adds the row parameter to the shared fixture, so that all suites below run the same test body.
class Validate : public AcceptanceTest, public ::testing::WithParamInterface<InvalidConfig> {};

// Position checks come last and only for rows with a `line`; the other rows are done once the exit
// code, the text and the absence of requests are checked.
TEST_P(Validate, FailsNamingTheAttribute) {
  write(GetParam().resources);
  // validate needs the provider's schema, which is available only after a successful init, so a
  // failed init ends the test here.
  ASSERT_TRUE(init());
  auto validated = terraform({"validate"});
  EXPECT_EQ(validated.ExitCode(), 1) << validated.Text();
  EXPECT_THAT(validated.Flat(), HasSubstr(GetParam().want)) << validated.Text();
  // Reads count too: a single GET would fail this.
  EXPECT_TRUE(requests().empty()) << "validate reached the service";
  if (GetParam().line.empty()) return;
  // The number is looked up in the file as written, so a row holds only text and does not depend
  // on how many lines stand above it.
  std::ifstream file(workDir() / "main.tf");
  std::string text;
  // Lines are counted from 1, which leaves 0 free to mean "not found".
  int number = 0;
  // There is no break, so the last line containing the text wins; a row's `line` has to be
  // distinctive enough to occur once.
  for (int at = 1; std::getline(file, text); ++at)
    if (text.find(GetParam().line) != std::string::npos) number = at;
  ASSERT_NE(number, 0) << "main.tf has no line " << GetParam().line;
  EXPECT_THAT(validated.Flat(), HasSubstr(fmt::format("on main.tf line {}, in resource", number))) << validated.Text();
  // Ties the number to the source text, for example "7: spot_percentage = -5", so a diagnostic
  // that quotes some other line fails.
  EXPECT_THAT(validated.Flat(), HasSubstr(fmt::format("{}: {}", number, GetParam().line))) << validated.Text();
}

// These rows stop at `want`, so their position is not checked. The lambda names each case after
// its row, as in HealthCheck/Validate.FailsNamingTheAttribute/WrongType, which is why names must
// be unique within a suite and free of blanks.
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

// What the provider's own checks refuse is shown at the attribute's line.
INSTANTIATE_TEST_SUITE_P(
    ProviderChecks, Validate,
    ::testing::Values(InvalidConfig{"ValueOutOfRange", R"(resource "tarvenix_quarn_aws" "main" {
  name = "k8s"
  controller_id = "k8s-controller"
  region = "us-west-2"
  subnet_ids = ["subnet-1"]
  security_groups = ["sg-1"]
  spot_percentage = -5
}
)",
                                    "Error: expected spot_percentage to be at least (-1), got -5",
                                    "spot_percentage = -5"},
                      // The id is the service's to give.
                      InvalidConfig{"ConfiguredId", R"(resource "tarvenix_health_check" "main" {
  resource_id = "sig-1"
  proxy_address = "http://proxy.example"
  id = "hc-1"
})",
                                    "Error: invalid or unknown key: id", R"(id = "hc-1")"}),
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
