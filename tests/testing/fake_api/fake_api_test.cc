#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/fake_tarvenix.h"
#include "tests/testing/scoped_env.h"

namespace tarvenix::fake_api {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using json = nlohmann::json;

// Input of fetch. Tests fill it with designated initializers, which must follow the order of
// declaration, so moving a member breaks the callers.
struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::vector<std::string> headers;
  std::optional<std::string> proxy;  // nothing: take the proxy from the environment
  std::string caFile;
  long timeoutMs = 0;  // 0: none
};

// code tells whether the transfer worked, status what the server said. A refusal such as 400 still
// has code CURLE_OK.
struct HttpAnswer {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  json Json() const { return json::parse(body, nullptr, false); }
};

// libcurl may deliver one body in several pieces, hence the append. Returning anything but the
// number of bytes received would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One request with libcurl, set up the way the provider's transport is:
// peer and host verification on, the trust store given as a CA file.
HttpAnswer fetch(HttpCall const& call) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  // curl_slist_append copies the string and returns the head of the list, so the result has to be
  // assigned back each time.
  for (auto const& h : call.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  // This changes only the method word; whether a body goes out depends on the POSTFIELDS option
  // below.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  // POST and PUT go out as requests with a body even when it is empty. A GET or DELETE without one
  // skips this, because POSTFIELDS would turn it into a request that carries a body.
  if (!call.body.empty() || call.method == "POST" || call.method == "PUT") {
    // libcurl keeps this pointer instead of copying the data, so call.body must live until the
    // transfer is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (call.proxy) {
    curl_easy_setopt(curl, CURLOPT_PROXY, call.proxy->c_str());
    // Setting this explicitly keeps a no_proxy variable in the test machine's environment from
    // deciding whether the proxy is used.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  }
  if (!call.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, call.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its time-outs, which matters because
  // ConcurrentCreatesGetDistinctIds calls fetch from several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (call.timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  answer.code = curl_easy_perform(curl);
  // Read even after a failed transfer; it gives 0 when no response arrived, which the drop test
  // relies on.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  // libcurl does not own the header list. It must stay alive through the transfer and be freed
  // here.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, as that would match at every position.
std::string replaceAll(std::string text, std::string const& from, std::string const& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Checks each level before reading it, because operator[] on a const json must not be given a
// missing key. A discarded envelope also ends at the first check, since contains is false for
// anything but an object.
std::string firstErrorCode(json const& envelope) {
  auto const* errors = envelope.contains("response") ? &envelope["response"] : nullptr;
  if (errors == nullptr || !errors->contains("errors") || (*errors)["errors"].empty()) return "";
  return (*errors)["errors"][0].value("code", "");
}

// GoogleTest builds a new fixture object for each test, so each one has its own FakeTarvenix, and
// records, scripts and stored items do not carry over.
class FakeTarvenixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = FakeTarvenix::Start();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use fake_
    // without checking it.
    ASSERT_TRUE(started) << started.error().message();
    fake_ = std::move(*started);
    fake_->Store().Mount("/healthCheck", "healthCheck", "hc-",
                         {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"});
  }

  // A call to the service's real address, through the proxy.
  HttpAnswer api(std::string method, std::string const& pathAndQuery, std::string body = {}) {
    // timeoutMs stays 0, so these calls run without a time limit of their own.
    return fetch({.method = std::move(method),
                  .url = "https://api.tarvenix.io" + pathAndQuery,
                  .body = std::move(body),
                  .headers = {"Content-Type: application/json", "Accept: application/json",
                              "Authorization: Bearer test-token", "User-Agent: fake-api-test/1.0"},
                  .proxy = fake_->ProxyUrl(),
                  .caFile = fake_->CaFile()});
  }

  std::unique_ptr<FakeTarvenix> fake_;
};

// Separates the two checks a TLS client makes. The second case has the right host but trusts
// another CA, the third trusts the right CA but asks for a host the certificate does not name.
// Both still get their CONNECT recorded, so the refusal comes from the client's verification and
// not from the proxy.
TEST_F(FakeTarvenixTest, TlsThroughTheProxyVerifiesOnlyTheServiceHostAgainstTheTestCa) {
  auto otherCa = TestCA::Create();
  ASSERT_TRUE(otherCa) << otherCa.error().message();
  struct Case {
    std::string name;
    std::string url;
    std::string caFile;
    CURLcode wantCode;
    std::string wantConnect;
  };
  std::vector<Case> cases = {
      {"ServiceHostTrustedCa", "https://api.tarvenix.io/healthCheck", fake_->CaFile(), CURLE_OK,
       "api.tarvenix.io:443"},
      {"UntrustedCa", "https://api.tarvenix.io/healthCheck", otherCa->CaCertFile(),
       CURLE_PEER_FAILED_VERIFICATION, "api.tarvenix.io:443"},
      {"HostNotInCertificate", "https://other.example/healthCheck", fake_->CaFile(),
       CURLE_PEER_FAILED_VERIFICATION, "other.example:443"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the Requests() check below count this case alone. The CONNECT list is not cleared,
    // which is why only its last entry is compared.
    fake_->Api().ClearRequests();
    auto answer = fetch({.url = c.url, .proxy = fake_->ProxyUrl(), .caFile = c.caFile});
    EXPECT_EQ(answer.code, c.wantCode) << curl_easy_strerror(answer.code);
    // Has to be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(fake_->ConnectTargets().empty());
    EXPECT_EQ(fake_->ConnectTargets().back(), c.wantConnect);
    // Only a verified connection may carry a request to the fake.
    EXPECT_EQ(fake_->Requests().empty(), c.wantCode != CURLE_OK);
    if (c.wantCode == CURLE_OK) {
      EXPECT_EQ(answer.status, 200);
    }
  }
}

// Looks at one POST from both ends: first the fake's record, then the envelope the client
// received. The request id and answerBody tie the two together.
TEST_F(FakeTarvenixTest, RecordsTheRequestAndAnswersTheServiceEnvelope) {
  auto answer = api("POST", "/healthCheck?b=2&accountId=act-1&a=1",
                    R"({"healthCheck":{"name":"web","proxyPort":8080}})");
  ASSERT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
  EXPECT_EQ(answer.status, 200);

  auto requests = fake_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  auto const& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/healthCheck");
  EXPECT_EQ(r.target, "/healthCheck?b=2&accountId=act-1&a=1");
  // Recorded in order of name, while target above keeps the order in which the parameters were
  // sent.
  EXPECT_THAT(r.query, ElementsAre(Pair("a", "1"), Pair("accountId", "act-1"), Pair("b", "2")));
  // The header was sent as "Authorization", so this also shows that the lookup ignores case.
  EXPECT_EQ(r.Header("authorization"), "Bearer test-token");
  EXPECT_EQ(r.Header("User-Agent"), "fake-api-test/1.0");
  // The client names the service's host although the connection ends on loopback, because the
  // proxy alone decides where the tunnel leads.
  EXPECT_EQ(r.Header("Host"), "api.tarvenix.io");
  // The HTTP library puts this name among the request's headers itself; a value here would mean
  // that dispatch stopped filtering it.
  EXPECT_EQ(r.Header("REMOTE_ADDR"), std::nullopt);
  EXPECT_EQ(r.Json(), json::parse(R"({"healthCheck":{"name":"web","proxyPort":8080}})"));
  EXPECT_EQ(r.answerStatus, 200);
  EXPECT_EQ(r.answerBody, answer.body);

  auto envelope = answer.Json();
  ASSERT_FALSE(envelope.is_discarded()) << answer.body;
  EXPECT_EQ(envelope["request"]["id"], r.requestId);
  EXPECT_EQ(envelope["request"]["method"], "POST");
  EXPECT_EQ(envelope["response"]["status"], json::parse(R"({"code":200,"message":"OK"})"));
  EXPECT_EQ(envelope["response"]["kind"], "tarvenix:healthCheck");
  EXPECT_EQ(envelope["response"]["count"], 1);
  ASSERT_EQ(envelope["response"]["items"].size(), 1u);
  auto item = envelope["response"]["items"][0];
  ASSERT_TRUE(item["id"].is_string());
  EXPECT_THAT(item["id"].get<std::string>(), ::testing::StartsWith("hc-"));
  // The store makes up the id, so the expected record borrows it from the answer; the prefix check
  // above is what tests it.
  EXPECT_EQ(item, json({{"id", item["id"]}, {"name", "web"}, {"proxyPort", 8080}}));
  EXPECT_FALSE(envelope["response"].contains("errors"));
}

// The steps follow one record from creation to deletion, each building on the state the earlier
// ones left, so their order matters.
TEST_F(FakeTarvenixTest, StoreCreatesReadsMergesAndDeletes) {
  struct Step {
    std::string name;
    std::string method;
    std::string path;  // "{id}" stands for the id the first step made
    std::string body;
    long wantStatus;
    // Nothing means that the answer must have no "items" member at all, which differs from "[]", a
    // present but empty list.
    std::optional<std::string> wantItems;  // JSON array; "{id}" as above
    std::string wantErrorCode;
  };
  // Create sends resourceId as null and the stored record lacks it. The update then turns check
  // from http, port 80, "/ping" into http, port 81: port is replaced, endpoint is removed by its
  // null, and protocol survives because the patch does not mention it.
  std::vector<Step> steps = {
      {"Create", "POST", "/healthCheck",
       R"({"healthCheck":{"name":"a","resourceId":null,"proxyPort":8080,
           "check":{"protocol":"http","port":80,"endpoint":"/ping"}}})",
       200, R"([{"id":"{id}","name":"a","proxyPort":8080,"check":{"protocol":"http","port":80,"endpoint":"/ping"}}])",
       ""},
      {"Read", "GET", "/healthCheck/{id}", "", 200,
       R"([{"id":"{id}","name":"a","proxyPort":8080,"check":{"protocol":"http","port":80,"endpoint":"/ping"}}])",
       ""},
      // Nested members merge, null removes, a body id is ignored.
      {"UpdateMergesAndNullClears", "PUT", "/healthCheck/{id}",
       R"({"healthCheck":{"id":"hc-other","name":"b","proxyPort":null,"check":{"port":81,"endpoint":null}}})",
       200, R"([{"id":"{id}","name":"b","check":{"protocol":"http","port":81}}])", ""},
      {"List", "GET", "/healthCheck", "", 200, R"([{"id":"{id}","name":"b","check":{"protocol":"http","port":81}}])",
       ""},
      {"Delete", "DELETE", "/healthCheck/{id}", "", 200, std::nullopt, ""},
      {"ReadDeleted", "GET", "/healthCheck/{id}", "", 400, std::nullopt, "HEALTH_CHECK_DOESNT_EXIST"},
      {"UpdateDeleted", "PUT", "/healthCheck/{id}", R"({"healthCheck":{"name":"c"}})", 400, std::nullopt,
       "HEALTH_CHECK_DOESNT_EXIST"},
      {"DeleteDeleted", "DELETE", "/healthCheck/{id}", "", 400, std::nullopt, "HEALTH_CHECK_DOESNT_EXIST"},
      {"ListEmpty", "GET", "/healthCheck", "", 200, "[]", ""},
  };
  std::string id;
  for (auto const& s : steps) {
    SCOPED_TRACE(s.name);
    // In the first step id is still empty, which does no harm because that path contains no
    // placeholder.
    auto answer = api(s.method, replaceAll(s.path, "{id}", id), s.body);
    ASSERT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
    EXPECT_EQ(answer.status, s.wantStatus) << answer.body;
    auto envelope = answer.Json();
    ASSERT_FALSE(envelope.is_discarded()) << answer.body;
    // The envelope repeats the HTTP status in its body, and the two have to agree.
    EXPECT_EQ(envelope["response"]["status"]["code"], s.wantStatus);
    // True only in the first step, whose answer supplies the id for the rest. Create therefore has
    // to stay first.
    if (id.empty()) {
      ASSERT_TRUE(envelope["response"]["items"][0]["id"].is_string()) << answer.body;
      id = envelope["response"]["items"][0]["id"];
    }
    if (s.wantItems) {
      // Comparing parsed values makes spacing and the order of object members irrelevant; the
      // order of array elements still counts.
      EXPECT_EQ(envelope["response"]["items"], json::parse(replaceAll(*s.wantItems, "{id}", id)));
    } else {
      EXPECT_FALSE(envelope["response"].contains("items")) << answer.body;
    }
    EXPECT_EQ(firstErrorCode(envelope), s.wantErrorCode);
  }
}

TEST_F(FakeTarvenixTest, StoreRefusesBodiesWithoutTheWrappedRecord) {
  // Gives the update case a record that exists, so its 400 must come from the body and not from an
  // unknown id.
  auto seeded = fake_->Store().Find("/healthCheck")->Insert({{"name", "seed"}});
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    std::string body;
  };
  // Each body breaks one expectation: it is not JSON, it lacks the "healthCheck" member, that
  // member is not an object, or the whole body is an array.
  std::vector<Case> cases = {
      {"CreateNotJson", "POST", "/healthCheck", "name=a"},
      {"CreateNoWrapper", "POST", "/healthCheck", R"({"name":"a"})"},
      {"CreateWrapperNotObject", "POST", "/healthCheck", R"({"healthCheck":"a"})"},
      {"CreateArray", "POST", "/healthCheck", R"([{"healthCheck":{}}])"},
      {"UpdateNoWrapper", "PUT", "/healthCheck/" + seeded, R"({"name":"b"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = api(c.method, c.path, c.body);
    ASSERT_EQ(answer.code, CURLE_OK);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(firstErrorCode(answer.Json()), "INVALID_REQUEST_BODY") << answer.body;
  }
  // Only the untouched seed may remain: the creates added nothing, and the update did not rename
  // it to "b".
  auto all = fake_->Store().Find("/healthCheck")->All();
  EXPECT_EQ(all, std::vector<json>{json({{"id", seeded}, {"name", "seed"}})});
}

// The script allows two uses, so the first two of three identical POSTs get its error and the
// third reaches the store's own route.
TEST_F(FakeTarvenixTest, ScriptedErrorsAnswerFirstThenTheRealHandler) {
  fake_->Api().Script("POST", "/healthCheck", 2,
                      Reply::ApiErrors(400, {{"INVALID_IAM_INSTANCE_PROFILE", "profile not ready", ""}}));
  std::vector<long> statuses;
  std::vector<std::string> codes;
  for (int i = 0; i < 3; ++i) {
    auto answer = api("POST", "/healthCheck", R"({"healthCheck":{"name":"a"}})");
    ASSERT_EQ(answer.code, CURLE_OK);
    statuses.push_back(answer.status);
    codes.push_back(firstErrorCode(answer.Json()));
  }
  EXPECT_THAT(statuses, ElementsAre(400, 400, 200));
  EXPECT_THAT(codes, ElementsAre("INVALID_IAM_INSTANCE_PROFILE", "INVALID_IAM_INSTANCE_PROFILE", ""));

  // Scripted requests are recorded like the others, which is why all three appear and the scripted
  // flag has to tell them apart.
  auto requests = fake_->Api().RequestsTo("POST", "/healthCheck");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].scripted);
  EXPECT_TRUE(requests[1].scripted);
  EXPECT_FALSE(requests[2].scripted);
  // The refused attempts stored nothing.
  EXPECT_EQ(fake_->Store().Find("/healthCheck")->All().size(), 1u);
}

