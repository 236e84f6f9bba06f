// `tarvenix_health_check` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/healthCheck" collection.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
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
using ::testing::StartsWith;

// Takes a health check through create, update, refresh, import and delete, and checks the outcome
// from three sides: the requests the fake API recorded, the record its store holds and the state
// the host keeps. Where a failure is wanted, a scripted reply stands in for the store's own answer
// for a set number of calls, so it must be in place before the command that meets it. Two tests
// clear the recorded requests after their setup, so that what they count belongs to the step under
// test. The last test reads the provider's schema and creates nothing.
constexpr char kType[] = "tarvenix_health_check";

// A configuration with every attribute, the check block included.
constexpr char kFullConfig[] = R"({
  "name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 8080,
  "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
             "unhealthy": 2, "healthy": 3}]
})";

// Ties the shared fixture to this resource type, so that helpers such as create, refresh and
// importId need no type argument here.
class HealthCheckE2E : public ResourceTest {
 protected:
  HealthCheckE2E() : ResourceTest(kType) {}

  // The bodies of the requests of one method, as JSON.
  std::vector<json> bodies(std::string_view method) {
    std::vector<json> out;
    // Filters on the method alone and not on the path, and keeps the recorded order. A caller that
    // expects one body therefore also proves that no other request of that method was sent.
    for (auto const& r : fake().Requests())
      if (r.method == method) out.push_back(r.Json());
    return out;
  }
};

// Compares one creation in three forms: the state returned by the apply, the state stored by the
// host and the JSON posted to the service. The closing refresh and plan then show that reading the
// record back yields the same state.
TEST_F(HealthCheckE2E, CreateSendsTheRecordAndTheNextPlanProposesNoChange) {
  auto planned = plan(kFullConfig);
  ASSERT_THAT(planned.diagnostics, IsEmpty()) << planned.Text();
  EXPECT_EQ(planned.change.action, host::Action::kCreate);
  // The service assigns the id, so the plan can only mark it unknown; a known value here would
  // clash with the id that the apply returns.
  EXPECT_TRUE(planned.change.planned.GetAttr("id").IsUnknown()) << GoString(planned.change.planned);

  auto created = apply(kFullConfig);
  ASSERT_THAT(created.diagnostics, IsEmpty()) << created.Text() << log();
  std::string const id = IdOf(created.newState);
  ASSERT_THAT(id, StartsWith("hc-"));
  // In the format string doubled braces are literal ones, and the single pair takes the id. The
  // state has both spellings of two attributes: the unset end_point and time_out are held as an
  // empty string and 0 rather than null.
  auto const want = object(fmt::format(R"({{
    "id": "{}", "name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 8080,
    "check": [{{"protocol": "http", "port": 80, "endpoint": "/health", "end_point": "", "interval": 10,
               "timeout": 5, "time_out": 0, "unhealthy": 2, "healthy": 3}}]
  }})",
                                                  id));
  EXPECT_EQ(created.newState, want) << GoString(created.newState);
  EXPECT_EQ(stored(), want) << GoString(stored());

  // The check list of one block goes out as a plain object, unhealthy and healthy take their
  // longer wire names, and the unset end_point and time_out are left out. ElementsAre with one
  // entry also proves that a single POST was sent.
  EXPECT_THAT(bodies("POST"), ElementsAre(json::parse(R"({"healthCheck": {
    "name": "web", "resourceId": "sig-1", "proxyAddress": "http://proxy.example", "proxyPort": 8080,
    "check": {"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
              "unhealthyThreshold": 2, "healthyThreshold": 3}}})")));
  EXPECT_TRUE(logged("===> HealthCheck created successfully: " + id + " <==="));

  // The next command refreshes, then plans the same configuration.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  // The refresh rebuilds the state from the service's record, so a member mapped differently on
  // read than on write would show up as a difference here.
  EXPECT_EQ(stored(), created.newState) << GoString(stored());
  EXPECT_TRUE(expectNoChanges(kFullConfig));
}

