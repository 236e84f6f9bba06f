// The provider's own configuration through the real CLI.
#include <string>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::HasSubstr;

class ProviderCredentials : public AcceptanceTest {};

// Without any credentials the plan fails, and the error's headline names
// them: the message's first line is the summary the CLI prints after "Error:".
TEST_F(ProviderCredentials, PlanWithoutCredentialsNamesThemOnTheErrorLine) {
  write(R"(resource "tarvenix_health_check" "main" {
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
}
)",
        "");
  ASSERT_TRUE(init());
  auto planned = terraform({"plan"});
  EXPECT_EQ(planned.ExitCode(), 1) << planned.Text();
  // On one line as printed, not folded: an empty summary would leave "Error: " alone.
  EXPECT_THAT(planned.result.Output(), HasSubstr("Error: No valid credentials found for Tarvenix Provider."))
      << planned.Text();
  // The rest of the message is the detail below it.
  EXPECT_THAT(planned.Flat(), HasSubstr("Please see https://registry.terraform.io/providers/tarvenix/tarvenix"))
      << planned.Text();
  EXPECT_TRUE(requests().empty()) << "the plan reached the service";
}

}  // namespace
}  // namespace tarvenix::acceptance
