// Each resource type through the real CLI: init, create, an empty plan,
// updates that send only what changed, import, destroy. A new resource type
// adds its row here (or a table of its own in a file of its family).
#include <string>
#include <vector>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

constexpr char kHealthCheck[] = R"(resource "tarvenix_health_check" "main" {
  name          = "web"
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  proxy_port    = %PORT%
%CHECK%}
)";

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

constexpr char kFormat[] = R"(  format = {
    event    = "%event%"
    instance = "%instance-id%"
  }
)";

std::string subscription(std::string const& endpoint, bool withFormat) {
  std::string text = kSubscription;
  text.replace(text.find("%ENDPOINT%"), 10, endpoint);
  text.replace(text.find("%FORMAT%"), 8, withFormat ? kFormat : "");
  return text;
}

TEST_P(ResourceLifecycle, CreateUpdateImportDestroy) { RunLifecycle(); }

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
            .collections = {{.basePath = "/events/subscription", .wrapperKey = "subscription", .idPrefix = "sis-"}},
            .create = subscription("https://hooks.example/in", true),
            .updates = {{"Endpoint", subscription("https://hooks.example/other", true),
                         R"({"endpoint": "https://hooks.example/other"})"},
                        {"FormatRemoved", subscription("https://hooks.example/other", false),
                         R"({"eventFormat": null})"}},
            .import = ImportMode::kRefused,
            .refusal = "resource tarvenix_subscription doesn't support import"});

}  // namespace
}  // namespace tarvenix::acceptance