TEST_F(HealthCheckE2E, CreateWithoutOptionalsSendsAnEmptyNameAndNoPortOrCheck) {
  constexpr char kMinimal[] = R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example"})";
  create(kMinimal);
  // The comparison is exact: a proxyPort or check sent as null would fail it. The unset name is
  // the exception among the optional attributes, since it goes out as an empty string.
  EXPECT_THAT(bodies("POST"),
              ElementsAre(json::parse(
                  R"({"healthCheck": {"name": "", "resourceId": "sig-1", "proxyAddress": "http://proxy.example"}})")));
  EXPECT_TRUE(expectNoChanges(kMinimal));
}

// Each step changes one thing of the configuration before it: only that
// member is sent, the state follows, and planning it again changes nothing.
TEST_F(HealthCheckE2E, UpdateSendsOnlyTheChangedMember) {
  auto state = create(kFullConfig);
  std::string const id = IdOf(state);
  ASSERT_FALSE(id.empty());

  // Configurations build on each other: the interval step keeps port 9090 from the step before, so
  // the port must not be sent again. The check block is sent as a unit, so changing interval from
  // 10 to 30 sends its other members too, and removing the block sends null.
  std::vector<UpdateStep> const steps = {
      {"ProxyPort",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 10, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       json::parse(R"({"proxyPort": 9090})")},
      {"CheckInterval",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090,
           "check": [{"protocol": "http", "port": 80, "endpoint": "/health", "interval": 30, "timeout": 5,
                      "unhealthy": 2, "healthy": 3}]})",
       json::parse(R"({"check": {"protocol": "http", "port": 80, "endpoint": "/health", "interval": 30,
                                 "timeout": 5, "unhealthyThreshold": 2, "healthyThreshold": 3}})")},
      {"CheckRemoved",
       R"({"name": "web", "resource_id": "sig-1", "proxy_address": "http://proxy.example", "proxy_port": 9090})",
       json::parse(R"({"check": null})")},
  };
  state = applyUpdates(id, steps);
  EXPECT_EQ(store().Get(id).value_or(json()).count("check"), 0u) << "the service still holds the removed block";
  // With the block removed, the state holds an empty list, so its length is 0.
  EXPECT_EQ(state.GetAttr("check").Length(), 0u) << GoString(state);
}

// Counts below 1 go out as null; the service then holds none, and the next
// plan of the same configuration still changes nothing.
TEST_F(HealthCheckE2E, CountsSentAsNullPlanNoChange) {
  // Three counts lie below 1 (-1, -3 and 0), while unhealthy is 2 and shows that a valid count
  // beside them is still sent as a number.
  constexpr char kCfg[] = R"({"resource_id": "sig-1", "proxy_address": "http://proxy.example",
    "check": [{"protocol": "http", "port": 80, "interval": -1, "timeout": -3, "unhealthy": 2, "healthy": 0}]})";
  auto state = create(kCfg);
  ASSERT_THAT(IdOf(state), StartsWith("hc-"));
  auto posts = bodies("POST");
  // Stops the test here if no POST was made, since the next check indexes the first body.
  ASSERT_EQ(posts.size(), 1u);
  // The unset endpoint is null as well, unlike the unset optionals outside the block, which are
  // either empty or absent.
  EXPECT_EQ(posts[0]["healthCheck"]["check"], json::parse(R"({"protocol": "http", "port": 80, "endpoint": null,
    "interval": null, "timeout": null, "unhealthyThreshold": 2, "healthyThreshold": null})"));

  // After this refresh the state reflects a record without those counts, so the plan that follows
  // has to treat -1, -3 and 0 in the configuration as equal to nothing held.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(kCfg));
}

// Planning needs nothing of the service beyond the refresh's read.
TEST_F(HealthCheckE2E, PlanOfAnUnchangedConfigurationOnlyReadsTheHealthCheck) {
  std::string const id = IdOf(create(kFullConfig));
  ASSERT_FALSE(id.empty());
  // Forgets the POST and the read made by the create, so that the list checked below holds just
  // the requests of the plan.
  fake().Api().ClearRequests();
  EXPECT_TRUE(expectNoChanges(kFullConfig));
  EXPECT_THAT(requestLines(), ElementsAre("GET /healthCheck/" + id));
}

