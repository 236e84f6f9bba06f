// What a user sees when the service fails: a clear diagnostic, no crashed
// plugin, and nothing lost: a create that did not happen leaves nothing in
// the state, a resource that could not be read or deleted stays in it with
// its id. The health check's cases check each message in full; the table at
// the end runs the same faults over every resource type.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {
namespace {

using fake_api::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using json = nlohmann::json;

constexpr char kAddress[] = "tarvenix_health_check.main";
constexpr char kConfig[] = R"(resource "tarvenix_health_check" "main" {
  name          = "web"
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
})";
constexpr char kBaseUrl[] = "https://api.tarvenix.io/healthCheck";

class HealthCheckFaults : public AcceptanceTest {
 protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    store_ = &mount({.basePath = "/healthCheck",
                     .wrapperKey = "healthCheck",
                     .idPrefix = "hc-",
                     .options = {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"}});
    write(kConfig);
    ASSERT_TRUE(init());
  }

  // Applies the configuration; the new health check's id, "" on failure.
  std::string create() {
    auto applied = terraform({"apply"});
    EXPECT_EQ(applied.ExitCode(), 0) << applied.Text();
    return stateAttribute(kAddress, "id").value_or("");
  }

  // The health check is still in the state, with its id, and planning again
  // once the service answers changes nothing.
  void expectKept(std::string const& id) {
    EXPECT_THAT(stateList(), ElementsAre(kAddress));
    EXPECT_EQ(stateAttribute(kAddress, "id"), id);
    EXPECT_TRUE(store_->Get(id).has_value());
    EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0));
  }

  fake_api::Collection& store() { return *store_; }

 private:
  fake_api::Collection* store_ = nullptr;
};

// The status is what tells a gateway's failure from a bug; the page itself
// stays out of the diagnostic.
TEST_F(HealthCheckFaults, CreateAnswered502WithAnHtmlPageSaysTheStatus) {
  constexpr char kPage[] = "<html><body><h1>502 Bad Gateway</h1><p>nginx</p></body></html>";
  fake().Api().Script("POST", "/healthCheck", 1, Reply::Raw(502, kPage));
  auto applied = terraform({"apply"});
  EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
  EXPECT_THAT(applied.Flat(),
              HasSubstr(fmt::format("[ERROR] failed to create HealthCheck: POST {}?accountId={}: 502 Bad Gateway (the "
                                    "answer is not the service's JSON: invalid character '<' looking for beginning "
                                    "of value at line 1, column 1)",
                                    kBaseUrl, kAccount)))
      << applied.Text();
  EXPECT_THAT(applied.result.Output(), Not(HasSubstr("<h1>")));
  EXPECT_THAT(stateList(), IsEmpty());
  EXPECT_EQ(requestsTo("POST", "/healthCheck").size(), 1u);
}

TEST_F(HealthCheckFaults, CreateAnsweredWithoutTheRecordKeepsNothing) {
  fake().Api().Script("POST", "/healthCheck", 1, Reply::Ok(json::array()));
  auto applied = terraform({"apply"});
  EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
  EXPECT_THAT(applied.Flat(),
              HasSubstr("[ERROR] failed to create HealthCheck: the service answered without the created health check"))
      << applied.Text();
  EXPECT_THAT(stateList(), IsEmpty());
}

// A refresh whose read fails: plan fails with the reason, the health check
// stays in the state.
struct ReadFault {
  std::string name;
  Reply reply;
  std::string want;  // {id}: the health check's id; {url}: its URL with the account
};

void PrintTo(ReadFault const& f, std::ostream* os) { *os << f.name; }

class ReadFaults : public HealthCheckFaults, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaults, PlanFailsAndTheResourceStays) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  fake().Api().Script("GET", "/healthCheck/{id}", 1, GetParam().reply);
  auto planned = terraform({"plan", "-detailed-exitcode"});
  EXPECT_EQ(planned.ExitCode(), 1) << planned.Text();
  auto const url = fmt::format("{}/{}?accountId={}", kBaseUrl, id, kAccount);
  EXPECT_THAT(planned.Flat(), HasSubstr(fmt::format(fmt::runtime(GetParam().want), fmt::arg("id", id),
                                                    fmt::arg("url", url))))
      << planned.Text();
  if (auto const& body = GetParam().reply.rawBody; body && !body->empty()) {
    EXPECT_THAT(planned.result.Output(), Not(HasSubstr(*body)));
  }
  expectKept(id);
}

