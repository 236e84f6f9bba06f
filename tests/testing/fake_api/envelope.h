// What a fake route answers, and the service's answer envelope around it:
//
//   {"request":{"id":...,"method":...,"timestamp":...,"url":...},
//    "response":{"status":{"code":200,"message":"OK"},"kind":...,"items":[...],"count":N}}
//
// and, for failures, "errors":[{"code":...,"message":...,"field":...}] in place
// of the items, with the failure's status in "status".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvenix::fake_api {

// One entry of the envelope's "errors" list. An empty field is left out.
struct ApiError {
  std::string code;
  std::string message;
  std::string field;
};

struct Reply {
  int status = 200;
  // When set, written as "items" (a non-array value becomes a one-item list)
  // with its "count".
  std::optional<nlohmann::json> items;
  std::vector<ApiError> errors;
  // The envelope's "kind"; left out when empty.
  std::string kind;
  // When set, sent as the whole body instead of an envelope.
  std::optional<std::string> rawBody;
  std::string contentType = "application/json";
  // How long the fake waits before it answers (a slow service).
  std::chrono::milliseconds delay{0};
  // Drops the connection instead of answering: the client gets no byte of an
  // answer. The request is still recorded.
  bool dropConnection = false;

  // Status 200 with the given items (a JSON array, or one object). With no
  // items the envelope carries neither "items" nor "count", as the service's
  // answers to deletes do.
  static Reply Ok(std::optional<nlohmann::json> items = std::nullopt, std::string kind = {});
  // A failure envelope with the given status and error list (which may be
  // empty: the service then says only the status).
  static Reply ApiErrors(int status, std::vector<ApiError> errors);
  // Any status and body, sent as is (an HTML error page, an empty 204, ...).
  static Reply Raw(int status, std::string body, std::string contentType = "text/html");
  // The connection is dropped without an answer.
  static Reply Drop();
  // This reply, sent after a pause of `pause`.
  Reply After(std::chrono::milliseconds pause) const;
};

// What the envelope's "request" member says about the call it answers.
struct RequestInfo {
  std::string id;
  std::string method;
  std::string url;  // path and query as sent
};

// The body that answers a call with this reply: the raw body when set, else
// the envelope as compact JSON.
std::string RenderReply(Reply const& reply, RequestInfo const& request);

// The standard reason phrase of an HTTP status ("Not Found"); empty for a
// status without one.
std::string_view StatusText(int status);

}  // namespace tarvenix::fake_api