TEST_F(HealthCheckE2E, ImportByIdFillsTheStateFromTheService) {
  // Puts the record straight into the store, so no earlier apply can have supplied any value of
  // the imported state. The two thresholds differ (1 and 5), which would reveal a mix-up between
  // healthy and unhealthy on read.
  std::string const id = store().Insert(json::parse(R"({
    "id": "hc-imported", "name": "db", "resourceId": "sig-9", "proxyAddress": "http://proxy.example",
    "proxyPort": 3128, "check": {"protocol": "tcp", "port": 5432, "interval": 20, "timeout": 4,
                                 "healthyThreshold": 1, "unhealthyThreshold": 5}})"));
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  // The record has no endpoint, and the import turns that into an empty string, the same value an
  // unset endpoint has after a create.
  auto const want = object(R"({
    "id": "hc-imported", "name": "db", "resource_id": "sig-9", "proxy_address": "http://proxy.example",
    "proxy_port": 3128,
    "check": [{"protocol": "tcp", "port": 5432, "endpoint": "", "end_point": "", "interval": 20, "timeout": 4,
               "time_out": 0, "unhealthy": 5, "healthy": 1}]
  })");
  EXPECT_EQ(stored(), want) << GoString(stored());

  // Written into the configuration as it is, it plans no change.
  EXPECT_TRUE(expectNoChanges(R"({
    "name": "db", "resource_id": "sig-9", "proxy_address": "http://proxy.example", "proxy_port": 3128,
    "check": [{"protocol": "tcp", "port": 5432, "interval": 20, "timeout": 4, "unhealthy": 5, "healthy": 1}]
  })"));
}

// The provider finds nothing and says nothing; the host then refuses to
// import an object that does not exist.
TEST_F(HealthCheckE2E, ImportOfAnUnknownIdFindsNothing) {
  auto imported = importId("hc-missing");
  // Exactly one diagnostic is allowed: an error from the provider beside the host's refusal would
  // make it two.
  ASSERT_EQ(imported.diagnostics.size(), 1u) << imported.Text();
  EXPECT_EQ(FirstError(imported.diagnostics), "Cannot import non-existent remote object");
  EXPECT_EQ(instance(), nullptr);
}

// Follows a normal destroy through to its effects: a null new state, no instance left in the host,
// no record left in the store, and two log entries carrying the id.
TEST_F(HealthCheckE2E, DeleteRemovesTheHealthCheck) {
  std::string const id = IdOf(create(kFullConfig));
  auto destroyed = destroy();
  ASSERT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_TRUE(destroyed.newState.IsNull()) << GoString(destroyed.newState);
  EXPECT_EQ(instance(), nullptr);
  EXPECT_FALSE(store().Get(id).has_value());
  // The configuration is logged before the success line.
  ASSERT_TRUE(logged("===> HealthCheck deleted successfully: " + id + " <==="));
  // The logged configuration is indented JSON, so the expected text includes the line breaks and
  // the two spaces before the member.
  EXPECT_THAT(log(), HasSubstr("===> HealthCheck delete configuration: {\n  \"healthCheckId\": \"" + id + "\"\n}"));
}

// Removed outside Terraform after the destroy's refresh read it: what the
// delete asks for already holds, so it succeeds.
TEST_F(HealthCheckE2E, DeleteOfAnAlreadyDeletedHealthCheckSucceeds) {
  std::string const id = IdOf(create(kFullConfig));
  // Takes a copy of the record before it is erased, because the scripted read below has to answer
  // with it.
  auto record = store().Get(id);
  ASSERT_TRUE(record.has_value());
  // Serves the destroy's refresh once with the saved record. Without it the refresh would meet the
  // erased record, the resource would leave the state, and no DELETE would be sent for this test
  // to observe.
  fake().Api().Script("GET", "/healthCheck/{id}", 1, store().Answer({*record}));
  ASSERT_TRUE(store().Erase(id));
  fake().Api().ClearRequests();

  auto destroyed = destroy();
  EXPECT_THAT(destroyed.diagnostics, IsEmpty()) << destroyed.Text();
  EXPECT_TRUE(destroyed.newState.IsNull()) << GoString(destroyed.newState);
  EXPECT_EQ(instance(), nullptr);
  auto deletes = fake().Api().RequestsTo("DELETE", "/healthCheck/" + id);
  ASSERT_EQ(deletes.size(), 1u);
  // The status shows that the DELETE really was refused by the service, so the empty diagnostics
  // above come from the provider accepting that refusal as success.
  EXPECT_EQ(deletes[0].answerStatus, 400) << "the service no longer held it";
}