INSTANTIATE_TEST_SUITE_P(
    HealthCheck, ReadFaults,
    ::testing::Values(
        ReadFault{"TruncatedJson",
                  Reply::Raw(200, R"({"request":{"id":"r-1"},"response":{"items":[{"id":"hc-)", "application/json"),
                  "failed to read health check: GET {url}: 200 OK (the answer is not the service's JSON: unexpected "
                  "EOF at line 1, column 56)"},
        ReadFault{"DeepJson",
                  Reply::Raw(200, std::string(200'000, '[') + std::string(200'000, ']'), "application/json"),
                  "failed to read health check: GET {url}: 200 OK (the answer is not the service's JSON: JSON nested "
                  "deeper than 1000 levels at line 1, column 1001)"},
        ReadFault{"PlainText500", Reply::Raw(500, "upstream connect error or disconnect", "text/plain"),
                  "failed to read health check: GET {url}: 500 Internal Server Error (the answer is not the "
                  "service's JSON: invalid character 'u' looking for beginning of value at line 1, column 1)"},
        ReadFault{"DroppedConnection", Reply::Drop(), "failed to read health check: Get \"{url}\": "},
        ReadFault{"Unauthorized", Reply::ApiErrors(401, {{"UNAUTHORIZED", "The token is not valid", ""}}),
                  "failed to read health check: GET {url}: 401 (request: "}),
    [](auto const& info) { return info.param.name; });

// Answers with bytes that are not UTF-8 (Latin-1 "café" here) are read with
// U+FFFD in their place: the record still reads, and the not-found code
// still drops the resource.
TEST_F(HealthCheckFaults, ALatin1NameIsReadAndShownInThePlan) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  auto record = store().Get(id);
  ASSERT_TRUE(record.has_value());
  (*record)["name"] = "NAME";
  auto body = R"({"request":{"id":"r-1"},"response":{"items":[)" + record->dump() + "]}}";
  body.replace(body.find("NAME"), 4, "caf\xE9");
  fake().Api().Script("GET", "/healthCheck/{id}", 1, Reply::Raw(200, body, "application/json"));
  auto planned = terraform({"plan", "-detailed-exitcode"});
  EXPECT_EQ(planned.ExitCode(), 2) << planned.Text();
  EXPECT_THAT(planned.Flat(), HasSubstr("name = \"caf\uFFFD\" -> \"web\"")) << planned.Text();
  expectKept(id);
}

TEST_F(HealthCheckFaults, ANotFoundAnswerWithALatin1MessagePlansTheResourceAgain) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  fake().Api().Script("GET", "/healthCheck/{id}", 1,
                      Reply::Raw(400,
                                 R"({"request":{"id":"r-2"},"response":{"errors":[{"code":"HEALTH_CHECK_DOESNT_EXIST",)"
                                 "\"message\":\"Health check caf\xE9 not found\"}]}}",
                                 "application/json"));
  auto planned = terraform({"plan", "-detailed-exitcode"});
  EXPECT_EQ(planned.ExitCode(), 2) << planned.Text();
  EXPECT_THAT(planned.Flat(), HasSubstr("tarvenix_health_check.main will be created")) << planned.Text();
}

// The service reads the second create in full and closes the kept-alive
// connection without answering: that create is not sent again behind the
// user's back (the service may have made it); it fails, and the next apply
// makes it.
TEST_F(HealthCheckFaults, ACreateWhoseConnectionClosedIsNotSentTwice) {
  write(std::string(kConfig) + R"(

resource "tarvenix_health_check" "second" {
  name          = "api"
  resource_id   = "sig-2"
  proxy_address = "http://proxy.example"
})");
  auto creates = std::make_shared<std::atomic<int>>(0);
  fake().Api().Route("POST", "/healthCheck", [creates, collection = &store()](fake_api::Call const& call) {
    return ++*creates == 2 ? Reply::Drop() : collection->HandleCreate(call);
  });
  auto applied = terraform({"apply", "-parallelism=1"});
  EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
  EXPECT_THAT(applied.Flat(), HasSubstr(fmt::format("failed to create HealthCheck: Post \"{}?accountId={}\": "
                                                    "connection closed before an answer",
                                                    kBaseUrl, kAccount)))
      << applied.Text();
  EXPECT_EQ(requestsTo("POST", "/healthCheck").size(), 2u);
  EXPECT_EQ(stateList().size(), 1u);
  EXPECT_EQ(store().All().size(), 1u);

  EXPECT_TRUE(expectExit({"apply", "-parallelism=1"}, 0));
  EXPECT_EQ(requestsTo("POST", "/healthCheck").size(), 3u);
  EXPECT_THAT(stateList(), ElementsAre(kAddress, "tarvenix_health_check.second"));
  EXPECT_EQ(store().All().size(), 2u);
}