// Mounts a second collection with its own id key, error code, status and kind, plus hooks, then
// checks both what clients are answered and what is stored.
TEST_F(FakeTarvenixTest, MountOptionsAndHooksShapeTheCollection) {
  // The returned reference lets the test read the stored records directly and compare them with
  // the answers.
  auto& subs = fake_->Store().Mount(
      "/events/subscription", "subscription", "sub-",
      {.idKey = "subscriptionId",
       .notFoundCode = "SUBSCRIPTION_NOT_FOUND",
       .notFoundStatus = 404,
       .kind = "tarvenix:events:subscription",
       .onCreate =
           [](json& record) -> std::optional<Reply> {
             // Leaves a missing or non-text protocol alone, because converting such a value to a
             // string would throw.
             if (auto p = record.find("protocol"); p != record.end() && p->is_string()) {
               std::string text = *p;
               // The cast through unsigned char is needed because toupper is undefined for
               // negative char values other than EOF.
               for (auto& ch : text) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
               *p = text;
             }
             // Returning nothing lets the create go on with the record as the hook changed it; a
             // Reply would be the answer instead.
             return std::nullopt;
           },
       .onUpdate = [](json&, json const& patch) -> std::optional<Reply> {
         // Looks only at the patch, so naming resourceId is refused even if the value would stay
         // the same.
         if (patch.contains("resourceId"))
           return Reply::ApiErrors(400, {{"CANT_UPDATE", "resourceId is immutable", "resourceId"}});
         return std::nullopt;
       },
       .onAnswer = [](json& record) { record["status"] = "active"; }});

  auto created = api("POST", "/events/subscription",
                     R"({"subscription":{"resourceId":"r-1","protocol":"web"}})");
  auto item = created.Json()["response"]["items"][0];
  // /healthCheck, mounted without a kind, answers "tarvenix:healthCheck"; here the kind option
  // supplies the value.
  EXPECT_EQ(created.Json()["response"]["kind"], "tarvenix:events:subscription");
  ASSERT_TRUE(item["subscriptionId"].is_string()) << created.body;
  std::string id = item["subscriptionId"];
  // "web" comes back as "WEB" through onCreate, and status was added by onAnswer though the client
  // never sent it.
  EXPECT_EQ(item, json({{"subscriptionId", id}, {"resourceId", "r-1"}, {"protocol", "WEB"}, {"status", "active"}}));
  // onAnswer touches answers only.
  EXPECT_EQ(subs.Get(id), json({{"subscriptionId", id}, {"resourceId", "r-1"}, {"protocol", "WEB"}}));

  auto refused = api("PUT", "/events/subscription/" + id, R"({"subscription":{"resourceId":"r-2"}})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(firstErrorCode(refused.Json()), "CANT_UPDATE");
  // Still the first value, so the refusal took effect before the patch was merged.
  EXPECT_EQ(subs.Get(id).value()["resourceId"], "r-1");

  // Insert keeps an id the record brings along and does not run onCreate: the read below still
  // shows "email" in lower case.
  auto seeded = subs.Insert({{"subscriptionId", "sub-seed"}, {"protocol", "email"}});
  EXPECT_EQ(seeded, "sub-seed");
  auto read = api("GET", "/events/subscription/sub-seed");
  EXPECT_EQ(read.Json()["response"]["items"][0],
            json({{"subscriptionId", "sub-seed"}, {"protocol", "email"}, {"status", "active"}}));

  auto missing = api("GET", "/events/subscription/sub-none");
  // notFoundStatus makes this 404, where the /healthCheck collection answers 400 for an unknown
  // id.
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(firstErrorCode(missing.Json()), "SUBSCRIPTION_NOT_FOUND");
}

// Four threads create five records each, 20 in all. Two creates that were given the same id would
// leave fewer than 20 entries in the set.
TEST_F(FakeTarvenixTest, ConcurrentCreatesGetDistinctIds) {
  constexpr int kThreads = 4, kPerThread = 5;
  std::vector<std::vector<std::string>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it. Each thread appends only to its own
    // ids[t], and the outer vector already has its full size, so no lock is needed.
    threads.emplace_back([this, t, &ids] {
      for (int i = 0; i < kPerThread; ++i) {
        auto answer = api("POST", "/healthCheck", R"({"healthCheck":{"name":"x"}})");
        auto id = answer.Json()["response"]["items"][0]["id"];
        ids[t].push_back(id.is_string() ? id.get<std::string>() : "");
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> unique;
  for (auto const& list : ids) unique.insert(list.begin(), list.end());
  // Blanks stand for answers without an id. Removing them makes a failed create show up as a count
  // below 20.
  unique.erase("");
  std::set<std::string> stored;
  for (auto const& record : fake_->Store().Find("/healthCheck")->All()) stored.insert(record["id"]);
  EXPECT_EQ(unique.size(), size_t{kThreads * kPerThread});
  EXPECT_EQ(stored, unique);
}

// For an http URL libcurl does not open a tunnel but sends the proxy a GET with the absolute URL.
// The proxy answers that itself, so neither the CONNECT list nor the fake sees anything.
TEST_F(FakeTarvenixTest, ProxyRefusesRequestsThatAreNotConnect) {
  auto answer = fetch({.url = "http://api.tarvenix.io/healthCheck", .proxy = fake_->ProxyUrl()});
  // A 405 is a complete HTTP answer, so the transfer counts as successful.
  ASSERT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
  EXPECT_EQ(answer.status, 405);
  auto refused = fake_->Proxy().Refused();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].method, "GET");
  EXPECT_EQ(refused[0].target, "http://api.tarvenix.io/healthCheck");
  EXPECT_TRUE(fake_->ConnectTargets().empty());
  EXPECT_TRUE(fake_->Requests().empty());
}

// Checks the variables alone, then merged into an existing environment, and finally with a client
// that is told nothing about the proxy.
TEST_F(FakeTarvenixTest, EnvironmentLeadsAPlainClientToTheFake) {
  auto env = fake_->Env();
  EXPECT_EQ(env["HTTPS_PROXY"], fake_->ProxyUrl());
  EXPECT_EQ(env["https_proxy"], fake_->ProxyUrl());
  EXPECT_EQ(env["SSL_CERT_FILE"], fake_->CaFile());
  EXPECT_EQ(env["NO_PROXY"], std::nullopt);

  // Each entry stands for one rule of the merge: PATH and EMPTY pass through, NO_PROXY must vanish
  // because it would lead the client past the proxy, and HTTPS_PROXY must be replaced and not
  // merely joined by a second one. The null pointer ends the list.
  char const* base[] = {"PATH=/usr/bin", "NO_PROXY=api.tarvenix.io", "HTTPS_PROXY=http://elsewhere:1",
                        "EMPTY=", nullptr};
  auto merged = fake_->Environment(base);
  EXPECT_THAT(merged, ::testing::Contains("PATH=/usr/bin"));
  EXPECT_THAT(merged, ::testing::Contains("EMPTY="));
  EXPECT_THAT(merged, ::testing::Contains("HTTPS_PROXY=" + fake_->ProxyUrl()));
  EXPECT_THAT(merged, ::testing::Contains("SSL_CERT_FILE=" + fake_->CaFile()));
  EXPECT_THAT(merged, ::testing::Not(::testing::Contains(::testing::StartsWith("NO_PROXY="))));
  EXPECT_THAT(merged, ::testing::Not(::testing::Contains("HTTPS_PROXY=http://elsewhere:1")));

  // libcurl picks the proxy from the environment by itself; the CA file is
  // handed over the way the provider's transport does with SSL_CERT_FILE.
  ::tarvenix::testing::ScopedEnv scoped(env);
  // proxy is left unset, so fetch does not touch libcurl's proxy options. getenv depends on scoped
  // being alive, as a null result could not be made into a string.
  auto answer = fetch({.url = "https://api.tarvenix.io/healthCheck", .caFile = getenv("SSL_CERT_FILE")});
  EXPECT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
  EXPECT_EQ(answer.status, 200);
  // Shows that the request really went through the tunnel and did not reach the host some other
  // way.
  EXPECT_THAT(fake_->ConnectTargets(), ElementsAre("api.tarvenix.io:443"));
}

// Works on a handle of its own because fetch cleans its handle up, which would close the very
// connection this test needs to stay open.
TEST_F(FakeTarvenixTest, StoppingClosesTunnelsThatClientsKeepOpen) {
  // A client that keeps its connection, as a plugin's pooled transport does.
  CURL* curl = curl_easy_init();
  // The handle keeps a pointer to this string, so it has to outlive both transfers.
  std::string sink;
  curl_easy_setopt(curl, CURLOPT_URL, "https://api.tarvenix.io/healthCheck");
  // libcurl copies string options, so the temporary needs to last only for this call.
  curl_easy_setopt(curl, CURLOPT_PROXY, fake_->ProxyUrl().c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_CAINFO, fake_->CaFile().c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);

  // Destroys the proxy and the fake while the handle still holds its tunnel. If the tunnel stayed
  // open, the server would sit out its keep-alive time-out before its threads ended.
  fake_.reset();  // must not wait for the client to hang up

  sink.clear();
  // Neither the old tunnel nor a new connection can work now, so success would mean that something
  // is still serving.
  EXPECT_NE(curl_easy_perform(curl), CURLE_OK);
  curl_easy_cleanup(curl);
}

// A dropped connection sends no byte of an answer, over TLS through the proxy
// and over plain HTTP; the request is still recorded, and the next one, on a
// new connection, is answered as usual.
TEST_F(FakeTarvenixTest, DropEndsTheConnectionWithoutAnAnswer) {
  // A second, separate fake; the one in the fixture serves only the TLS case.
  auto plain = FakeApi::StartPlain();
  ASSERT_TRUE(plain) << plain.error().message();
  CollectionStore plainStore(**plain);
  // The same path as in the fixture, so both cases can script and send the same GET.
  plainStore.Mount("/healthCheck", "healthCheck", "hc-");
  struct Case {
    std::string name;
    // A reference, so that the script is placed on, and the records are read from, the same fake
    // that get calls.
    FakeApi& api;
    std::function<HttpAnswer()> get;
  };
  std::vector<Case> const cases = {
      {"Tls", fake_->Api(), [&] { return api("GET", "/healthCheck"); }},
      {"Plain", **plain,
       [&] { return fetch({.url = fmt::format("http://127.0.0.1:{}/healthCheck", (*plain)->Port()), .proxy = ""}); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Good for one use, so the second get falls through to the store's route.
    c.api.Script("GET", "/healthCheck", 1, Reply::Drop());
    auto dropped = c.get();
    // Only failure is required; which curl code reports it is left open.
    EXPECT_NE(dropped.code, CURLE_OK);
    EXPECT_EQ(dropped.status, 0) << dropped.body;
    EXPECT_EQ(dropped.body, "");
    auto answered = c.get();
    EXPECT_EQ(answered.code, CURLE_OK) << curl_easy_strerror(answered.code);
    EXPECT_EQ(answered.status, 200);
    // A silent retry by the client would show up here as an additional record.
    auto records = c.api.RequestsTo("GET", "/healthCheck");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].dropped);
    // For a dropped request 0 is the final value; the dropped flag sets it apart from one whose
    // answer is still being made.
    EXPECT_EQ(records[0].answerStatus, 0);
    EXPECT_FALSE(records[1].dropped);
  }
}

// A delayed reply is not there before its time: a client that gives up
// sooner gets nothing.
TEST_F(FakeTarvenixTest, DelayedReplyComesLate) {
  // The reply waits 1500 ms and the client gives up after 200 ms, a limit that also covers the
  // tunnel and the TLS handshake. The wide gap keeps the outcome the same on a slow machine.
  fake_->Api().Script("GET", "/healthCheck", 1, Reply::Ok(json::array()).After(std::chrono::milliseconds(1500)));
  auto impatient = fetch({.url = "https://api.tarvenix.io/healthCheck",
                          .proxy = fake_->ProxyUrl(),
                          .caFile = fake_->CaFile(),
                          .timeoutMs = 200});
  EXPECT_EQ(impatient.code, CURLE_OPERATION_TIMEDOUT) << curl_easy_strerror(impatient.code);
}

// Routes, raw replies and the fallbacks, on a plain-HTTP fake reached directly.
TEST(FakeApiRoutes, AnswerThroughTheMatchingRoute) {
  auto started = FakeApi::StartPlain();
  ASSERT_TRUE(started) << started.error().message();
  auto& api = **started;
  CollectionStore store(api);
  store.Mount("/healthCheck", "healthCheck", "hc-");
  api.Route("GET", "/aws/ec2/group/{groupId}/status", [](Call const& call) {
    // Query returns an optional that is dereferenced unchecked, so a request to this route must
    // carry accountId, as the case below does. The nested braces build an array holding one
    // object.
    return Reply::Ok(json::array({{{"groupId", call.Param("groupId")}, {"accountId", *call.request.Query("accountId")}}}));
  });
  api.Route("GET", "/html", [](Call const&) { return Reply::Raw(400, "<html>bad</html>"); });
  // The return type is spelled out because a lambda that only throws would be deduced as void and
  // would not fit Handler.
  api.Route("GET", "/throws", [](Call const&) -> Reply { throw std::runtime_error("boom"); });
  api.Route("GET", "/shadowed", [](Call const&) { return Reply::Ok(json::array({1})); });
  // Wins over the GET route above because it was added later; that the other one names the method
  // exactly gives it no priority.
  api.Route("*", "/shadowed", [](Call const&) { return Reply::Ok(json::array({2})); });
  // A 404 made by a handler with an empty error list, to be told apart from the fallback, which
  // carries ROUTE_NOT_FOUND.
  api.Route("GET", "/empty404", [](Call const&) { return Reply::ApiErrors(404, {}); });

  struct Case {
    std::string name;
    std::string target;
    long wantStatus;
    std::string wantBody;  // exact body when not an envelope
    std::optional<json> wantItems;
    std::string wantErrorCode;
  };
  // "/healthCheck/" splits into three parts with an empty last one. The collection's own path has
  // two, and an item's capture refuses an empty part, so no route is left and the fallback
  // answers.
  std::vector<Case> cases = {
      {"Captures", "/aws/ec2/group/sig-1/status?accountId=act-1", 200, "",
       json::parse(R"([{"groupId":"sig-1","accountId":"act-1"}])"), ""},
      {"RawBody", "/html", 400, "<html>bad</html>", std::nullopt, ""},
      {"HandlerThrows", "/throws", 500, "", std::nullopt, "FAKE_API_HANDLER_FAILED"},
      {"NewestRouteWins", "/shadowed", 200, "", json::array({2}), ""},
      {"NoRoute", "/nothing/here", 404, "", std::nullopt, "ROUTE_NOT_FOUND"},
      {"EmptyIdMatchesNoItemRoute", "/healthCheck/", 404, "", std::nullopt, "ROUTE_NOT_FOUND"},
      {"StatusWithoutErrors", "/empty404", 404, "", std::nullopt, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = fetch({.url = fmt::format("http://127.0.0.1:{}{}", api.Port(), c.target), .proxy = ""});
    ASSERT_EQ(answer.code, CURLE_OK) << curl_easy_strerror(answer.code);
    EXPECT_EQ(answer.status, c.wantStatus);
    if (!c.wantBody.empty()) {
      EXPECT_EQ(answer.body, c.wantBody);
      // A raw reply is no envelope, so the JSON checks below would fail on it.
      continue;
    }
    auto envelope = answer.Json();
    ASSERT_FALSE(envelope.is_discarded()) << answer.body;
    EXPECT_EQ(envelope["response"]["status"]["code"], c.wantStatus);
    EXPECT_EQ(envelope["response"]["status"]["message"], std::string(StatusText(c.wantStatus)));
    if (c.wantItems) {
      EXPECT_EQ(envelope["response"]["items"], *c.wantItems);
    }
    // Errors must be an array for a failure status even when it holds nothing, as for "/empty404".
    if (c.wantStatus != 200) {
      EXPECT_TRUE(envelope["response"]["errors"].is_array()) << answer.body;
    }
    EXPECT_EQ(firstErrorCode(envelope), c.wantErrorCode);
  }
}

}  // namespace
}  // namespace tarvenix::fake_api