TEST_F(HealthCheckE2E, DeleteFailureKeepsTheResource) {
  std::string const id = IdOf(create(kFullConfig));
  // The scripted reply replaces the store's handling of this DELETE, so the record is still held
  // afterwards, as the last check confirms.
  fake().Api().Script("DELETE", "/healthCheck/{id}", 1, Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto destroyed = destroy();
  EXPECT_THAT(FirstError(destroyed.diagnostics),
              StartsWith("[ERROR] onDelete() -> Failed to delete HealthCheck: DELETE "));
  EXPECT_THAT(FirstError(destroyed.diagnostics), HasSubstr("INTERNAL_ERROR: try again later"));
  // A failed delete must leave the id in the state; otherwise Terraform would lose track of an
  // object that still exists.
  EXPECT_EQ(IdOf(stored()), id) << GoString(stored());
  EXPECT_TRUE(store().Get(id).has_value());
}

TEST_F(HealthCheckE2E, CreateRetriesWhileTheInstanceProfileIsRefused) {
  // The message is what makes this refusal worth retrying, not the code:
  // CreateFailsAtOnceOnAnyOtherRefusal uses the same InvalidParameterValue with another message
  // and sees one POST.
  Reply const refused =
      Reply::ApiErrors(400, {{"InvalidParameterValue",
                              "Value (arn:aws:iam::1:instance-profile/p) for parameter iamInstanceProfile.arn "
                              "is invalid. Invalid IAM Instance Profile"}});
  // Refuses the first two POSTs; the third reaches the store and succeeds, which gives the
  // statuses 400, 400 and 200 checked below.
  fake().Api().Script("POST", "/healthCheck", 2, refused);
  auto state = create(kFullConfig);
  EXPECT_THAT(IdOf(state), StartsWith("hc-"));
  std::vector<int> statuses;
  for (auto const& r : fake().Api().RequestsTo("POST", "/healthCheck")) statuses.push_back(r.answerStatus);
  EXPECT_THAT(statuses, ElementsAre(400, 400, 200));
}

TEST_F(HealthCheckE2E, CreateFailsAtOnceOnAnyOtherRefusal) {
  // Scripted for one call only, so a retry would reach the store and succeed. The single POST and
  // the empty store at the end rule that out.
  fake().Api().Script("POST", "/healthCheck", 1,
                      Reply::ApiErrors(400, {{"InvalidParameterValue", "proxyPort must be a port number"}}));
  auto created = apply(kFullConfig);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create HealthCheck: POST "));
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("InvalidParameterValue: proxyPort must be a port number"));
  EXPECT_TRUE(created.newState.IsNull()) << GoString(created.newState);
  EXPECT_EQ(instance(), nullptr);
  EXPECT_EQ(fake().Api().RequestsTo("POST", "/healthCheck").size(), 1u);
  EXPECT_THAT(store().All(), IsEmpty());
}

TEST_F(HealthCheckE2E, CreateAnsweredWithoutARecordFailsAndKeepsNoId) {
  // The call itself succeeds but its list of items is empty, so there is no id to keep. The
  // provider has to report an error rather than record a resource it cannot address.
  fake().Api().Script("POST", "/healthCheck", 1, Reply::Ok(json::array()));
  auto created = apply(kFullConfig);
  EXPECT_THAT(FirstError(created.diagnostics), StartsWith("[ERROR] failed to create HealthCheck: "));
  EXPECT_TRUE(created.newState.IsNull()) << GoString(created.newState);
  EXPECT_EQ(instance(), nullptr);
}