TEST_F(HealthCheckFaults, DeleteAnswered503KeepsTheResourceUntilTheNextDestroy) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  fake().Api().Script("DELETE", "/healthCheck/{id}", 1,
                      Reply::Raw(503, "<html><body>503 Service Temporarily Unavailable</body></html>"));
  auto destroyed = terraform({"destroy"});
  EXPECT_EQ(destroyed.ExitCode(), 1) << destroyed.Text();
  EXPECT_THAT(destroyed.Flat(), HasSubstr(fmt::format("[ERROR] onDelete() -> Failed to delete HealthCheck: DELETE "
                                                      "{}/{}?accountId={}: 503 Service Unavailable",
                                                      kBaseUrl, id, kAccount)))
      << destroyed.Text();
  EXPECT_THAT(stateList(), ElementsAre(kAddress));
  EXPECT_EQ(stateAttribute(kAddress, "id"), id);
  EXPECT_TRUE(store().Get(id).has_value());

  EXPECT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  EXPECT_FALSE(store().Get(id).has_value());
}

// A slow answer is only slow: the provider waits for it.
TEST_F(HealthCheckFaults, SlowReadStillPlans) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  auto record = store().Get(id);
  ASSERT_TRUE(record.has_value());
  fake().Api().Script("GET", "/healthCheck/{id}", 1, store().Answer({*record}).After(std::chrono::seconds(3)));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0));
  auto reads = requestsTo("GET", "/healthCheck/" + id);
  ASSERT_FALSE(reads.empty());
  EXPECT_TRUE(reads.back().scripted) << "the plan did not get the slow answer";
}

// ---- every resource type -------------------------------------------------------

constexpr char kGatewayPage[] = "<html><body><h1>502 Bad Gateway</h1><p>nginx</p></body></html>";

// A read that fails, and a text of the diagnostic it must give whatever the
// type ("{url}": the item's URL without its query).
struct TypeReadFault {
  std::string name;
  Reply reply;
  std::string want;
};

std::vector<TypeReadFault> typeReadFaults() {
  return {
      {"TruncatedJson",
       Reply::Raw(200, R"({"request":{"id":"r-1"},"response":{"items":[{"id":"x-)", "application/json"), ""},
      {"HtmlPage500", Reply::Raw(500, "<html><body><h1>500 Internal Server Error</h1></body></html>"),
       "500 Internal Server Error"},
      {"DroppedConnection", Reply::Drop(), "{url}"},
      {"Unauthorized", Reply::ApiErrors(401, {{"UNAUTHORIZED", "The token is not valid", ""}}), "401"},
  };
}

class TypeFaults : public AcceptanceTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto const& c = GetParam();
    for (auto const& m : c.collections) mount(m);
    if (c.serve) c.serve(fake());
    write(c.create);
    ASSERT_TRUE(init());
  }

  std::string itemPath(std::string const& id) const {
    std::string path = GetParam().itemPath;
    path.replace(path.find("{id}"), 4, id);
    return path;
  }

  // Applies the configuration; the resource's id, "" on failure.
  std::string create() {
    auto applied = terraform({"apply"});
    EXPECT_EQ(applied.ExitCode(), 0) << applied.Text();
    return stateAttribute(GetParam().address, "id").value_or("");
  }

  bool inState() {
    auto const listed = stateList();
    return std::find(listed.begin(), listed.end(), GetParam().address) != listed.end();
  }

  void expectKept(std::string const& id) {
    EXPECT_TRUE(inState()) << GetParam().address << " left the state";
    EXPECT_EQ(stateAttribute(GetParam().address, "id"), id);
  }
};

