// A fake of the Tarvenix REST API on loopback: an HTTPS (or plain HTTP)
// server on 127.0.0.1 with an ephemeral port that records every request and
// answers through registered routes and scripted replies.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "tests/testing/fake_api/envelope.h"

namespace tarvenix::fake_api {

// One request as the fake received it, with what it answered.
struct RecordedRequest {
  int sequence = 0;       // arrival order, from 1
  std::string requestId;  // the id its answer envelope carried
  std::string method;
  std::string path;    // decoded path, no query
  std::string target;  // request target as sent: path and query string
  // Decoded query parameters, sorted by name (values of one name keep their order).
  std::vector<std::pair<std::string, std::string>> query;
  // Header lines as received (names in their own spelling), ordered by name.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int answerStatus = 0;  // 0 while the answer is still being made
  std::string answerBody;
  bool scripted = false;  // answered by a scripted reply
  bool dropped = false;   // the connection was dropped instead of an answer

  // First value of a header, name compared without case.
  std::optional<std::string> Header(std::string_view name) const;
  // First value of a query parameter.
  std::optional<std::string> Query(std::string_view name) const;
  // The body as JSON; a discarded value (is_discarded()) when it is not JSON.
  nlohmann::json Json() const;
  // One line for failure messages: "POST /healthCheck?accountId=act-1 -> 200".
  std::string String() const;
};

// A path pattern such as "/healthCheck/{healthCheckId}": "{name}" stands for
// one whole, non-empty path segment and captures it; everything else must
// match literally.
class PathPattern {
 public:
  explicit PathPattern(std::string_view pattern);
  // The captures when path matches, else nothing.
  std::optional<std::map<std::string, std::string>> Match(std::string_view path) const;
  std::string const& Text() const { return text_; }

 private:
  struct Segment {
    std::string text;
    bool capture = false;
  };
  std::string text_;
  std::vector<Segment> segments_;
};

// What a route handler gets.
struct Call {
  RecordedRequest const& request;
  std::map<std::string, std::string> const& params;  // the pattern's captures
  nlohmann::json const& body;                        // request body; discarded when not JSON

  // A capture of the route's pattern; empty when the pattern has none of that name.
  std::string Param(std::string const& name) const;
};

using Handler = std::function<Reply(Call const&)>;

class FakeApi {
 public:
  // Serves HTTPS with the given PEM certificate (chain) and key on
  // 127.0.0.1 and an ephemeral port. Ignores SIGPIPE in this process, so that
  // a client hanging up mid-answer cannot kill it.
  static Result<std::unique_ptr<FakeApi>> StartTls(std::string const& certFile,
                                                   std::string const& keyFile);
  // The same over plain HTTP, for clients pointed straight at
  // http://127.0.0.1:<Port()>.
  static Result<std::unique_ptr<FakeApi>> StartPlain();

  ~FakeApi();  // stops the server
  FakeApi(FakeApi const&) = delete;
  FakeApi& operator=(FakeApi const&) = delete;

  int Port() const;
  bool Tls() const;

  // Answers method ("GET", ...; "*" for any) on paths matching pattern. The
  // most recently added matching route answers, so a test can shadow a route
  // that a store mounted. Unmatched requests get a 404 envelope with the code
  // "ROUTE_NOT_FOUND". A handler that throws answers 500 with the code
  // "FAKE_API_HANDLER_FAILED".
  void Route(std::string method, std::string_view pattern, Handler handler);

  // The next `times` requests of method ("*" for any) to paths matching
  // pattern get `reply`, before any route is asked; after that they fall
  // through to the routes again. Scripts for the same requests queue up in the
  // order they were added.
  void Script(std::string method, std::string_view pattern, int times, Reply reply);
  // The same for the requests that arrive after the next request of any
  // method but GET: a read that fails once an update's write went out.
  void ScriptAfterAWrite(std::string method, std::string_view pattern, int times, Reply reply);
  // Drops the scripted replies not used up yet.
  void ClearScripts();

  // Every request so far, in arrival order.
  std::vector<RecordedRequest> Requests() const;
  // "METHOD path" of every request so far, in arrival order.
  std::vector<std::string> RequestLines() const;
  // The requests of one method to exactly this path, in arrival order.
  std::vector<RecordedRequest> RequestsTo(std::string_view method, std::string_view path) const;
  // The bodies of those requests, as JSON.
  std::vector<nlohmann::json> BodiesTo(std::string_view method, std::string_view path) const;
  void ClearRequests();

  // Stops serving and waits for the server's threads. Idempotent. A client
  // that still holds an idle kept-alive connection delays this by up to the
  // server's keep-alive time-out (5 s): close client handles first (behind
  // FakeTarvenix the proxy closes its tunnels first, so nothing waits).
  void Stop();

 private:
  struct Impl;
  explicit FakeApi(std::unique_ptr<Impl> impl);
  static Result<std::unique_ptr<FakeApi>> start(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenix::fake_api
