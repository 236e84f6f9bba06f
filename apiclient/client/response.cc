#include "apiclient/client/response.h"

#include <fmt/format.h>

#include "apiclient/log/quote.h"
#include "apiclient/util/jsonutil/reader.h"
#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::client {
namespace {

using nlohmann::json;

tarvenix::Error decodeError(std::string text) { return tarvenix::Error(std::move(text), ErrorKind::kDecode); }

std::string const& tooLargeText() {
  static std::string const text = fmt::format("the answer is larger than {} MiB", kMaxAnswerBodyBytes >> 20);
  return text;
}

// The JSON value of a body (with firstValueOnly, of its first value), or the
// reader's failure, which says where the body stops being JSON and never
// what it holds: the response dump shows that, masked.
Result<json> readBody(std::string_view body, bool firstValueOnly) {
  if (body.size() > kMaxAnswerBodyBytes) return decodeError(tooLargeText());
  auto read = jsonutil::ReadJSON(body, firstValueOnly);
  if (read.failure) return decodeError(read.failure->String());
  return std::move(read.value);
}

// The member of that key; the JSON reader also accepts a key that differs only
// in letter case.
json const* member(json const& object, std::string_view key) {
  if (auto it = object.find(key); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (stringutil::EqualFold(it.key(), key)) return &*it;
  }
  return nullptr;
}

tarvenix::Error mismatch(json const& value, std::string_view field, std::string_view type) {
  return decodeError(fmt::format("json: cannot unmarshal {} into field {} of type {}",
                                 value.is_number() ? "number" : value.type_name(), field, type));
}

// Reads a text member; absent or null leaves `out` as it is.
Status readText(json const& object, std::string_view key, std::string_view field, std::string& out) {
  json const* v = member(object, key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return mismatch(*v, field, "string");
  out = v->get<std::string>();
  return {};
}

// An object member that may be absent or null.
Result<json const*> readObject(json const& object, std::string_view key, std::string_view field,
                               std::string_view type) {
  json const* v = member(object, key);
  if (v == nullptr || v->is_null()) return static_cast<json const*>(nullptr);
  if (!v->is_object()) return mismatch(*v, field, type);
  return v;
}

Result<json const*> readArray(json const& object, std::string_view key, std::string_view field,
                              std::string_view type) {
  json const* v = member(object, key);
  if (v == nullptr || v->is_null()) return static_cast<json const*>(nullptr);
  if (!v->is_array()) return mismatch(*v, field, type);
  return v;
}

Result<Response> envelopeOf(json& j) {
  Response out;
  if (j.is_null()) return out;
  if (!j.is_object()) return decodeError(fmt::format("json: cannot unmarshal {} into value of type client.Response",
                                                     j.is_number() ? "number" : j.type_name()));

  auto request = readObject(j, "request", "Response.request", "client.Request");
  if (!request) return std::move(request).error();
  if (*request != nullptr) {
    if (auto s = readText(**request, "id", "Response.request.id", out.Request.ID); !s) return std::move(s).error();
  }

  auto response = readObject(j, "response", "Response.response", "client.ResponseBody");
  if (!response) return std::move(response).error();
  if (*response == nullptr) return out;

  auto errors = readArray(**response, "errors", "Response.response.errors", "[]client.responseError");
  if (!errors) return std::move(errors).error();
  if (*errors != nullptr) {
    for (auto const& e : **errors) {
      responseError re;
      if (e.is_null()) {
        out.Response.Errors.push_back(re);
        continue;
      }
      if (!e.is_object()) return mismatch(e, "Response.response.errors", "client.responseError");
      if (auto s = readText(e, "code", "responseError.code", re.Code); !s) return std::move(s).error();
      if (auto s = readText(e, "message", "responseError.message", re.Message); !s) return std::move(s).error();
      if (auto s = readText(e, "field", "responseError.field", re.Field); !s) return std::move(s).error();
      out.Response.Errors.push_back(std::move(re));
    }
  }

  auto items = readArray(**response, "items", "Response.response.items", "[]json.RawMessage");
  if (!items) return std::move(items).error();
  if (*items != nullptr) {
    // Taken out of the parsed body rather than copied: it is not used again.
    auto& list = const_cast<json&>(**items);
    out.Response.Items.reserve(list.size());
    for (auto& item : list) out.Response.Items.push_back(std::move(item));
  }
  return out;
}

// An answer that is no envelope (a gateway's HTML page, plain text, an empty,
// cut-off or oversized body): still a reader's error, so that no code test
// matches, but one that says which call failed and how. The body stays out
// of the text; the response dump shows it, masked.
tarvenix::Error notAnEnvelope(HTTPResponse const& response, tarvenix::Error const& reader) {
  auto status = std::to_string(response.StatusCode);
  if (auto reason = StatusText(response.StatusCode); !reason.empty()) status = fmt::format("{} {}", status, reason);
  auto const& words = reader.message();
  return decodeError(fmt::format("{} {}: {} ({}{})", response.RequestMethod, response.RequestURL.String(), status,
                                 words == tooLargeText() ? "" : "the answer is not the service's JSON: ", words))
      .WithHttpStatus(response.StatusCode);
}

}  // namespace

std::string ApiError::String() const {
  auto text = fmt::format("{} {}: {} (request: {}) {}: {}", Method, URL, StatusCode, log::Quote(RequestID), Code,
                          Message);
  if (!Field.empty()) text = fmt::format("{} (field: {})", text, Field);
  return text;
}

std::string String(ApiErrors const& errors) {
  std::string text;
  for (auto const& e : errors) {
    text += e.String();
    text += '\n';
  }
  return text;
}

tarvenix::Error ToError(ApiErrors const& errors) {
  std::vector<ApiErrorDetail> details;
  details.reserve(errors.size());
  for (auto const& e : errors) {
    details.push_back(ApiErrorDetail{
        .httpStatus = e.StatusCode, .code = e.Code, .message = e.Message, .field = e.Field, .requestId = e.RequestID,
                                     .text = e.String()});
  }
  return tarvenix::Error(ErrorKind::kApi, String(errors), std::move(details));
}

Result<Response> DecodeResponse(std::string_view body) {
  auto j = readBody(body, false);
  if (!j) return std::move(j).error();
  return envelopeOf(*j);
}

Result<Response> DecodeResponse(HTTPResponse const& response) {
  auto envelope = DecodeResponse(response.Body);
  if (!envelope) return notAnEnvelope(response, envelope.error());
  return envelope;
}

tarvenix::Error ExtractError(HTTPResponse const& response) {
  // One JSON value is read from the body; anything after it is left unread.
  auto first = readBody(response.Body, true);
  auto envelope = first ? envelopeOf(*first) : Result<Response>(std::move(first).error());
  if (!envelope) return notAnEnvelope(response, envelope.error());
  ApiError base{.Method = response.RequestMethod,
                .URL = response.RequestURL.String(),
                .StatusCode = response.StatusCode,
                .RequestID = envelope->Request.ID};
  ApiErrors errors;
  if (envelope->Response.Errors.empty()) {
    ApiError e = base;
    e.Code = std::to_string(response.StatusCode);
    e.Message = std::string(StatusText(response.StatusCode));
    errors.push_back(std::move(e));
  } else {
    for (auto const& re : envelope->Response.Errors) {
      ApiError e = base;
      e.Code = re.Code;
      e.Message = re.Message;
      e.Field = re.Field;
      errors.push_back(std::move(e));
    }
  }
  return ToError(errors);
}

Status internal::DecodeItemsInto(std::string_view body, HTTPResponse const* answer, jsonutil::TypeOps const& listType,
                                 void* list) {
  auto envelope = answer != nullptr ? DecodeResponse(*answer) : DecodeResponse(body);
  if (!envelope) return std::move(envelope).error();
  for (auto const& item : envelope->Response.Items) {
    if (auto st = jsonutil::internal::DecodeInto(item, *listType.element, listType.append(list)); !st) return st;
  }
  return OkStatus();
}

Result<HTTPResponse> RequireOK(Result<HTTPResponse> response) {
  if (!response) return response;
  if (response->StatusCode == 200) return response;
  return ExtractError(*response);
}

}  // namespace tarvenix::apiclient::client
