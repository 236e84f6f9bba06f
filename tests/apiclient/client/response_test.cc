/*
 * Checks how a raw HTTP answer becomes either an error or a list of typed items. Answers are built
 * in memory by one helper, pass through RequireOK, which sorts them by status, or go straight to
 * DecodeItems, which reads the items of the JSON envelope. The tables compare whole error texts,
 * so a change of wording or of a column count shows up here. Both paths must name the call and its
 * status when the body is no envelope.
 */
#include "apiclient/client/response.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::client {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fills in the method and URL as well as the answer, because the error texts are built from them.
// A status that StatusText has no words for leaves the reason empty, as the 599 cases expect.
HTTPResponse answer(int status, std::string body) {
  HTTPResponse r;
  r.StatusCode = status;
  r.Status = std::to_string(status) + " " + std::string(StatusText(status));
  r.Body = std::move(body);
  r.RequestMethod = "POST";
  r.RequestURL = URL{"https", "api.tarvenix.io", "/aws/ec2/group", "accountId=act-1"};
  return r;
}

// Must match the method and URL that answer sets, so change the two together.
constexpr char kPrefix[] = "POST https://api.tarvenix.io/aws/ec2/group?accountId=act-1: ";

TEST(RequireOK, FailedAnswersBecomeErrors) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    ErrorKind wantKind;
    std::string wantMessage;
    std::vector<std::string> wantCodes;
  };
  // An envelope without errors still yields one detail, made from the status: 404 gives the code
  // "404" and the message "Not Found". Columns count from 1 and an early end is placed one past
  // the last character: the 20 characters of TruncatedEnvelope give column 21. TooDeep fails at
  // the 1001st bracket, hence column 1001.
  std::vector<Case> const cases = {
      {"EnvelopeWithTwoErrors", 400,
       R"({"request":{"id":"req-1"},"response":{"errors":[)"
       R"({"code":"GROUP_DOESNT_EXIST","message":"Group not found"},)"
       R"({"code":"ValidationError","message":"bad","field":"group.capacity"}]}})",
       ErrorKind::kApi,
       std::string(kPrefix) + "400 (request: \"req-1\") GROUP_DOESNT_EXIST: Group not found\n" + kPrefix +
           "400 (request: \"req-1\") ValidationError: bad (field: group.capacity)\n",
       {"GROUP_DOESNT_EXIST", "ValidationError"}},
      {"EnvelopeWithoutErrors", 404, R"({"request":{"id":"req-2"},"response":{"errors":[]}})", ErrorKind::kApi,
       std::string(kPrefix) + "404 (request: \"req-2\") 404: Not Found\n", {"404"}},
      {"CreatedIsAFailure", 201, R"({"request":{"id":"req-3"},"response":{"items":[{}]}})", ErrorKind::kApi,
       std::string(kPrefix) + "201 (request: \"req-3\") 201: Created\n", {"201"}},
      {"StatusWithoutReason", 599, R"({})", ErrorKind::kApi, std::string(kPrefix) + "599 (request: \"\") 599: \n",
       {"599"}},
      // Answers that are no envelope name the call and its status before the
      // reader's words, and never carry the body.
      {"HtmlPage", 502, "<html><body>Bad Gateway</body></html>", ErrorKind::kDecode,
       std::string(kPrefix) +
           "502 Bad Gateway (the answer is not the service's JSON: invalid character '<' looking for beginning of "
           "value at line 1, column 1)",
       {}},
      {"PlainText", 500, "upstream connect error", ErrorKind::kDecode,
       std::string(kPrefix) +
           "500 Internal Server Error (the answer is not the service's JSON: invalid character 'u' looking for "
           "beginning of value at line 1, column 1)",
       {}},
      {"EmptyBody", 204, "", ErrorKind::kDecode,
       std::string(kPrefix) + "204 No Content (the answer is not the service's JSON: EOF)", {}},
      {"TruncatedEnvelope", 500, R"({"request":{"id":"x")", ErrorKind::kDecode,
       std::string(kPrefix) + "500 Internal Server Error (the answer is not the service's JSON: unexpected EOF at line 1, "
                              "column 21)",
       {}},
      {"WrongTypeInEnvelope", 400, R"({"request":{"id":5}})", ErrorKind::kDecode,
       std::string(kPrefix) +
           "400 Bad Request (the answer is not the service's JSON: json: cannot unmarshal number into field "
           "Response.request.id of type string)",
       {}},
      {"NoEnvelopeAndNoReason", 599, "<html>", ErrorKind::kDecode,
       std::string(kPrefix) + "599 (the answer is not the service's JSON: invalid character '<' looking for "
                              "beginning of value at line 1, column 1)",
       {}},
      // Not one character of a secret in a body reaches the text.
      {"SecretInACutOffBody", 500, "{\"aclToken\": \"s3cr3t-acl", ErrorKind::kDecode,
       std::string(kPrefix) + "500 Internal Server Error (the answer is not the service's JSON: unexpected EOF at "
                              "line 1, column 25)",
       {}},
      {"SecretBeforeAnInvalidByte", 400, "{\"aclToken\": \"s3cr3t-acl\" \x01}", ErrorKind::kDecode,
       std::string(kPrefix) + "400 Bad Request (the answer is not the service's JSON: syntax error while parsing "
                              "object - invalid literal at line 1, column 27)",
       {}},
      {"TooDeep", 400, std::string(200'000, '[') + std::string(200'000, ']'), ErrorKind::kDecode,
       std::string(kPrefix) + "400 Bad Request (the answer is not the service's JSON: JSON nested deeper than 1000 "
                              "levels at line 1, column 1001)",
       {}},
      {"TooLarge", 502, std::string(kMaxAnswerBodyBytes + 1, ' '), ErrorKind::kDecode,
       std::string(kPrefix) + "502 Bad Gateway (the answer is larger than 64 MiB)", {}},
      // The code survives a message that is not UTF-8 (Latin-1 here).
      {"Latin1Message", 400,
       "{\"response\":{\"errors\":[{\"code\":\"HEALTH_CHECK_DOESNT_EXIST\",\"message\":\"caf\xE9 is gone\"}]}}",
       ErrorKind::kApi,
       std::string(kPrefix) + "400 (request: \"\") HEALTH_CHECK_DOESNT_EXIST: caf\uFFFD is gone\n",
       {"HEALTH_CHECK_DOESNT_EXIST"}},
      {"TextAfterTheEnvelopeIsNotRead", 409,
       R"({"request":{"id":"req-4"},"response":{"errors":[{"code":"CONFLICT","message":"busy"}]}})"
       "\n<!-- proxy -->",
       ErrorKind::kApi, std::string(kPrefix) + "409 (request: \"req-4\") CONFLICT: busy\n", {"CONFLICT"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = RequireOK(answer(c.status, c.body));
    // Even 201 and 204 must fail here. The check also has to come before error() is read.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind(), c.wantKind);
    EXPECT_EQ(got.error().message(), c.wantMessage);
    std::vector<std::string> codes;
    // An answer that is no envelope has no details, so codes stays empty and wantCodes is {} for
    // those cases.
    for (auto const& d : got.error().details()) {
      codes.push_back(d.code);
      EXPECT_EQ(d.httpStatus, c.status);
    }
    EXPECT_EQ(codes, c.wantCodes);
    // Runs for every case, though just two of the bodies hold this text.
    EXPECT_THAT(got.error().message(), Not(HasSubstr("s3cr3t")));
  }
}

TEST(RequireOK, PassesSuccessAndTransportErrorsThrough) {
  // With status 200 the body is passed on unparsed, so bad JSON comes to light only when
  // DecodeItems reads it.
  auto ok = RequireOK(answer(200, "not even json"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Body, "not even json");

  // RequireOK takes a result and not just a response, so a call can be nested in it directly. An
  // error that is already there keeps its kind and text.
  auto transport = RequireOK(Error("Get \"https://x\": timeout", ErrorKind::kTransport));
  ASSERT_FALSE(transport);
  EXPECT_EQ(transport.error().kind(), ErrorKind::kTransport);
  EXPECT_EQ(transport.error().message(), "Get \"https://x\": timeout");
}

TEST(RequireOK, DetailsCarryEverythingHandlersTest) {
  auto got = RequireOK(answer(
      400, R"({"request":{"id":"r-9"},"response":{"errors":[{"code":"C","message":"m","field":"f"}]}})"));
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().HasCode("C"));
  EXPECT_FALSE(got.error().HasCode("GROUP_DOESNT_EXIST"));
  // at() throws if there are no details, where operator[] would be undefined behaviour.
  auto const& d = got.error().details().at(0);
  EXPECT_EQ(d.message, "m");
  EXPECT_EQ(d.field, "f");
  EXPECT_EQ(d.requestId, "r-9");
  // The braces mark where the inner text goes. The codes must outlive the wrapping, so that a
  // caller can add context and still branch on HasCode.
  auto wrapped = got.error().Wrap("failed to read group: {}");
  EXPECT_TRUE(wrapped.HasCode("C"));
}

TEST(ApiErrorText, QuotesTheRequestId) {
  ApiError e{.Method = "GET", .URL = "https://h/p", .StatusCode = 400, .Code = "C", .Message = "m",
             .RequestID = "a\"b"};
  // The quote inside the id is escaped, so a"b is printed as "a\"b". A single error ends without a
  // newline; the texts expected from RequireOK have one after each error.
  EXPECT_EQ(e.String(), R"(GET https://h/p: 400 (request: "a\"b") C: m)");
  EXPECT_EQ(String(ApiErrors{}), "");
}

namespace sample {
// clang-format off
#define TARVENIX_RESPONSE_TEST_ITEM_FIELDS(FIELD)                         \
  FIELD(std::optional<std::string>, ID,   "id,omitempty",   SetId)        \
  FIELD(std::optional<int64_t>,     Size, "size,omitempty", SetSize)
// clang-format on
struct Item : jsonutil::ModelRecord {
  // The quoted name in each row of the field list is the JSON key that fills the member, so "id"
  // is read into ID.
  TARVENIX_MODEL_RECORD(Item, "sample.Item", TARVENIX_RESPONSE_TEST_ITEM_FIELDS)
};
}  // namespace sample

TEST(DecodeItems, ReadsEachItemInOrder) {
  auto items = DecodeItems<sample::Item>(
      answer(200, R"({"request":{"id":"r"},"response":{"items":[{"id":"a","size":1},{"id":"b"}],"count":2}})"));
  ASSERT_TRUE(items) << items.error().message();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].ID, "a");
  EXPECT_EQ((*items)[0].Size, 1);
  EXPECT_EQ((*items)[1].ID, "b");
  // A key left out of the JSON leaves the optional unset instead of turning it into 0.
  EXPECT_FALSE((*items)[1].Size.has_value());

  // An envelope without "items" is a success with an empty list, so callers must check for empty
  // before they use front().
  auto none = DecodeItems<sample::Item>(answer(200, R"({"response":{}})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // One value of the wrong type fails the whole list; the bad item is not skipped.
  auto bad = DecodeItems<sample::Item>(answer(200, R"({"response":{"items":[{"size":"big"}]}})"));
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().message(), HasSubstr("cannot unmarshal string"));

  // The byte E9 followed by a quote is not valid UTF-8. It is replaced by U+FFFD and the item is
  // still read.
  auto latin1 = DecodeItems<sample::Item>(answer(200, "{\"response\":{\"items\":[{\"id\":\"caf\xE9\"}]}}"));
  ASSERT_TRUE(latin1) << latin1.error().message();
  ASSERT_EQ(latin1->size(), 1u);
  EXPECT_EQ(latin1->front().ID, "caf\uFFFD");
}