// A refresh of a health check whose read fails with the error code given.
struct ReadErrorCase {
  std::string name;
  // The error code put into the scripted 400 reply, and expected again in the diagnostic when the
  // read counts as failed.
  std::string code;
  bool dropped;  // the resource leaves the state without an error
};

TEST_F(HealthCheckE2E, RefreshDropsOnlyAHealthCheckTheServiceDoesNotHold) {
  std::string const id = IdOf(create(kFullConfig));
  ASSERT_NE(instance(), nullptr);
  // A copy and not the pointer, since the first case removes the instance from the state and the
  // later ones need it back.
  host::Instance const saved = *instance();
  // SimilarCode is the not-found code with one letter added, so the code must match as a whole and
  // not by its beginning.
  std::vector<ReadErrorCase> const cases = {
      {"NotFoundCode", "HEALTH_CHECK_DOESNT_EXIST", true},
      {"SimilarCode", "HEALTH_CHECK_DOESNT_EXISTS", false},
      {"OtherCode", "UNAUTHORIZED", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case the same starting state, whatever the one before it left.
    setInstance(saved);
    fake().Api().Script("GET", "/healthCheck/{id}", 1, Reply::ApiErrors(400, {{c.code, "no luck"}}));
    auto refreshed = refresh();
    if (c.dropped) {
      EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
      EXPECT_EQ(instance(), nullptr);
    } else {
      EXPECT_THAT(FirstError(refreshed.diagnostics), StartsWith("failed to read health check: GET "));
      EXPECT_THAT(FirstError(refreshed.diagnostics), HasSubstr(c.code + ": no luck"));
      EXPECT_EQ(IdOf(stored()), id) << "a failed read keeps the health check";
    }
  }
  // A health check removed at the service leaves the state on the next refresh.
  setInstance(saved);
  // No reply is scripted from here on: the store's own answer for a missing record must lead to
  // the same result as the scripted not-found code.
  ASSERT_TRUE(store().Erase(id));
  auto refreshed = refresh();
  EXPECT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(instance(), nullptr);
}

TEST_F(HealthCheckE2E, SchemaOffersTheAttributesAndOneCheckBlock) {
  auto got = process().GetSchema();
  ASSERT_TRUE(got) << got.error().message();
  auto it = got->resourceSchemas.find(kType);
  ASSERT_NE(it, got->resourceSchemas.end());
  auto const& block = it->second.block;
  std::map<std::string, std::pair<bool, std::string>> attrs;  // name -> (required, type)
  // The type is held in its JSON encoding, so the quotation marks are part of the expected
  // strings.
  for (auto const& a : block.attributes) attrs[a.name] = {a.required, a.type};
  // Comparing whole maps makes an attribute that is added, lost or changed between required and
  // optional fail the test.
  EXPECT_EQ(attrs, (std::map<std::string, std::pair<bool, std::string>>{
                       {"id", {false, "\"string\""}},
                       {"name", {false, "\"string\""}},
                       {"resource_id", {true, "\"string\""}},
                       {"proxy_address", {true, "\"string\""}},
                       {"proxy_port", {false, "\"number\""}},
                   }));
  ASSERT_EQ(block.blockTypes.size(), 1u);
  auto const& check = block.blockTypes[0];
  EXPECT_EQ(check.typeName, "check");
  EXPECT_EQ(check.nesting, tf::NestingMode::kList);
  // The block is a list limited to one entry, which is why configurations write check as an array
  // holding a single object.
  EXPECT_EQ(check.maxItems, 1);
  std::map<std::string, bool> required;
  for (auto const& a : check.block.attributes) required[a.name] = a.required;
  // Both spellings, endpoint with end_point and timeout with time_out, are accepted and optional.
  EXPECT_EQ(required, (std::map<std::string, bool>{{"protocol", true},
                                                   {"port", true},
                                                   {"endpoint", false},
                                                   {"end_point", false},
                                                   {"interval", true},
                                                   {"timeout", false},
                                                   {"time_out", false},
                                                   {"unhealthy", true},
                                                   {"healthy", true}}));
}

}  // namespace
}  // namespace tarvenix::e2e
