// The load balancer's six resources through the real CLI: each created (with
// lower-case protocols and versions, which the state keeps in upper case, and
// an unset priority and strategy), planned again without a change, updated,
// imported by id and destroyed. Then what settles: removals the service
// keeps, a drained target created as such, and protocols answered in another
// case.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/acceptance/settle_table.h"

namespace tarvenix::acceptance {
namespace {

// `text` with each placeholder replaced.
std::string fill(std::string text, std::vector<std::pair<std::string, std::string>> const& values) {
  // Replaces the first occurrence of each key, in the order given. A key that the text lacks makes
  // find return npos and replace throw std::out_of_range, so a misspelled placeholder cannot go
  // unnoticed.
  for (auto const& [key, value] : values) text.replace(text.find(key), key.size(), value);
  return text;
}

// Entity and wrapper key are one word here: lumexa("targetSet", "ts-") gives the path
// "/loadBalancer/targetSet" and the key "targetSet". The options keep their defaults, unlike the
// collections that name a notFoundCode.
CollectionMount lumexa(std::string const& entity, std::string idPrefix) {
  return {.basePath = "/loadBalancer/" + entity, .wrapperKey = entity, .idPrefix = std::move(idPrefix)};
}

// The settle rows at the end of the file quote lines of these configurations with their column
// padding, as in "scheme            = ". Realigning a block means changing the quoted lines with
// it.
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

// The protocol and min_version are in lower case and max_version in upper case, so both spellings
// pass through one resource. The settle row for this listener expects "HTTPS", "TLS11" and "TLS12"
// in the state.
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

// The route ends in a parenthesis, so in the expected update it is followed by a quote. That pair
// would close a plain raw string early, which is why the table writes that JSON with the `json`
// delimiter.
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

// Protocol "http" and the health check's "https" differ on purpose for the checks: the lower-case
// answer row looks for both in the state. The only port here is the health check's 8080; the row
// on the set's own port adds 9090.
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

// `weight` is padded as in the target set, since createdDrained() looks for the same "weight
// = 5" in both types.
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

// An attribute removed (`then`, from the type's configuration or from what
// `create` added to it): the service keeps what it held, which the state
// still shows (`kept`), and nothing is planned.
SettleCase keptWhenRemoved(std::string type, std::string attribute, Edit create, Edit then, std::string kept) {
  // Braced initializers run from left to right, so `type` is read for the name before the next
  // line moves it away. "LumexaTarget" with "Port" becomes "LumexaTargetPortRemoved". The check
  // holds its own copy of `kept`, because it runs after this function has returned.
  return {.name = type + attribute + "Removed",
          .type = std::move(type),
          .create = std::move(create),
          .then = std::move(then),
          .check = [kept](SettleRun const& run) { EXPECT_THAT(run.state, ::testing::HasSubstr(kept)); }};
}

// Only the quoted text goes; its indentation and line break stay as a blank line, which HCL
// accepts. The text must match the configuration to the space.
Edit without(std::string line) { return {.replace = {{std::move(line), ""}}}; }

// Created with weight 0: the create's body holds it.
SettleCase createdDrained(std::string type, std::string path, std::string wrapper) {
  return {.name = type + "CreatedDrained",
          .type = std::move(type),
          .create = {.replace = {{"weight        = 5", "weight        = 0"}}},
          .check = [path, wrapper](SettleRun const& run) {
            // Counted because the loop alone would pass if no create had reached `path`. Exactly
            // one also rules out a create sent twice.
            int posts = 0;
            for (auto const& r : run.requests) {
              // The whole path is compared, so creates in other collections do not count.
              if (r.method != "POST" || r.path != path) continue;
              ++posts;
              EXPECT_EQ(r.Json()[wrapper]["weight"], 0) << r.body;
            }
            EXPECT_EQ(posts, 1);
          }};
}

// The collection of `entity` served again, its answers carrying the texts at
// `pointers` in lower case, as a service that keeps its own spelling does.
std::function<void(fake_api::FakeTarvenix&)> answeredInLowerCase(std::string entity, std::string idPrefix,
                                                                 std::vector<std::string> pointers) {
  // Captures by value: the function returned here outlives the arguments of answeredInLowerCase().
  return [=](fake_api::FakeTarvenix& fake) {
    auto const m = lumexa(entity, idPrefix);
    // Starts from the options lumexa() gives and adds only the hook, so that the collection
    // otherwise behaves as in the lifecycle table.
    fake_api::MountOptions options = m.options;
    options.onAnswer = [pointers](nlohmann::json& record) {
      for (auto const& pointer : pointers) {
        // A JSON pointer reaches nested members: "/tlsConfig/minVersion" is `minVersion` inside
        // `tlsConfig`. It has to begin with a slash, or the constructor throws.
        nlohmann::json::json_pointer const at(pointer);
        // `contains` comes first because operator[] on a mutable record would add a missing member
        // as null and so change the answer. The string check keeps get<std::string>() from
        // throwing on another type.
        if (record.contains(at) && record[at].is_string()) {
          auto text = record[at].get<std::string>();
          // Takes unsigned char because std::tolower is undefined for a negative char other than
          // EOF.
          std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
          record[at] = text;
        }
      }
    };
    fake.Store().Mount(m.basePath, m.wrapperKey, m.idPrefix, std::move(options));
  };
}

// What the state keeps in upper case, though every answer spelled it in lower
// case (checked on the answers, so that the row cannot pass without them).
std::function<void(SettleRun const&)> keptInUpperCase(std::string path, std::vector<std::string> texts) {
  return [=](SettleRun const& run) {
    std::vector<std::string> answers;
    // The added slash limits this to reads of one object. It leaves out the collection's own path
    // and keeps "/loadBalancer/target" from matching "/loadBalancer/targetSet/...".
    for (auto const& r : run.requests)
      if (r.method == "GET" && r.path.starts_with(path + "/")) answers.push_back(r.answerBody);
    // Each() holds for an empty list, so without this the check on the answers would prove nothing
    // when no read was recorded.
    EXPECT_FALSE(answers.empty());
    for (auto const& text : texts) {
      // The quotes make it a whole value: a bare HTTP would also be found inside HTTPS, and the
      // target set has to show both.
      auto const quoted = "\"" + text + "\"";
      EXPECT_THAT(run.state, ::testing::HasSubstr(quoted));
      // HasSubstr minds the case, so an answer with "https" passes and one with "HTTPS" fails.
      // That would mean the hook had not changed it.
      EXPECT_THAT(answers, ::testing::Each(::testing::Not(::testing::HasSubstr(quoted))));
    }
  };
}

// An empty edit stands for the type's configuration unchanged. Most removals take a line out of it
// in `then`; the target set's port is instead added by `create`, and the empty `then` drops it
// again, after which the state must still show 9090.
SettleRows const lumexaSettles{{
    keptWhenRemoved("LumexaBalancer", "Scheme", {}, without("scheme            = \"internet-facing\""),
                    "\"internet-facing\""),
    keptWhenRemoved("LumexaBalancer", "DnsCnameAliases", {},
                    without("dns_cname_aliases = [\"a.example\", \"b.example\"]"), "\"a.example\""),
    keptWhenRemoved("LumexaRoutingRule", "MiddlewareIds", {}, without("middleware_ids = [\"mw-1\"]"), "\"mw-1\""),
    keptWhenRemoved("LumexaTarget", "Port", {}, without("port          = 80"), "= 80"),
    keptWhenRemoved("LumexaTarget", "Name", {}, without("name          = \"web-1\""), "\"web-1\""),
    keptWhenRemoved("LumexaTargetSet", "Port", {.add = "  port = 9090\n"}, {}, "= 9090"),
    keptWhenRemoved("LumexaTargetSet", "Name", {}, without("name          = \"web\""), "\"web\""),
    createdDrained("LumexaTarget", "/loadBalancer/target", "target"),
    createdDrained("LumexaTargetSet", "/loadBalancer/targetSet", "targetSet"),
    {.name = "LumexaListenerAnsweredInLowerCase",
     .type = "LumexaListener",
     .check = keptInUpperCase("/loadBalancer/listener", {"HTTPS", "TLS11", "TLS12"}),
     .serve = answeredInLowerCase("listener", "ls-", {"/protocol", "/tlsConfig/minVersion", "/tlsConfig/maxVersion"})},
    {.name = "LumexaTargetSetAnsweredInLowerCase",
     .type = "LumexaTargetSet",
     .check = keptInUpperCase("/loadBalancer/targetSet", {"HTTP", "HTTPS"}),
     .serve = answeredInLowerCase("targetSet", "ts-", {"/protocol", "/healthCheck/protocol"})},
}};

}  // namespace
}  // namespace tarvenix::acceptance