// A 200 answer that is no envelope names the call and its status, as a
// failed one does, whichever way its items are read.
TEST(DecodeItems, AnAnswerThatIsNoEnvelopeNamesTheCall) {
  struct Case {
    std::string name;
    std::string body;
    std::string want;
  };
  std::string const prefix = std::string(kPrefix) + "200 OK (";
  // Three levels are already open after the 22 characters before the brackets in TooDeep. The
  // 998th bracket opens level 1001, which is column 22 + 998 = 1020. TooLarge starts with a valid
  // envelope and is refused all the same, since trailing blanks count towards the size.
  std::vector<Case> const cases = {
      {"CutOff", R"({"response":{"items":[{"id":"a)",
       prefix + "the answer is not the service's JSON: unexpected EOF at line 1, column 31)"},
      {"TooDeep", R"({"response":{"items":[)" + std::string(200'000, '[') + std::string(200'000, ']') + "]}}",
       prefix + "the answer is not the service's JSON: JSON nested deeper than 1000 levels at line 1, column 1020)"},
      {"TooLarge", R"({"response":{"items":[]}})" + std::string(kMaxAnswerBodyBytes, ' '),
       prefix + "the answer is larger than 64 MiB)"},
  };
  // The plus sign turns the lambda into a plain function pointer. It accepts every item, so a
  // failure of the checked overload must come from reading the envelope.
  auto const checked = +[](sample::Item const&) { return OkStatus(); };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // One const response serves both overloads, so the first read cannot change what the second
    // one sees.
    auto const response = answer(200, c.body);
    auto items = DecodeItems<sample::Item>(response);
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error().kind(), ErrorKind::kDecode);
    EXPECT_EQ(items.error().message(), c.want);
    auto withCheck = DecodeItems<sample::Item>(response, checked);
    ASSERT_FALSE(withCheck);
    EXPECT_EQ(withCheck.error().message(), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::client
