/*
 * These tests drive a Client through Do with a scripted transport in place of the network. A
 * Harness joins that transport, the credentials, the fixed headers and an optional logger in one
 * Config. A test queues an answer, calls Do, then reads back what the transport recorded, what
 * came back to the caller, or both. Two further collectors watch side effects: CapturedLog keeps
 * the formatted log lines and a WriteJournal counts requests that can change something. The last
 * test calls EncodeBody directly, without a client.
 */
#include "apiclient/client/client.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/record.h"
#include "common/writes.h"
#include "tests/apiclient/client/fake_transport.h"

namespace tarvenix::apiclient::client {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace sample {
// clang-format off
#define TARVENIX_CLIENT_TEST_THING_FIELDS(FIELD)                                  \
  FIELD(std::optional<std::string>, ID,      "id,omitempty",      SetId)          \
  FIELD(std::optional<std::string>, Name,    "name,omitempty",    SetName)        \
  FIELD(std::optional<std::string>, Token,   "token,omitempty",   SetToken)       \
  FIELD(std::optional<int64_t>,     Port,    "port,omitempty",    SetPort)
// These rows have no setter column, unlike those of Thing. Thing is itself a record, so encoding a
// Body also covers a nested record.
#define TARVENIX_CLIENT_TEST_BODY_FIELDS(FIELD)                                   \
  FIELD(std::optional<sample::Thing>, Thing, "thing,omitempty")                   \
  FIELD(std::optional<bool>,          Force, "force,omitempty")
// clang-format on
struct Thing : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Thing, "sample.Thing", TARVENIX_CLIENT_TEST_THING_FIELDS)
};
// Tests fill Body with designated initializers, so it has to stay an aggregate.
struct Body {
  TARVENIX_PLAIN_RECORD(Body, TARVENIX_CLIENT_TEST_BODY_FIELDS)
};
}  // namespace sample

// Collects what the client writes to its logger, formatted as the provider's
// logger would.
struct CapturedLog {
  std::vector<std::string> lines;
  // The returned logger holds a plain pointer to this object, so a CapturedLog must outlive it and
  // must not be moved. The tests declare it before the Harness, which is therefore destroyed
  // first.
  std::shared_ptr<log::Logger const> Logger() {
    return std::make_shared<log::LoggerFunc>([this](std::string_view format, fmt::format_args args) {
      // Formatting happens inside the call because format_args only refers to the caller's
      // arguments; keeping it for later would leave dangling references.
      lines.push_back(fmt::vformat("[DEBUG] [tarvenix-sdk] " + std::string(format), args));
    });
  }
};

// Both members are shared pointers, so a test can still queue answers or change the configuration
// after the constructor has wired them together.
struct Harness {
  std::shared_ptr<testing::FakeTransport> transport = std::make_shared<testing::FakeTransport>();
  std::shared_ptr<Config> config = std::make_shared<Config>();

  explicit Harness(credentials::Value creds, std::shared_ptr<log::Logger const> logger = nullptr) {
    config->WithBaseURL("https://api.tarvenix.io/ignored/path")
        .WithHTTPClient(std::make_shared<HTTPClient>(transport))
        .WithCredentials(credentials::NewCredentials(std::make_shared<credentials::StaticProvider>(creds)))
        .WithUserAgent("tarvenix-sdk/1.68.0")
        .WithContentType("application/json")
        .WithLogger(std::move(logger));
  }
  // Builds a new Client from the configuration as it stands at the call, so changes to config have
  // to be made first.
  Client client() const { return New(config); }
};

