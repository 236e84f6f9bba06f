// The load balancer's six resources through the real CLI: each created (with
// lower-case protocols and versions, which the state keeps in upper case, and
// an unset priority and strategy), planned again without a change, updated,
// imported by id and destroyed.
#include <string>
#include <utility>
#include <vector>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

// `text` with each placeholder replaced.
std::string fill(std::string text, std::vector<std::pair<std::string, std::string>> const& values) {
  for (auto const& [key, value] : values) text.replace(text.find(key), key.size(), value);
  return text;
}

CollectionMount lumexa(std::string const& entity, std::string idPrefix) {
  return {.basePath = "/loadBalancer/" + entity, .wrapperKey = entity, .idPrefix = std::move(idPrefix)};
}

constexpr char kBalancer[] = R"(resource "tarvenix_lumexa_balancer" "main" {
  name              = "%NAME%"
  scheme            = "internet-facing"
  dns_cname_aliases = ["a.example", "b.example"]

  connection_timeouts {
    idle = 60
  }

  tags {
    key   = "env"
    value = "prod"
  }
}
)";

constexpr char kDeployment[] = R"(resource "tarvenix_lumexa_deployment" "main" {
  name = "%NAME%"
}
)";

constexpr char kListener[] = R"(resource "tarvenix_lumexa_listener" "main" {
  balancer_id = "lb-1"
  port        = %PORT%
  protocol    = "https"

  tls_config {
    certificate_ids             = ["crt-1", ""]
    min_version                 = "tls11"
    max_version                 = "TLS12"
    session_tickets_disabled    = false
    prefer_server_cipher_suites = true
    cipher_suites               = ["TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"]
  }
}
)";

constexpr char kRoutingRule[] = R"(resource "tarvenix_lumexa_routing_rule" "main" {
  balancer_id    = "lb-1"
  listener_id    = "ls-1"
  route          = "%ROUTE%"
  middleware_ids = ["mw-1"]
  target_set_ids = ["ts-1"]

  tags {
    key   = "team"
    value = "web"
  }
}
)";

constexpr char kTargetSet[] = R"(resource "tarvenix_lumexa_target_set" "main" {
  balancer_id   = "lb-1"
  deployment_id = "dp-1"
  name          = "web"
  protocol      = "http"
  weight        = %WEIGHT%

  health_check {
    protocol            = "https"
    path                = "/health"
    port                = 8080
    interval            = 10
    timeout             = 5
    healthy_threshold   = 2
    unhealthy_threshold = 3
  }
}
)";

constexpr char kTarget[] = R"(resource "tarvenix_lumexa_target" "main" {
  balancer_id   = "lb-1"
  target_set_id = "ts-1"
  name          = "web-1"
  host          = "10.0.0.1"
  port          = 80
  weight        = %WEIGHT%

  tags {
    key   = "zone"
    value = "a"
  }
}
)";

// A weight changed to 0 is sent as 0: the service drains the target.
TARVENIX_LIFECYCLE_TABLE(
    Lumexa,
    LifecycleCase{.name = "LumexaBalancer",
                  .address = "tarvenix_lumexa_balancer.main",
                  .collections = {lumexa("balancer", "lb-")},
                  .create = fill(kBalancer, {{"%NAME%", "web"}}),
                  .updates = {{"Name", fill(kBalancer, {{"%NAME%", "web-2"}}), R"({"name": "web-2"})"}}},
    LifecycleCase{.name = "LumexaDeployment",
                  .address = "tarvenix_lumexa_deployment.main",
                  .collections = {lumexa("deployment", "dp-")},
                  .create = fill(kDeployment, {{"%NAME%", "prod"}}),
                  .updates = {{"Name", fill(kDeployment, {{"%NAME%", "prod-2"}}), R"({"name": "prod-2"})"}}},
    LifecycleCase{.name = "LumexaListener",
                  .address = "tarvenix_lumexa_listener.main",
                  .collections = {lumexa("listener", "ls-")},
                  .create = fill(kListener, {{"%PORT%", "443"}}),
                  .updates = {{"Port", fill(kListener, {{"%PORT%", "8443"}}), R"({"port": 8443})"}}},
    LifecycleCase{.name = "LumexaRoutingRule",
                  .address = "tarvenix_lumexa_routing_rule.main",
                  .collections = {lumexa("routingRule", "rr-")},
                  .create = fill(kRoutingRule, {{"%ROUTE%", "PathPrefix(`/`)"}}),
                  .updates = {{"Route", fill(kRoutingRule, {{"%ROUTE%", "PathPrefix(`/v2`)"}}),
                               R"json({"route": "PathPrefix(`/v2`)"})json"}}},
    LifecycleCase{.name = "LumexaTargetSet",
                  .address = "tarvenix_lumexa_target_set.main",
                  .collections = {lumexa("targetSet", "ts-")},
                  .create = fill(kTargetSet, {{"%WEIGHT%", "5"}}),
                  .updates = {{"WeightToZero", fill(kTargetSet, {{"%WEIGHT%", "0"}}), R"({"weight": 0})"}}},
    LifecycleCase{.name = "LumexaTarget",
                  .address = "tarvenix_lumexa_target.main",
                  .collections = {lumexa("target", "t-")},
                  .create = fill(kTarget, {{"%WEIGHT%", "5"}}),
                  .updates = {{"WeightToZero", fill(kTarget, {{"%WEIGHT%", "0"}}), R"({"weight": 0})"}}});

}  // namespace
}  // namespace tarvenix::acceptance
