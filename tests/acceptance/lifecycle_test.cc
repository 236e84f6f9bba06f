// Each resource type through the real CLI: init, create, an empty plan,
// updates that send only what changed, import, destroy. A new resource type
// adds its row here (or a table of its own in a file of its family).
#include <string>
#include <vector>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Both placeholders must stay: std::string::find returns npos for a missing one, and the replace
// in healthCheck() then throws std::out_of_range. %CHECK% touches the closing brace, so what
// replaces it has to be empty or end in a newline.
constexpr char kHealthCheck[] = R"(resource "tarvenix_health_check" "main" {
  name          = "web"
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  proxy_port    = %PORT%
%CHECK%}
)";

// Ends in a newline, which puts the resource's closing brace on a line of its own once the block
// is filled in.
constexpr char kCheckBlock[] = R"(  check {
    protocol  = "http"
    port      = 80
    endpoint  = "/health"
    interval  = 10
    timeout   = 5
    unhealthy = 2
    healthy   = 3
  }
)";

std::string healthCheck(int port, bool withCheck) {
  std::string text = kHealthCheck;
  // The counts 6 and 7 are the lengths of "%PORT%" and "%CHECK%". A renamed placeholder needs its
  // count changed too, or part of it stays in the text or the text after it is cut.
  text.replace(text.find("%PORT%"), 6, std::to_string(port));
  text.replace(text.find("%CHECK%"), 7, withCheck ? kCheckBlock : "");
  return text;
}

constexpr char kSubscription[] = R"(resource "tarvenix_subscription" "main" {
  resource_id = "sig-1"
  event_type  = "aws_ec2_instance_launch"
  protocol    = "web"
  endpoint    = "%ENDPOINT%"
%FORMAT%}
)";

// "%event%" and "%instance-id%" are values of the configuration, not placeholders of this file:
// nothing replaces them, and the table expects "%event%" in the update's body as it stands here.
constexpr char kFormat[] = R"(  format = {
    event    = "%event%"
    instance = "%instance-id%"
  }
)";

// kFormat without its `instance` key. Going from one to the other must send that key as null next
// to the `event` that stays, as the FormatKeyRemoved row expects.
constexpr char kFormatEventOnly[] = R"(  format = {
    event = "%event%"
  }
)";

// An empty `format` leaves the attribute out of the resource altogether, which the FormatRemoved
// row and the test of an outside deletion use.
std::string subscription(std::string const& endpoint, std::string const& format) {
  std::string text = kSubscription;
  text.replace(text.find("%ENDPOINT%"), 10, endpoint);
  text.replace(text.find("%FORMAT%"), 8, format);
  return text;
}

// Shared by the outside-deletion test and the Subscription row, so both run against the same path,
// wrapper key and error code.
CollectionMount const kSubscriptions = {.basePath = "/events/subscription",
                                       .wrapperKey = "subscription",
                                       .idPrefix = "sis-",
                                       .options = {.notFoundCode = "SUBSCRIPTION_DOESNT_EXIST"}};

TEST_P(ResourceLifecycle, CreateUpdateImportDestroy) { RunLifecycle(); }

// A subscription deleted outside Terraform leaves the state at the next
// refresh: the plan proposes to create it again, and the apply does.
class SubscriptionDeletedOutside : public AcceptanceTest {};

TEST_F(SubscriptionDeletedOutside, PlanProposesToCreateItAgain) {
  // Held by reference, because the Erase below has to change the collection that is being served.
  auto& store = mount(kSubscriptions);
  write(subscription("https://hooks.example/in", ""));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto const address = "tarvenix_subscription.main";
  auto const id = stateAttribute(address, "id");
  // `id` is dereferenced below, so a missing attribute has to end the test here.
  ASSERT_TRUE(id) << stateShow(address);
  // Erased in the store and not through the CLI: Terraform's state still names the id, and only a
  // refresh can find out that the object is gone.
  ASSERT_TRUE(store.Erase(*id));

  // With -detailed-exitcode, Terraform exits with 0 for an empty plan, 1 for an error and 2 for a
  // plan with changes, so 2 tells a proposal from a failure.
  auto planned = terraform({"plan", "-detailed-exitcode"});
  EXPECT_EQ(planned.ExitCode(), 2) << planned.Text();
  EXPECT_THAT(planned.Flat(), HasSubstr(std::string(address) + " will be created")) << planned.Text();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto const again = stateAttribute(address, "id");
  ASSERT_TRUE(again) << stateShow(address);
  // A different id shows that a new object was made, and the single object left in the store shows
  // that it was made once.
  EXPECT_NE(*again, *id);
  EXPECT_EQ(store.All().size(), 1u);
  ASSERT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(store.All(), IsEmpty());
}

// Each update's text builds on the one before, so that only one thing differs: CheckRemoved keeps
// port 9090 from ProxyPort, and its expected body therefore holds `check` alone.
TARVENIX_LIFECYCLE_TABLE(
    HealthChecksAndSubscriptions,
    LifecycleCase{
            .name = "HealthCheck",
            .address = "tarvenix_health_check.main",
            .collections = {{.basePath = "/healthCheck",
                             .wrapperKey = "healthCheck",
                             .idPrefix = "hc-",
                             .options = {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"}}},
            .create = healthCheck(8080, true),
            .updates = {{"ProxyPort", healthCheck(9090, true), R"({"proxyPort": 9090})"},
                        {"CheckRemoved", healthCheck(9090, false), R"({"check": null})"}},
            .import = ImportMode::kById},
        LifecycleCase{
            .name = "Subscription",
            .address = "tarvenix_subscription.main",
            .collections = {kSubscriptions},
            .create = subscription("https://hooks.example/in", kFormat),
            .updates = {{"Endpoint", subscription("https://hooks.example/other", kFormat),
                         R"({"endpoint": "https://hooks.example/other"})"},
                        {"FormatKeyRemoved", subscription("https://hooks.example/other", kFormatEventOnly),
                         R"({"eventFormat": {"event": "%event%", "instance": null}})"},
                        {"FormatRemoved", subscription("https://hooks.example/other", ""),
                         R"({"eventFormat": null})"}},
            .import = ImportMode::kRefused,
            .refusal = "resource tarvenix_subscription doesn't support import"});

}  // namespace
}  // namespace tarvenix::acceptance
