#include "apiclient/client/response.h"

#include <fmt/format.h>

#include "apiclient/log/quote.h"
#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::client {
namespace {

using nlohmann::json;

tarvenix::Error decodeError(std::string text) { return tarvenix::Error(std::move(text), ErrorKind::kDecode); }

// Go's JSON reader's name of a character in its messages: '<', '\'', '\x01'.
std::string quoteChar(char c) {
  if (c == '\'') return R"('\'')";
  if (c == '"') return R"('"')";
  auto const q = log::Quote(std::string_view(&c, 1));
  return "'" + q.substr(1, q.size() - 2) + "'";
}

// Collects the reader's first complaint without throwing.
struct ErrorCollector {
  std::string message;
  bool atEnd = false;
  size_t size = 0;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, json::string_t const&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const& ex) {
    message = ex.what();
    atEnd = position >= size;
    return false;
  }
};

// The words of the JSON reader for a body that does not parse.
std::string readerError(std::string_view body) {
  auto const first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "EOF";
  if (std::string_view("{[\"-0123456789tfn").find(body[first]) == std::string_view::npos)
    return fmt::format("invalid character {} looking for beginning of value", quoteChar(body[first]));
  ErrorCollector collector;
  collector.size = body.size();
  json::sax_parse(body, &collector);
  if (collector.atEnd) return "unexpected EOF";
  auto text = collector.message;
  if (auto const close = text.find("] "); text.starts_with("[json.exception.") && close != std::string::npos)
    text = text.substr(close + 2);
  return text.empty() ? std::string("invalid JSON") : text;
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

// The first JSON value of the body, as a stream decoder reads it: what follows
// that value is not looked at.
json firstValue(std::string_view body) {
  json out;
  nlohmann::detail::json_sax_dom_parser<json> sax(out, false);
  bool const ok = json::sax_parse(body, &sax, json::input_format_t::json, false);
  if (!ok || sax.is_errored()) return json(json::value_t::discarded);
  return out;
}

Result<Response> envelopeOf(json const& j) {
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
  if (*items != nullptr) out.Response.Items.assign((*items)->begin(), (*items)->end());
  return out;
}

// A failed answer that is no envelope (a gateway's HTML page, plain text, an
// empty or cut-off body): still a reader's error, so that no code test
// matches, but one that says which call failed and how. The body stays out
// of the text; the response dump shows it, masked.
tarvenix::Error notAnEnvelope(HTTPResponse const& response, tarvenix::Error const& reader) {
  auto status = std::to_string(response.StatusCode);
  if (auto reason = StatusText(response.StatusCode); !reason.empty()) status = fmt::format("{} {}", status, reason);
  return decodeError(fmt::format("{} {}: {} (the answer is not the service's JSON: {})", response.RequestMethod,
                                 response.RequestURL.String(), status, reader.message()))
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
  json const j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return decodeError(readerError(body));
  return envelopeOf(j);
}

tarvenix::Error ExtractError(HTTPResponse const& response) {
  // One JSON value is read from the body; anything after it is left unread.
  json const first = firstValue(response.Body);
  auto envelope = first.is_discarded() ? Result<Response>(decodeError(readerError(response.Body))) : envelopeOf(first);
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

Status internal::DecodeItemsInto(std::string_view body, jsonutil::TypeOps const& listType, void* list) {
  auto envelope = DecodeResponse(body);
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