TEST(ClientDo, BuildsTheAuthenticatedRequest) {
  struct Case {
    std::string name;
    // The first string ends up in the Authorization header and the second in the accountId query
    // parameter; an empty second string adds no parameter.
    credentials::Value creds;
    Params params;
    std::string wantAuthorization;  // "" means no header
    std::string wantQuery;
  };
  // Keys come out sorted while the values of one key keep their order: "a&b" precedes "accountId"
  // because '&' is below 'c', and its values stay 1, 2. In the last case both "other" and "more"
  // give way to the single account from the credentials.
  std::vector<Case> const cases = {
      {"TokenAndAccount", {"tok-1", "act-1", ""}, {}, "Bearer tok-1", "accountId=act-1"},
      {"TokenOnly", {"tok-1", "", ""}, {}, "Bearer tok-1", ""},
      {"QuerySortedWithAccount", {"tok-1", "act-1", ""}, {{"zone", {"b c"}}, {"a&b", {"1", "2"}}},
       "Bearer tok-1", "a%26b=1&a%26b=2&accountId=act-1&zone=b+c"},
      {"AccountReplacesAGivenValue", {"tok-1", "act-1", ""}, {{"accountId", {"other", "more"}}}, "Bearer tok-1",
       "accountId=act-1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Harness s(c.creds);
    // The answer must be queued before Do, or the fake transport replies with its "no answer
    // scripted" error.
    s.transport->Queue(testing::FakeTransport::Reply(200, "{}"));
    auto req = NewRequest(kMethodGet, "/healthCheck/hc-1");
    req.Params = c.params;
    req.header().Set("X-Extra", "1");
    auto resp = s.client().Do(Context{}, req);
    ASSERT_TRUE(resp) << resp.error().message();

    // Requests() returns a temporary vector, so the element is copied; a reference to it would
    // dangle after this statement. at() throws if nothing was sent instead of reading past the
    // end.
    auto const sent = s.transport->Requests().at(0);
    EXPECT_EQ(sent.Method, "GET");
    EXPECT_EQ(sent.URL.String(),
              "https://api.tarvenix.io/healthCheck/hc-1" + (c.wantQuery.empty() ? "" : "?" + c.wantQuery));
    EXPECT_EQ(sent.Header.Has("Authorization"), !c.wantAuthorization.empty());
    EXPECT_EQ(sent.Header.Get("Authorization"), c.wantAuthorization);
    EXPECT_EQ(sent.Header.Get("Content-Type"), "application/json");
    EXPECT_EQ(sent.Header.Get("Accept"), "application/json");
    EXPECT_EQ(sent.Header.Get("User-Agent"), "tarvenix-sdk/1.68.0");
    EXPECT_EQ(sent.Header.Get("X-Extra"), "1");
    // A request made without an object has no body at all, which differs from an empty one.
    EXPECT_FALSE(sent.Body.has_value());
  }
}

TEST(ClientDo, EncodesTheBodyObject) {
  Harness s({"tok", "act", ""});
  s.transport->Queue(testing::FakeTransport::Reply(200, "{}"));
  // Covers three states of an omitempty field: ID is explicitly set to nullopt and is sent as
  // null, Port is set to zero and is still sent, and Token is left unset and is missing from the
  // output.
  sample::Body body{.Thing = sample::Thing{}.SetName("<a & b>").SetPort(0).SetId(std::nullopt), .Force = true};
  auto resp = s.client().Do(Context{}, NewRequest(kMethodPost, "/thing", body));
  ASSERT_TRUE(resp) << resp.error().message();
  auto const sent = s.transport->Requests().at(0);
  ASSERT_TRUE(sent.Body);
  EXPECT_EQ(*sent.Body, "{\"thing\":{\"id\":null,\"name\":\"\\u003ca \\u0026 b\\u003e\",\"port\":0},\"force\":true}\n");
}

// No answer is queued here: each case must fail before the transport is reached, and a request
// that did get through would show up in Requests().
TEST(ClientDo, NothingIsSentWhenTheRequestCannotBeBuilt) {
  struct Case {
    std::string name;
    // Runs on the finished Harness but before client(), so the client is built from the altered
    // configuration.
    std::function<void(Harness&)> spoil;
    Request request;
    std::string wantError;
    ErrorKind wantKind;
  };
  auto failing = NewRequest(kMethodPost, "/thing");
  // Replaces the body encoder with one that fails; its message has to reach the caller, with the
  // generic kind.
  failing.Obj = [] { return Result<std::string>(Error("field \"Name\" in `nullFields` has non-empty value")); };
  std::vector<Case> const cases = {
      {"NoToken", [](Harness& s) {
         s.config->WithCredentials(credentials::NewCredentials(
             std::make_shared<credentials::StaticProvider>(credentials::Value{.Account = "act"})));
       },
       NewRequest(kMethodGet, "/x"), "tarvenix: no valid token found", ErrorKind::kCredentials},
      {"BodyEncoderFails", [](Harness&) {}, failing, "field \"Name\" in `nullFields` has non-empty value",
       ErrorKind::kGeneric},
      {"BaseURLDoesNotParse", [](Harness& s) { s.config->WithBaseURL("::not a url"); }, NewRequest(kMethodGet, "/x"),
       "invalid base URL: ", ErrorKind::kValidation},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Harness s({"tok", "act", ""});
    c.spoil(s);
    auto resp = s.client().Do(Context{}, c.request);
    ASSERT_FALSE(resp);
    // Only the start is compared because the base URL case lists just the fixed prefix, not the
    // parser's own text after it.
    EXPECT_THAT(resp.error().message(), StartsWith(c.wantError));
    EXPECT_EQ(resp.error().kind(), c.wantKind);
    EXPECT_TRUE(s.transport->Requests().empty());
  }
}

TEST(ClientDo, CancelledContextSendsNothing) {
  Harness s({"tok", "act", ""});
  auto [ctx, cancel] = Context::WithCancel(Context::Background());
  cancel();
  auto resp = s.client().Do(ctx, NewRequest(kMethodPost, "/thing"));
  ASSERT_FALSE(resp);
  // The method is written "Post" in errors, though "POST" is what goes on the wire. The accountId
  // in the URL shows that the request was fully built before the cancellation was reported.
  EXPECT_EQ(resp.error().message(), "Post \"https://api.tarvenix.io/thing?accountId=act\": context canceled");
  EXPECT_EQ(resp.error().kind(), ErrorKind::kTransport);
  EXPECT_TRUE(s.transport->Requests().empty());

  // A deadline one second in the past has expired already, so the test needs no waiting.
  auto expired = Context::WithDeadline(Context{}, Context::Clock::now() - std::chrono::seconds(1));
  auto late = s.client().Do(expired, NewRequest(kMethodGet, "/thing"));
  ASSERT_FALSE(late);
  EXPECT_THAT(late.error().message(), HasSubstr("context deadline exceeded"));
}

TEST(ClientDo, DumpsRequestAndResponseWithSecretsMasked) {
  CapturedLog captured;
  Harness s({"tok-SECRET", "act-1", ""}, captured.Logger());
  client::Header answerHeader;
  answerHeader.Set("Content-Type", "application/json");
  s.transport->Queue(testing::FakeTransport::Reply(
      200, R"({"response":{"items":[{"id":"t-1","token":"ans-SECRET"}]}})", answerHeader));
  sample::Body body{.Thing = sample::Thing{}.SetName("n").SetToken("body-SECRET")};
  auto resp = s.client().Do(Context{}, NewRequest(kMethodPost, "/thing", body));
  ASSERT_TRUE(resp) << resp.error().message();

  // One line for the request and one for the response, in that order; the index checks below rely
  // on it.
  ASSERT_EQ(captured.lines.size(), 2u);
  for (auto const& line : captured.lines) {
    EXPECT_THAT(line, StartsWith("[DEBUG] [tarvenix-sdk] TARVENIX: "));
    // The token, the request body and the response body each carry a value containing "SECRET", so
    // this one check covers all three places.
    EXPECT_THAT(line, Not(HasSubstr("SECRET")));
  }
  // Content-Length describes the body really sent, not the masked text: with "body-SECRET" and the
  // final line feed it is 45 bytes, while the masked body shown here has only 42.
  EXPECT_EQ(captured.lines[0],
            "[DEBUG] [tarvenix-sdk] TARVENIX: Request \"POST https://api.tarvenix.io/thing?accountId=act-1\" "
            "details:\n"
            "---[ REQUEST ]---------------------------------------\n"
            "POST /thing?accountId=act-1 HTTP/1.1\r\n"
            "Host: api.tarvenix.io\r\n"
            "User-Agent: tarvenix-sdk/1.68.0\r\n"
            "Content-Length: 45\r\n"
            "Accept: application/json\r\n"
            "Authorization: Bearer ********\r\n"
            "Content-Type: application/json\r\n"
            "Accept-Encoding: gzip\r\n"
            "\r\n"
            "{\"thing\":{\"name\":\"n\",\"token\":\"********\"}}\n\n"
            "-----------------------------------------------------");
  EXPECT_THAT(captured.lines[1],
              StartsWith("[DEBUG] [tarvenix-sdk] TARVENIX: Response \"POST "
                         "https://api.tarvenix.io/thing?accountId=act-1\" details:\n"
                         "---[ RESPONSE ]----------------------------------------\n"
                         "HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(captured.lines[1], HasSubstr("\"token\":\"********\""));
  EXPECT_THAT(captured.lines[1], HasSubstr("\n-------------------------------------------------------"));

  // The real values went on the wire and came back to the caller unmasked.
  auto const sent = s.transport->Requests().at(0);
  EXPECT_EQ(sent.Header.Get("Authorization"), "Bearer tok-SECRET");
  EXPECT_THAT(*sent.Body, HasSubstr("body-SECRET"));
  EXPECT_THAT(resp->Body, HasSubstr("ans-SECRET"));
}

TEST(ClientDo, TransportFailureWritesNoResponseDump) {
  CapturedLog captured;
  Harness s({"tok", "", ""}, captured.Logger());
  // Queues an error in place of a response, as if no connection could be made.
  s.transport->Queue(Error("Failed to connect to api.tarvenix.io port 443", ErrorKind::kTransport));
  auto resp = s.client().Do(Context{}, NewRequest(kMethodDelete, "/thing/1"));
  ASSERT_FALSE(resp);
  EXPECT_EQ(resp.error().message(),
            "Delete \"https://api.tarvenix.io/thing/1\": Failed to connect to api.tarvenix.io port 443");
  EXPECT_EQ(resp.error().kind(), ErrorKind::kTransport);
  // The request is dumped before it is sent, so its line exists even though the exchange failed; a
  // second line would mean a dump of a response that never came.
  ASSERT_EQ(captured.lines.size(), 1u);
  EXPECT_THAT(captured.lines[0], HasSubstr("Request \"DELETE https://api.tarvenix.io/thing/1\""));
}

// Every request that can change something is noted with whether the
// service accepted it; reads are not.
TEST(ClientDo, NotesEveryWriteAndWhetherTheServiceAcceptedIt) {
  struct Case {
    std::string name;
    std::string_view method;
    // Holds either a response or a transport error, so both outcomes fit in one table.
    Result<HTTPResponse> answer;
    int wantWrites;
    bool wantAccepted;
  };
  // A write counts once it is attempted: the 400 and the broken connection both give one write,
  // not accepted. The GET leaves the journal untouched, so LastAccepted() stays false despite the
  // 200.
  std::vector<Case> const cases = {
      {"ReadAnswered", kMethodGet, testing::FakeTransport::Reply(200, "{}"), 0, false},
      {"WriteAccepted", kMethodPut, testing::FakeTransport::Reply(200, "{}"), 1, true},
      {"CreateAccepted", kMethodPost, testing::FakeTransport::Reply(201, "{}"), 1, true},
      {"WriteRefused", kMethodPut, testing::FakeTransport::Reply(400, "{}"), 1, false},
      {"DeleteWithoutAnswer", kMethodDelete, Error("connection reset", ErrorKind::kTransport), 1, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Harness s({"tok", "", ""});
    s.transport->Queue(c.answer);
    // A fresh journal for each case keeps counts from adding up across the loop.
    WriteJournal journal;
    {
      // The request has to run while this scope is alive to be noted in the journal. The result of
      // Do is dropped because only the journal is checked.
      WriteScope scope(journal);
      (void)s.client().Do(Context{}, NewRequest(c.method, "/thing/1"));
    }
    EXPECT_EQ(journal.Writes(), c.wantWrites);
    EXPECT_EQ(journal.LastAccepted(), c.wantAccepted);
  }
}

TEST(EncodeBody, EscapesAndEndsWithALineFeed) {
  struct Case {
    std::string name;
    nlohmann::json value;
    std::string want;
  };
  // Object keys come out in sorted order, so b, a is encoded as a, b. The bytes E2 80 A8 and E2 80
  // A9 are U+2028 and U+2029, which are escaped along with <, > and &.
  std::vector<Case> const cases = {
      {"HtmlCharacters", {{"a", "<b>&"}}, "{\"a\":\"\\u003cb\\u003e\\u0026\"}\n"},
      {"LineSeparators", {{"a", "x\xE2\x80\xA8y\xE2\x80\xA9"}}, "{\"a\":\"x\\u2028y\\u2029\"}\n"},
      {"Plain", {{"b", 1}, {"a", true}}, "{\"a\":true,\"b\":1}\n"},
      {"Null", nullptr, "null\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = EncodeBody(c.value);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
  // An encoder's error is handed back with its message unchanged.
  auto failed = EncodeBody(BodyEncoder([] { return Result<std::string>(Error("malformed json tag: x")); }));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "malformed json tag: x");
}

}  // namespace
}  // namespace tarvenix::apiclient::client
