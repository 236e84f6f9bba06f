// The load balancer's six resources end to end: the provider binary driven as
// Terraform drives it, against the fake API's "/loadBalancer" collections.
// One table: each type's minimal and full configuration with the create each
// sends, the updates each sends, and its import.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An update of the full configuration and the partial record it sends.
struct Step {
  // Labels the step when it is handed on to applyUpdates.
  std::string name;
  // The complete configuration after the step, not a difference, so it has to repeat what earlier
  // steps already changed.
  std::string config;
  // The expected members without the wrapper key around them; a removed attribute appears as null.
  json wantBody;
};

// One row of the table that drives the parameterised tests. A new resource type needs one more
// row, and with it runs through each LumexaE2E test.
struct LumexaCase {
  // Used as the suffix of the test name, so it has to be unique in the table and made of
  // characters that GoogleTest accepts there.
  std::string name;
  std::string type;
  // The collection's path. Creates post to it, and the tests add "/{id}" to reach a single object.
  std::string path;
  // The one top-level key of a create's body, under which the record itself is placed.
  std::string wrapper;
  std::string minimal;  // configuration JSON
  // The record expected for the minimal configuration, without its wrapper; createdWith parses it
  // and adds that.
  std::string minimalBody;
  // The starting point of both the updates and the unchanged variants, so each of them must be
  // written as a change to this text.
  std::string full;
  std::string fullBody;
  // Applied in turn to the full configuration's object.
  std::vector<Step> updates;
  // Changes to the full configuration that plan nothing: a case-only
  // change of a protocol or a TLS version.
  std::vector<std::string> unchanged;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name in
// failures, where it would otherwise dump the bytes of the struct.
void PrintTo(LumexaCase const& c, std::ostream* os) { *os << c.name; }

// A member without enclosing braces, meant to be joined to others. Its protocol is in lower case,
// while the expected bodies hold HTTPS.
constexpr char kHealthCheck[] = R"("health_check": [{"protocol": "https", "path": "/health", "port": 8080,
  "interval": 10, "timeout": 5, "healthy_threshold": 2, "unhealthy_threshold": 3}])";

// Joins with a comma, so members must hold at least one member and no trailing comma. For example
// "weight": 0 becomes an object with weight first and health_check after it.
std::string withHealthCheck(std::string const& members) { return "{" + members + ", " + kHealthCheck + "}"; }

