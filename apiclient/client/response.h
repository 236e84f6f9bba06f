// The service's answer envelope and its API errors.
//
//   {"request": {"id": "..."},
//    "response": {"errors": [{"code": "...", "message": "...", "field": "..."}],
//                 "items": [...]}}
//
// Every answer whose status is not 200 becomes an error value: an API error
// list (kind kApi, one ApiErrorDetail per entry, so callers test codes with
// err.HasCode("GROUP_DOESNT_EXIST")), or, when the answer carries no
// envelope, a reader's error (kind kDecode, no details) naming the call and
// its status.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/client/http.h"
#include "apiclient/util/jsonutil/types.h"
#include "apiclient/util/jsonutil/unmarshal.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

struct responseError {
  std::string Code;
  std::string Message;
  std::string Field;
};

struct Response {
  struct RequestPart {
    std::string ID;
  };
  struct ResponsePart {
    std::vector<responseError> Errors;
    // Kept undecoded; each family decodes them into its own records.
    std::vector<nlohmann::json> Items;
  };
  RequestPart Request;
  ResponsePart Response;
};

// One API error, with what its text needs of the answer that carried it.
// (Named ApiError rather than Error so that it does not hide tarvenix::Error
// inside this namespace.)
struct ApiError {
  // Of the HTTP response: the request's method and URL, and the status.
  std::string Method;
  std::string URL;
  int StatusCode = 0;

  std::string Code;
  std::string Message;
  std::string Field;
  std::string RequestID;

  // "<method> <url>: <status> (request: \"<id>\") <code>: <message>", then
  // " (field: <field>)" when Field is set.
  std::string String() const;
};

using ApiErrors = std::vector<ApiError>;

// Each error's text followed by a line feed; "" for an empty list.
std::string String(ApiErrors const& errors);

// The error value of an API error list: kind kApi, the list's text as message,
// one detail per entry.
tarvenix::Error ToError(ApiErrors const& errors);

// Reads the envelope from an answer body. A body that is not a JSON envelope
// gives a kDecode error with the JSON reader's words and where it stopped
// ("EOF" for an empty body, "unexpected EOF at line 1, column 20", "invalid
// character '<' looking for beginning of value at line 1, column 1", "JSON
// nested deeper than 1000 levels at line 1, column 1001", ...), never a part
// of the body. A body larger than kMaxAnswerBodyBytes is not read: "the
// answer is larger than 64 MiB". Bytes that are not UTF-8 read as U+FFFD
// (jsonutil/reader.h).
Result<Response> DecodeResponse(std::string_view body);
// The same for an answer, whose errors also name the call and its status:
//   GET https://api.tarvenix.io/healthCheck/hc-1?accountId=act-1: 200 OK (the
//   answer is not the service's JSON: unexpected EOF at line 1, column 57)
Result<Response> DecodeResponse(HTTPResponse const& response);

// The error value of a failed answer: the API errors of its envelope (or one
// error with the status code and its reason phrase when the envelope lists
// none), or, when the body is no envelope, a kDecode error without details
// that names the call, the status and the reader's words, never the body:
//   POST https://api.tarvenix.io/healthCheck?accountId=act-1: 502 Bad Gateway
//   (the answer is not the service's JSON: invalid character '<' looking for
//   beginning of value)
// Only the body's first JSON value is read, so text after the envelope does
// not hide it.
tarvenix::Error ExtractError(HTTPResponse const& response);

// Passes a transport error on unchanged, returns a 200 response and turns any
// other status into ExtractError's error.
Result<HTTPResponse> RequireOK(Result<HTTPResponse> response);

namespace internal {
// Appends each item of the envelope in `body` (of `answer` when it is given)
// to `list`, a std::vector of the described element type (response.cc).
Status DecodeItemsInto(std::string_view body, HTTPResponse const* answer, jsonutil::TypeOps const& listType,
                       void* list);
}  // namespace internal

// Decodes each item of a 200 answer's envelope, in order, into T; the first
// failure is returned.
namespace internal {
template <class T>
Result<std::vector<T>> DecodeItems(std::string_view body, HTTPResponse const* answer) {
  std::vector<T> out;
  if (auto st = DecodeItemsInto(body, answer, jsonutil::kTypeOps<std::vector<T>>, &out); !st) {
    return std::move(st).error();
  }
  return out;
}
}  // namespace internal

template <class T>
Result<std::vector<T>> DecodeItems(std::string_view body) {
  return internal::DecodeItems<T>(body, nullptr);
}

template <class T>
Result<std::vector<T>> DecodeItems(HTTPResponse const& response) {
  return internal::DecodeItems<T>(response.Body, &response);
}

// The same, with `check` run on each item as soon as it is read (such as the
// check of the times it holds, times.h), so that the first item that fails,
// either way, decides.
template <class T>
Result<std::vector<T>> DecodeItems(HTTPResponse const& response, Status (*check)(T const&)) {
  auto envelope = DecodeResponse(response);
  if (!envelope) return std::move(envelope).error();
  std::vector<T> out;
  out.reserve(envelope->Response.Items.size());
  for (auto const& j : envelope->Response.Items) {
    auto item = jsonutil::Unmarshal<T>(j);
    if (!item) return std::move(item).error();
    if (auto st = check(*item); !st) return std::move(st).error();
    out.push_back(std::move(*item));
  }
  return out;
}

// The first of the decoded items, or none: single-record operations answer
// without a record, and without an error, when the service sends no items.
template <class T>
std::optional<T> FirstOf(std::vector<T>&& items) {
  if (items.empty()) return std::nullopt;
  return std::move(items.front());
}

}  // namespace tarvenix::apiclient::client
