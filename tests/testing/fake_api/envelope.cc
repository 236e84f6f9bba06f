/*
 * Builds replies and renders them to body text. The factory functions each fill in a few fields
 * and leave the rest at their defaults; RenderReply later turns those fields, with the details of
 * the request, into the JSON envelope, unless a raw body replaces it.
 */
#include "tests/testing/fake_api/envelope.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

// UTC time with milliseconds: 1700000000042 ms after the epoch gives "2023-11-14T22:13:20.042Z".
// strftime has no fraction, so the milliseconds are taken from the same clock reading and
// appended, padded to three digits.
std::string timestampNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03d}Z", text, millis);
}

}  // namespace

Reply Reply::Ok(std::optional<nlohmann::json> items, std::string kind) {
  Reply reply;
  reply.items = std::move(items);
  reply.kind = std::move(kind);
  return reply;
}

Reply Reply::ApiErrors(int status, std::vector<ApiError> errors) {
  Reply reply;
  reply.status = status;
  reply.errors = std::move(errors);
  return reply;
}

Reply Reply::Raw(int status, std::string body, std::string contentType) {
  Reply reply;
  reply.status = status;
  reply.rawBody = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

Reply Reply::Drop() {
  Reply reply;
  reply.dropConnection = true;
  return reply;
}

// Works on a copy, so a shared reply can be given different pauses.
Reply Reply::After(std::chrono::milliseconds pause) const {
  Reply reply = *this;
  reply.delay = pause;
  return reply;
}

std::string RenderReply(Reply const& reply, RequestInfo const& request) {
  // Tests whether a raw body is set, not whether it has text: an empty one still yields an empty
  // body.
  if (reply.rawBody) return *reply.rawBody;
  nlohmann::json response = {
      {"status", {{"code", reply.status}, {"message", std::string(StatusText(reply.status))}}}};
  if (!reply.kind.empty()) response["kind"] = reply.kind;
  if (reply.items) {
    // An empty array stays as it is and gives a count of 0, unlike absent items, which leave out
    // both members.
    nlohmann::json items = reply.items->is_array() ? *reply.items : nlohmann::json::array({*reply.items});
    response["count"] = items.size();
    response["items"] = std::move(items);
  }
  // Any status other than 200 writes "errors", even as an empty list; errors under status 200 are
  // written too.
  if (!reply.errors.empty() || reply.status != 200) {
    nlohmann::json errors = nlohmann::json::array();
    for (auto const& e : reply.errors) {
      nlohmann::json entry = {{"code", e.code}, {"message", e.message}};
      if (!e.field.empty()) entry["field"] = e.field;
      errors.push_back(std::move(entry));
    }
    response["errors"] = std::move(errors);
  }
  nlohmann::json envelope = {
      {"request",
       {{"id", request.id}, {"method", request.method}, {"url", request.url}, {"timestamp", timestampNow()}}},
      {"response", std::move(response)}};
  return envelope.dump();
}

// A status not listed here gives an empty "message" in the envelope.
std::string_view StatusText(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace tarvenix::fake_api