std::vector<LumexaCase> cases() {
  // The empty certificate id is deliberate input: the expected body still holds it. The minimum
  // version is in lower case here and is expected as TLS11 on the wire.
  std::string const listenerTls = R"("tls_config": [{"certificate_ids": ["crt-1", ""], "min_version": "tls11",
    "max_version": "TLS12", "session_tickets_disabled": false, "prefer_server_cipher_suites": true,
    "cipher_suites": ["TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"]}])";
  // Builds listener configurations that differ only in protocol and TLS block, so that the
  // unchanged variants vary in letter case and nothing else.
  auto listener = [&](std::string const& protocol, std::string const& tls) {
    return R"({"balancer_id": "lb-1", "port": 443, "protocol": ")" + protocol + R"(", )" + tls +
           R"(, "tags": [{"key": "env", "value": "prod"}]})";
  };
  // The same block with the case of both versions flipped: tls11 becomes TLS11 and TLS12 becomes
  // tls12. Planned against a state made from listenerTls, it must show no change.
  std::string const upperTls = R"("tls_config": [{"certificate_ids": ["crt-1", ""], "min_version": "TLS11",
    "max_version": "tls12", "session_tickets_disabled": false, "prefer_server_cipher_suites": true,
    "cipher_suites": ["TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"]}])";
  // Adds the health check to each target set. The two tags used in those rows, a- with b and a
  // with -b, both read a--b when joined by a hyphen, so they stay distinct only if key and value
  // are compared separately.
  auto targetSet = [](std::string const& members) { return withHealthCheck(members); };
  // The rows cover values that are easy to lose. Empty strings are dropped from aliases,
  // middleware ids and target set ids but kept among certificate ids. An idle timeout of 60 goes
  // out with draining 0. A routing rule without priority and strategy sends 1 and ROUNDROBIN.
  // Priority or weight lowered to 0 is sent as 0, while removed tags, timeouts and TLS settings
  // are sent as null. Rows that set no unchanged list leave it empty.
  return {
      {.name = "Balancer",
       .type = "tarvenix_lumexa_balancer",
       .path = "/loadBalancer/balancer",
       .wrapper = "balancer",
       .minimal = R"({"name": "web"})",
       .minimalBody = R"({"name": "web"})",
       .full = R"({"name": "web", "scheme": "internal", "dns_cname_aliases": ["a.example", "", "b.example"],
                   "connection_timeouts": [{"idle": 60}], "tags": [{"key": "env", "value": "prod"}]})",
       .fullBody = R"({"name": "web", "scheme": "internal", "dnsCnameAliases": ["a.example", "b.example"],
                       "timeouts": {"idle": 60, "draining": 0}, "tags": [{"key": "env", "value": "prod"}]})",
       .updates = {{"Rename",
                    R"({"name": "new", "scheme": "internal", "dns_cname_aliases": ["a.example", "", "b.example"],
                        "connection_timeouts": [{"idle": 60}], "tags": [{"key": "env", "value": "prod"}]})",
                    json::parse(R"({"name": "new"})")},
                   {"TimeoutsAndTagsRemoved",
                    R"({"name": "new", "scheme": "internal", "dns_cname_aliases": ["a.example", "", "b.example"]})",
                    json::parse(R"({"tags": null, "timeouts": null})")}}},
      {.name = "Deployment",
       .type = "tarvenix_lumexa_deployment",
       .path = "/loadBalancer/deployment",
       .wrapper = "deployment",
       .minimal = R"({"name": "prod"})",
       .minimalBody = R"({"name": "prod"})",
       .full = R"({"name": "prod"})",
       .fullBody = R"({"name": "prod"})",
       .updates = {{"Rename", R"({"name": "prod-2"})", json::parse(R"({"name": "prod-2"})")}}},
      {.name = "Listener",
       .type = "tarvenix_lumexa_listener",
       .path = "/loadBalancer/listener",
       .wrapper = "listener",
       .minimal = R"({"balancer_id": "lb-1", "port": 80, "protocol": "http"})",
       .minimalBody = R"({"balancerId": "lb-1", "port": 80, "protocol": "HTTP"})",
       .full = listener("https", listenerTls),
       .fullBody = R"({"balancerId": "lb-1", "port": 443, "protocol": "HTTPS", "tags": [{"key": "env", "value": "prod"}],
                       "tlsConfig": {"certificateIds": ["crt-1", ""], "minVersion": "TLS11", "maxVersion": "TLS12",
                                     "sessionTicketsDisabled": false, "preferServerCipherSuites": true,
                                     "cipherSuites": ["TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"]}})",
       .updates = {{"TlsRemoved",
                    R"({"balancer_id": "lb-1", "port": 443, "protocol": "https",
                        "tags": [{"key": "env", "value": "prod"}]})",
                    json::parse(R"({"tlsConfig": null})")}},
       .unchanged = {listener("HTTPS", listenerTls), listener("https", upperTls)}},
      {.name = "RoutingRule",
       .type = "tarvenix_lumexa_routing_rule",
       .path = "/loadBalancer/routingRule",
       .wrapper = "routingRule",
       .minimal = R"({"balancer_id": "lb-1", "listener_id": "ls-1", "route": "/", "target_set_ids": ["ts-1"]})",
       .minimalBody = R"({"balancerId": "lb-1", "listenerId": "ls-1", "priority": 1, "route": "/",
                          "strategy": "ROUNDROBIN", "targetSetIds": ["ts-1"]})",
       .full = R"({"balancer_id": "lb-1", "listener_id": "ls-1", "route": "/", "priority": 3, "strategy": "LEASTCONN",
                   "middleware_ids": ["", "mw-1"], "target_set_ids": ["ts-1", "", "ts-2"],
                   "tags": [{"key": "team", "value": "web"}]})",
       .fullBody = R"({"balancerId": "lb-1", "listenerId": "ls-1", "priority": 3, "route": "/", "strategy": "LEASTCONN",
                       "middlewareIds": ["mw-1"], "targetSetIds": ["ts-1", "ts-2"],
                       "tags": [{"key": "team", "value": "web"}]})",
       .updates = {{"PriorityZero",
                    R"({"balancer_id": "lb-1", "listener_id": "ls-1", "route": "/", "priority": 0,
                        "strategy": "LEASTCONN", "middleware_ids": ["", "mw-1"], "target_set_ids": ["ts-1", "", "ts-2"],
                        "tags": [{"key": "team", "value": "web"}]})",
                    json::parse(R"({"priority": 0})")}}},
      {.name = "TargetSet",
       .type = "tarvenix_lumexa_target_set",
       .path = "/loadBalancer/targetSet",
       .wrapper = "targetSet",
       .minimal = targetSet(R"("balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "http", "weight": 0)"),
       .minimalBody = R"({"balancerId": "lb-1", "deploymentId": "dp-1", "protocol": "HTTP", "weight": 0,
                          "healthCheck": {"healthyThresholdCount": 2, "interval": 10, "path": "/health", "port": 8080,
                                          "protocol": "HTTPS", "timeout": 5, "unhealthyThresholdCount": 3}})",
       .full = targetSet(R"("balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "http", "weight": 5,
                            "name": "web", "port": 8080, "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}])"),
       .fullBody = R"({"balancerId": "lb-1", "deploymentId": "dp-1", "protocol": "HTTP", "weight": 5, "name": "web",
                       "port": 8080, "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}],
                       "healthCheck": {"healthyThresholdCount": 2, "interval": 10, "path": "/health", "port": 8080,
                                       "protocol": "HTTPS", "timeout": 5, "unhealthyThresholdCount": 3}})",
       .updates = {{"WeightToZero",
                    targetSet(R"("balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "http", "weight": 0,
                                 "name": "web", "port": 8080,
                                 "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}])"),
                    json::parse(R"({"weight": 0})")},
                   {"TagsRemoved",
                    targetSet(R"("balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "http", "weight": 0,
                                 "name": "web", "port": 8080)"),
                    json::parse(R"({"tags": null})")}},
       .unchanged = {targetSet(R"("balancer_id": "lb-1", "deployment_id": "dp-1", "protocol": "HTTP", "weight": 5,
                                  "name": "web", "port": 8080,
                                  "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}])")}},
      {.name = "Target",
       .type = "tarvenix_lumexa_target",
       .path = "/loadBalancer/target",
       .wrapper = "target",
       .minimal = R"({"balancer_id": "lb-1", "target_set_id": "ts-1", "host": "10.0.0.1", "weight": 0})",
       .minimalBody = R"({"balancerId": "lb-1", "targetSetId": "ts-1", "host": "10.0.0.1", "weight": 0})",
       .full = R"({"balancer_id": "lb-1", "target_set_id": "ts-1", "host": "10.0.0.1", "weight": 5, "port": 80,
                   "name": "web-1", "tags": [{"key": "zone", "value": "a"}]})",
       .fullBody = R"({"balancerId": "lb-1", "targetSetId": "ts-1", "host": "10.0.0.1", "weight": 5, "port": 80,
                       "name": "web-1", "tags": [{"key": "zone", "value": "a"}]})",
       .updates = {{"WeightToZero",
                    R"({"balancer_id": "lb-1", "target_set_id": "ts-1", "host": "10.0.0.1", "weight": 0, "port": 80,
                        "name": "web-1", "tags": [{"key": "zone", "value": "a"}]})",
                    json::parse(R"({"weight": 0})")}}},
  };
}