// Nothing is stored for a create that failed, and the next apply creates the
// resource once the service answers.
TEST_P(TypeFaults, FailedCreateKeepsNothing) {
  auto const& c = GetParam();
  fake().Api().Script("POST", c.createPath, 1, Reply::Raw(502, kGatewayPage));
  auto applied = terraform({"apply"});
  EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
  EXPECT_THAT(applied.Flat(), HasSubstr("502 Bad Gateway")) << applied.Text();
  EXPECT_THAT(applied.result.Output(), Not(HasSubstr("<h1>")));
  EXPECT_FALSE(inState());

  if (c.createNeedsRecord) {
    fake().Api().Script("POST", c.createPath, 1, Reply::Ok(json::array()));
    applied = terraform({"apply"});
    EXPECT_EQ(applied.ExitCode(), 1) << applied.Text();
    EXPECT_THAT(applied.Flat(), HasSubstr("the service answered without the created")) << applied.Text();
    EXPECT_FALSE(inState());
  }

  EXPECT_FALSE(create().empty());
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0));
}

// Each failed read fails the plan with its reason and keeps the resource; once
// the service answers again, nothing has changed.
TEST_P(TypeFaults, FailedReadFailsThePlanAndKeepsTheResource) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  auto const url = "https://api.tarvenix.io" + itemPath(id);
  for (auto const& fault : typeReadFaults()) {
    SCOPED_TRACE(fault.name);
    fake().Api().Script("GET", itemPath(id), 1, fault.reply);
    auto planned = terraform({"plan", "-detailed-exitcode"});
    EXPECT_EQ(planned.ExitCode(), 1) << planned.Text();
    EXPECT_THAT(planned.Flat(), HasSubstr(fmt::format(fmt::runtime(fault.want), fmt::arg("url", url))))
        << planned.Text();
    EXPECT_THAT(planned.result.Output(), Not(HasSubstr("<h1>")));
    expectKept(id);
    fake().Api().ClearScripts();
  }
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0));
}

// A failed delete keeps the resource; the next destroy removes it.
TEST_P(TypeFaults, FailedDeleteKeepsTheResource) {
  std::string const id = create();
  ASSERT_FALSE(id.empty());
  fake().Api().Script("DELETE", itemPath(id), 1,
                      Reply::Raw(503, "<html><body>503 Service Temporarily Unavailable</body></html>"));
  auto destroyed = terraform({"destroy"});
  EXPECT_EQ(destroyed.ExitCode(), 1) << destroyed.Text();
  EXPECT_THAT(destroyed.Flat(), HasSubstr("503 Service Unavailable")) << destroyed.Text();
  expectKept(id);
  EXPECT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_FALSE(inState());
}

INSTANTIATE_TEST_SUITE_P(EveryType, TypeFaults, ::testing::ValuesIn(FaultCases()),
                         [](auto const& info) { return info.param.name; });

// The table holds every resource type the built provider registers, and
// only those: a new type without a row fails here, by name.
class FaultTable : public AcceptanceTest {};

TEST_F(FaultTable, HoldsEveryRegisteredType) {
  write("");
  ASSERT_TRUE(init());
  auto schema = terraform({"providers", "schema", "-json"});
  ASSERT_EQ(schema.ExitCode(), 0) << schema.Text();
  auto const doc = json::parse(schema.result.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << schema.Text();
  std::set<std::string> registered;
  json const providers = doc.value("provider_schemas", json::object());
  for (auto const& provider : providers) {
    json const resources = provider.value("resource_schemas", json::object());
    for (auto const& [type, unused] : resources.items()) registered.insert(type);
  }
  ASSERT_FALSE(registered.empty()) << schema.Text();
  std::set<std::string> covered;
  for (auto const& row : FaultCases()) covered.insert(row.address.substr(0, row.address.find('.')));
  std::vector<std::string> missing, unknown;
  std::ranges::set_difference(registered, covered, std::back_inserter(missing));
  std::ranges::set_difference(covered, registered, std::back_inserter(unknown));
  EXPECT_THAT(missing, IsEmpty()) << "registered types without a row in the fault table";
  EXPECT_THAT(unknown, IsEmpty()) << "rows of the fault table for types the provider does not register";
}

}  // namespace
}  // namespace tarvenix::acceptance
