// One outgoing API call, before credentials, query string and body are added.
//
//   auto req = client::NewRequest(client::kMethodPost, "/healthCheck", body);
//   req.Params["query"] = {"x"};
//   auto resp = client::RequireOK(apiClient.Do(ctx, std::move(req)));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "apiclient/client/http.h"
#include "apiclient/util/jsonutil/marshal.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

// Writes the body object as compact JSON; called once, when the request is sent.
using BodyEncoder = std::function<Result<std::string>()>;

class Request {
 public:
  Request() = default;
  Request(std::string method, std::string path) : method_(std::move(method)), path_(std::move(path)) {}

  // The body object, encoded with EncodeBody when no body is set. Empty: none.
  BodyEncoder Obj;
  // Query parameters; "accountId" is set from the credentials when sent.
  client::Params Params;

  // Keeps a copy of `obj` and writes it with jsonutil::Marshal when sent:
  // model records null-aware with sorted keys, request wrappers member by
  // member in declaration order.
  template <class T>
  Request& SetObj(T obj);

  // An already encoded body; Obj is then not used.
  Request& SetBody(std::string body) {
    body_ = std::move(body);
    return *this;
  }

  std::string const& method() const { return method_; }
  std::string const& path() const { return path_; }
  std::optional<std::string> const& body() const { return body_; }
  // Extra request headers; Content-Type, Accept, User-Agent and Authorization
  // are set from the configuration when sent.
  client::Header& header() { return header_; }
  client::Header const& header() const { return header_; }

 private:
  std::string method_;
  std::string path_;
  std::optional<std::string> body_;
  client::Header header_;
};

// A request with that method and path, no headers and no query parameters.
Request NewRequest(std::string_view method, std::string_view path);

template <class T>
Request NewRequest(std::string_view method, std::string_view path, T obj) {
  Request r = NewRequest(method, path);
  r.SetObj(std::move(obj));
  return r;
}

// The body's JSON as sent: the encoder's text with "<", ">" and "&" inside
// strings written as \u003c, \u003e and \u0026 (and U+2028, U+2029 as
// \u2028, \u2029), followed by one line feed. The encoder's error is returned
// unchanged.
Result<std::string> EncodeBody(BodyEncoder const& encode);
Result<std::string> EncodeBody(nlohmann::json const& value);

template <class T>
Request& Request::SetObj(T obj) {
  auto held = std::make_shared<T const>(std::move(obj));
  Obj = [held]() -> Result<std::string> { return jsonutil::Marshal(*held); };
  return *this;
}

}  // namespace tarvenix::apiclient::client