class LumexaE2E : public ResourceTest, public ::testing::WithParamInterface<LumexaCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam may be used this
  // early.
  LumexaE2E() : ResourceTest(GetParam().type) {}

  // Creates the configuration: exactly one POST of `body`, then an empty plan.
  std::string createdWith(std::string const& config, std::string const& body) {
    // A test may create twice; clearing first keeps the earlier POST out of the count below.
    fake().Api().ClearRequests();
    std::string const id = IdOf(create(config));
    EXPECT_FALSE(id.empty());
    auto posts = requestBodies("POST", GetParam().path);
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a string does not allow. The next line therefore has to guard its own access.
    EXPECT_EQ(posts.size(), 1u);
    // The nested braces form an object with one member, so for the balancer the expected body is
    // {"balancer": {...}}.
    if (!posts.empty()) EXPECT_EQ(posts[0], json({{GetParam().wrapper, json::parse(body)}}));
    EXPECT_TRUE(expectNoChanges(config));
    return id;
  }
};

TEST_P(LumexaE2E, MinimalAndFullCreatesSendTheirRecordAndPlanNoChange) {
  auto const& c = GetParam();
  std::string const id = createdWith(c.minimal, c.minimalBody);
  // The second create needs an empty state: with the first object still there, applying the full
  // configuration would not be a fresh create.
  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_FALSE(store().Get(id).has_value());
  createdWith(c.full, c.fullBody);
}

TEST_P(LumexaE2E, UpdatesSendOnlyWhatChangedAndNeverTheId) {
  auto const& c = GetParam();
  std::string const id = createdWith(c.full, c.fullBody);
  // Runs before the updates, while the state still matches the full configuration. Afterwards
  // these variants would differ in more than letter case.
  for (auto const& config : c.unchanged) {
    fake().Api().ClearRequests();
    EXPECT_TRUE(expectNoChanges(config)) << config;
  }
  // Converts the table's steps to the fixture's type in their order. The order counts: the target
  // set's second step keeps the weight at 0 from the first, so its body holds tags alone.
  std::vector<UpdateStep> steps;
  for (auto const& step : c.updates) steps.push_back({step.name, step.config, step.wantBody});
  applyUpdates(id, steps);
}

// Imported by id, the object's state comes from the service alone; the
// configuration it was made from then plans nothing.
TEST_P(LumexaE2E, ImportByIdThenThePlanIsEmpty) {
  auto const& c = GetParam();
  std::string const id = createdWith(c.minimal, c.minimalBody);
  // Forgets the object in the host but leaves it at the service, so that the import has something
  // to read and nothing local to lean on.
  workspace().RemoveState(c.type, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  EXPECT_TRUE(expectNoChanges(c.minimal));
}

TEST_P(LumexaE2E, ImportOfAnUnknownIdFailsWithTheReadError) {
  auto imported = importId(GetParam().path == "/loadBalancer/target" ? "t-missing" : "x-missing");
  ASSERT_FALSE(imported.diagnostics.empty()) << imported.Text();
  // These types report a missing object as a read error, unlike the health check, whose import
  // leaves the refusal to the host.
  EXPECT_THAT(imported.Text(), HasSubstr("failed to read "));
  EXPECT_EQ(instance(), nullptr);
}

// A create whose own read finds nothing (the service reports the new object
// only later) keeps the id, tainted; the next apply replaces the object.
TEST_P(LumexaE2E, CreateWhoseReadFindsNothingKeepsTheId) {
  auto const& c = GetParam();
  // The read is answered with an empty list, which is a successful call without the object. The
  // lambda counts the store's records anew at each call, so the helper can see how many objects
  // exist at that moment.
  expectCreateKeptWhenItsReadFindsNothing(
      c.type, c.minimal, c.path + "/{id}", Reply::Ok(json::array()),
      "created " + c.type + " {id}, but the service did not report it back: the service answered without the .*",
      [&] { return store().All().size(); });
}

// An update whose closing read fails keeps what its write sent.
TEST_P(LumexaE2E, UpdateWhoseReadFailsKeepsWhatWasSent) {
  auto const& c = GetParam();
  // Guards the call to front below, which is undefined on an empty vector.
  ASSERT_FALSE(c.updates.empty());
  expectUpdateKeptWhenItsReadFails(c.type, c.full, c.updates.front().config, c.path + "/{id}");
}

// Terraform asks the provider to stop while a destroy waits for the service
// to let go of the object, and the stop aborts the wait's read in flight: the
// destroy fails with the interruption, the object stays in the state and on
// the service. An aborted read is never taken for the object's absence.
class LumexaDeleteWaitE2E : public LumexaE2E {};

// Three parties take turns. The destroy sends the DELETE and then a read, the read's handler
// reports itself and blocks, and the stopper thread then asks the provider to stop. The handler is
// released only after the destroy has returned, so it is the stop that ends the wait, as long as
// the 20-second limits are not reached.
TEST_P(LumexaDeleteWaitE2E, DeleteWaitWhoseReadStopAbortsKeepsTheObject) {
  auto const& c = GetParam();
  std::string const id = createdWith(c.minimal, c.minimalBody);
  // The delete is accepted, and the object still reads back, slowly, until
  // the test lets go.
  struct Held {
    // Guards the three flags, which the route handlers, the stopper thread and the test body
    // share.
    std::mutex mu;
    // Serves two waits, the stopper's for reading and the handler's for released; each has its own
    // predicate, so a wake-up meant for the other does no harm.
    std::condition_variable cv;
    // Separates reads made before the DELETE, such as the destroy's refresh, from the reads of the
    // wait that follows it.
    bool deleting = false;
    // Tells the stopper that a read is in flight, which is the moment the stop has to hit.
    bool reading = false;
    bool released = false;
  };
  // Shared ownership keeps the flags alive for the route handlers, which hold their own copies of
  // the pointer and may outlast this function.
  auto held = std::make_shared<Held>();
  auto* collection = &store();
  // Accepts the delete without erasing the record, so the object goes on existing at the service
  // and can be found in the store at the end.
  fake().Api().Route("DELETE", c.path + "/{id}", [held](fake_api::Call const&) {
    std::lock_guard lock(held->mu);
    held->deleting = true;
    return Reply::Ok();
  });
  fake().Api().Route("GET", c.path + "/{id}", [held, collection](fake_api::Call const& call) {
    std::unique_lock lock(held->mu);
    // Answers earlier reads at once; holding the refresh here would keep the destroy from getting
    // as far as its DELETE.
    if (!held->deleting) return collection->HandleRead(call, call.Param("id"));
    held->reading = true;
    held->cv.notify_all();
    // Waiting gives up the lock, which lets the stopper and the test body take it. The limit of 20
    // seconds keeps a broken run from hanging.
    held->cv.wait_for(lock, std::chrono::seconds(20), [&] { return held->released; });
    return collection->HandleRead(call, call.Param("id"));
  });
  // The stop has to come from a second thread because destroy blocks this one until the wait ends.
  std::thread stopper([&] {
    std::unique_lock lock(held->mu);
    // Gives up if no read arrives in time, so the join below still returns and the checks after it
    // report the failure.
    if (!held->cv.wait_for(lock, std::chrono::seconds(20), [&] { return held->reading; })) return;
    // Releases the lock before the stop, so that a handler needing it is not held up for as long
    // as that call takes.
    lock.unlock();
    auto stopped = process().Stop();
    EXPECT_TRUE(stopped && stopped->empty());
  });
  auto destroyed = destroy();
  // No ASSERT may be placed between the thread's start and this join: returning early would
  // destroy a joinable thread, which ends the whole process.
  stopper.join();
  {
    // Sets the flag under the lock so that the handler cannot miss it between testing its
    // predicate and going to sleep; the scope then ends the lock before the notification.
    std::lock_guard lock(held->mu);
    held->released = true;
  }
  held->cv.notify_all();
  EXPECT_THAT(FirstError(destroyed.diagnostics), HasSubstr("the operation was interrupted")) << destroyed.Text();
  // Stops here if the object is gone, since the following checks read its stored state.
  ASSERT_NE(instance(), nullptr) << "the destroy dropped the object";
  EXPECT_EQ(IdOf(stored()), id);
  EXPECT_TRUE(store().Get(id).has_value());
}

// Runs each LumexaE2E test once per row, with the row's name as the last part of the test's name.
INSTANTIATE_TEST_SUITE_P(Lumexa, LumexaE2E, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return info.param.name; });

// The types whose delete waits until the service no longer reports them.
std::vector<LumexaCase> waitingCases() {
  std::vector<LumexaCase> out;
  // Compares whole paths, so the entry for target does not also match targetSet by its beginning;
  // each has to be named.
  for (auto const& c : cases())
    if (c.path == "/loadBalancer/target" || c.path == "/loadBalancer/targetSet") out.push_back(c);
  return out;
}

// GoogleTest registers parameterised tests by fixture, so this suite needs its own instantiation,
// and the tests of its base class are not run a second time by it.
INSTANTIATE_TEST_SUITE_P(Lumexa, LumexaDeleteWaitE2E, ::testing::ValuesIn(waitingCases()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix::e2e
