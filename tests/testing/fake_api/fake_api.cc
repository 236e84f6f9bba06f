#include "tests/testing/fake_api/fake_api.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <openssl/ssl.h>
#endif

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

// Pseudo-headers the HTTP library adds to every request; not on the wire.
bool isPseudoHeader(std::string const& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

// The size check comes first so that strncasecmp stays inside both views, which need not end in a
// NUL.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Keeps empty parts: "/healthCheck/" gives "", "healthCheck" and "", so a trailing slash changes
// the count. The views point into path, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Shaped like the service's request ids (a UUID), counting up so that a
// failing test names the same request on every run.
std::string requestIdFor(int sequence) {
  // Twelve zero-padded hex digits: sequence 26 ends in 00000000001a.
  return fmt::format("00000000-0000-4000-8000-{:012x}", sequence);
}

struct RouteEntry {
  std::string method;
  PathPattern pattern;
  Handler handler;
};

struct ScriptEntry {
  std::string method;
  PathPattern pattern;
  // Requests this entry may still answer; dispatch erases the entry once the count reaches 0.
  int remaining;
  Reply reply;
  bool armed = true;  // false: waits for a request of any method but GET
};

bool methodMatches(std::string const& want, std::string const& got) {
  return want == "*" || want == got;
}

// Enough worker threads that every kept-alive connection of a busy client
// (one per parallel call) has its own: the library's default pool, sized by
// the processor count, makes connections beyond it wait for an idle one to
// time out.
constexpr size_t kServerThreads = 64;

// A non-IPv4 address gives -1, which no real port equals, so such sockets drop out of the
// comparison in socketOf.
int portOf(sockaddr_storage const& addr) {
  if (addr.ss_family != AF_INET) return -1;
  return ntohs(reinterpret_cast<sockaddr_in const&>(addr).sin_port);
}

// The socket a request arrived on: the TLS connection's, or the one
// connected socket of this process whose two ports are the request's.
int socketOf(httplib::Request const& req) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  if (req.ssl != nullptr) return SSL_get_fd(req.ssl);
#endif
  std::error_code ec;
  for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (std::exception const&) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    // Descriptors that are not sockets fail here, and listening ones fail getpeername, so the scan
    // passes over both.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    // A client in the same process owns a socket with the same two ports swapped. Comparing local
    // with local and peer with peer picks the server's end.
    if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) return fd;
  }
  return -1;
}

// Ends the request's connection before any byte of an answer: the library's
// own write of the answer then fails, and it closes the socket.
void dropConnection(httplib::Request const& req) {
  // shutdown leaves the descriptor open. Closing it here would free its number for reuse while the
  // library still means to close it.
  if (int fd = socketOf(req); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (auto const& [key, value] : headers)
    if (equalsNoCase(key, name)) return value;
  return std::nullopt;
}

std::optional<std::string> RecordedRequest::Query(std::string_view name) const {
  for (auto const& [key, value] : query)
    if (key == name) return value;
  return std::nullopt;
}

// The final false turns parse exceptions off, which is what makes bad input come back as a
// discarded value.
nlohmann::json RecordedRequest::Json() const { return nlohmann::json::parse(body, nullptr, false); }

std::string RecordedRequest::String() const {
  return fmt::format("{} {} -> {}", method, target, answerStatus);
}

PathPattern::PathPattern(std::string_view pattern) : text_(pattern) {
  for (auto part : splitPath(pattern)) {
    // The size check keeps "{}" a literal segment, since a capture needs a name.
    bool capture = part.size() > 2 && part.front() == '{' && part.back() == '}';
    segments_.push_back(
        {std::string(capture ? part.substr(1, part.size() - 2) : part), capture});
  }
}

// Path and pattern are split alike, so their counts must agree. "/healthCheck/{healthCheckId}" has
// three segments: "/healthCheck/hc-1" matches with healthCheckId = "hc-1", while "/healthCheck"
// has two and fails at once.
std::optional<std::map<std::string, std::string>> PathPattern::Match(std::string_view path) const {
  auto parts = splitPath(path);
  if (parts.size() != segments_.size()) return std::nullopt;
  std::map<std::string, std::string> captures;
  for (size_t i = 0; i < parts.size(); ++i) {
    auto const& segment = segments_[i];
    if (segment.capture) {
      // "/healthCheck/" also has three parts, so only this check keeps it away from an item route.
      if (parts[i].empty()) return std::nullopt;
      // If a pattern repeats a name, the later segment overwrites the earlier capture.
      captures[segment.text] = std::string(parts[i]);
    } else if (segment.text != parts[i]) {
      return std::nullopt;
    }
  }
  return captures;
}

std::string Call::Param(std::string const& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// The request handler and the server thread hold a raw pointer to this object, so it must outlive
// both. Moving the unique_ptr around leaves its address unchanged.
struct FakeApi::Impl {
  std::unique_ptr<httplib::Server> server;
  bool tls = false;
  int port = 0;
  std::thread thread;
  // Set by the server thread when listening ends. start polls it, so a listen that fails at once
  // cannot leave start waiting forever.
  std::atomic<bool> listenReturned{false};

  // Guards routes, scripts, records and nextSequence.
  mutable std::mutex mu;
  std::vector<RouteEntry> routes;  // newest last; searched from the end
  std::vector<ScriptEntry> scripts;
  std::vector<RecordedRequest> records;
  // ClearRequests does not reset this, so a request still in progress during a clear cannot write
  // its answer into a newer record.
  int nextSequence = 1;

  void dispatch(httplib::Request const& req, httplib::Response& res);
};

// Runs on pool threads, possibly several at once. Calling the handler with the mutex released lets
// it use Route, Script or Requests without deadlock, and keeps a slow one from holding up other
// requests.
void FakeApi::Impl::dispatch(httplib::Request const& req, httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.path = req.path;
  record.target = req.target;
  record.query.assign(req.params.begin(), req.params.end());
  std::stable_sort(record.query.begin(), record.query.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  for (auto const& [name, value] : req.headers)
    if (!isPseudoHeader(name)) record.headers.emplace_back(name, value);
  record.body = req.body;

  std::optional<Reply> scripted;
  Handler handler;
  std::map<std::string, std::string> params;
  {
    std::lock_guard lock(mu);
    // Numbering and appending under one lock keeps the records in sequence order when requests
    // arrive together.
    record.sequence = nextSequence++;
    record.requestId = requestIdFor(record.sequence);
    records.push_back(record);
    // Scripts are tried oldest first, the opposite of routes.
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (!it->armed || !methodMatches(it->method, record.method) || !it->pattern.Match(record.path)) continue;
      scripted = it->reply;
      // With times = 2 the first match leaves 1 and the entry stays; the second reaches 0 and
      // erases it. The erase invalidates the iterator, so the loop has to end here.
      if (--it->remaining <= 0) scripts.erase(it);
      break;
    }
    // Arming follows the search, so a write cannot use up an entry that was waiting for it. The
    // entry counts from the next request on.
    if (record.method != "GET")
      for (auto& entry : scripts) entry.armed = true;
    if (!scripted) {
      for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (!methodMatches(it->method, record.method)) continue;
        auto captures = it->pattern.Match(record.path);
        if (!captures) continue;
        // Copied, because a Route call on another thread may reallocate the vector once the lock
        // is released.
        handler = it->handler;
        params = std::move(*captures);
        break;
      }
    }
  }

  Reply reply;
  if (scripted) {
    reply = std::move(*scripted);
  } else if (handler) {
    nlohmann::json body = nlohmann::json::parse(record.body, nullptr, false);
    // Call holds references to these locals, so a handler must not keep it, or anything pointing
    // into it, after returning.
    Call call{record, params, body};
    try {
      reply = handler(call);
    } catch (std::exception const& e) {
      reply = Reply::ApiErrors(500, {{"FAKE_API_HANDLER_FAILED", e.what(), ""}});
    }
  } else {
    reply = Reply::ApiErrors(
        404, {{"ROUTE_NOT_FOUND", fmt::format("no fake route for {} {}", record.method, record.path), ""}});
  }

  // The delay occupies one pool thread but not the mutex, and the record shows answerStatus 0
  // until it is over.
  if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
  std::string body =
      reply.dropConnection ? std::string() : RenderReply(reply, {record.requestId, record.method, record.target});
  {
    std::lock_guard lock(mu);
    // Searches by sequence because the vector may have grown or been cleared since the first lock;
    // after a clear nothing matches. Filling the record before the library sends the answer means
    // a client that has its answer finds the record complete.
    for (auto& r : records) {
      if (r.sequence != record.sequence) continue;
      r.answerStatus = reply.dropConnection ? 0 : reply.status;
      r.answerBody = body;
      r.scripted = scripted.has_value();
      r.dropped = reply.dropConnection;
      break;
    }
  }
  if (reply.dropConnection) {
    dropConnection(req);
    res.status = 500;
    return;
  }
  res.status = reply.status;
  res.set_content(body, reply.contentType.c_str());
}

FakeApi::FakeApi(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying a joinable std::thread terminates the process, so the thread has to be joined before
// impl_ goes.
FakeApi::~FakeApi() { Stop(); }

Result<std::unique_ptr<FakeApi>> FakeApi::StartTls(std::string const& certFile,
                                                   std::string const& keyFile) {
  auto impl = std::make_unique<Impl>();
  impl->tls = true;
  impl->server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
  if (!impl->server->is_valid())
    return Errorf("fake API: cannot serve TLS with {} and {}", certFile, keyFile);
  return start(std::move(impl));
}

Result<std::unique_ptr<FakeApi>> FakeApi::StartPlain() {
  auto impl = std::make_unique<Impl>();
  impl->server = std::make_unique<httplib::Server>();
  return start(std::move(impl));
}

Result<std::unique_ptr<FakeApi>> FakeApi::start(std::unique_ptr<Impl> impl) {
  signal(SIGPIPE, SIG_IGN);
  Impl* self = impl.get();
  auto handler = [self](httplib::Request const& req, httplib::Response& res) {
    self->dispatch(req, res);
  };
  auto& server = *impl->server;
  // The library takes ownership of the pool and deletes it.
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_tcp_nodelay(true);
  // A client's kept-alive connection serves many requests, as the service's
  // do; the library's default closes it after five, and every further
  // request would pay a new tunnel and TLS handshake.
  server.set_keep_alive_max_count(1000);
  // These patterns accept any path, which leaves routing, recording and the 404 to dispatch.
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);

  // Binding before the thread starts makes the port known here and lets a failure be returned to
  // the caller.
  impl->port = server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) return Errorf("fake API: cannot listen on 127.0.0.1");
  impl->thread = std::thread([self] {
    self->server->listen_after_bind();
    self->listenReturned = true;
  });
  // stop() only takes effect once the accept loop runs; wait for it so that a
  // Stop() right after start cannot be lost.
  while (!server.is_running() && !self->listenReturned) std::this_thread::yield();
  if (self->listenReturned) {
    // This return destroys Impl without passing through ~FakeApi, so the thread is joined by hand.
    self->thread.join();
    return Errorf("fake API: the server stopped at once");
  }
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<FakeApi>(new FakeApi(std::move(impl)));
}

int FakeApi::Port() const { return impl_->port; }

bool FakeApi::Tls() const { return impl_->tls; }

void FakeApi::Route(std::string method, std::string_view pattern, Handler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->routes.push_back({std::move(method), PathPattern(pattern), std::move(handler)});
}

void FakeApi::Script(std::string method, std::string_view pattern, int times, Reply reply) {
  // dispatch counts down only after a match, so an entry added with 0 would still answer one
  // request.
  if (times <= 0) return;
  std::lock_guard lock(impl_->mu);
  impl_->scripts.push_back({std::move(method), PathPattern(pattern), times, std::move(reply)});
}

void FakeApi::ScriptAfterAWrite(std::string method, std::string_view pattern, int times, Reply reply) {
  if (times <= 0) return;
  std::lock_guard lock(impl_->mu);
  impl_->scripts.push_back({std::move(method), PathPattern(pattern), times, std::move(reply), false});
}

void FakeApi::ClearScripts() {
  std::lock_guard lock(impl_->mu);
  impl_->scripts.clear();
}

std::vector<RecordedRequest> FakeApi::Requests() const {
  std::lock_guard lock(impl_->mu);
  // The copy is finished before the lock is released, so later requests do not change what the
  // caller holds.
  return impl_->records;
}

std::vector<std::string> FakeApi::RequestLines() const {
  std::vector<std::string> out;
  for (auto const& r : Requests()) out.push_back(r.method + " " + r.path);
  return out;
}

std::vector<RecordedRequest> FakeApi::RequestsTo(std::string_view method, std::string_view path) const {
  std::lock_guard lock(impl_->mu);
  std::vector<RecordedRequest> out;
  for (auto const& r : impl_->records)
    if (r.method == method && r.path == path) out.push_back(r);
  return out;
}

std::vector<nlohmann::json> FakeApi::BodiesTo(std::string_view method, std::string_view path) const {
  std::vector<nlohmann::json> out;
  for (auto const& r : RequestsTo(method, path)) out.push_back(r.Json());
  return out;
}

void FakeApi::ClearRequests() {
  std::lock_guard lock(impl_->mu);
  impl_->records.clear();
}

void FakeApi::Stop() {
  // After the first join the thread is no longer joinable, so further calls return here.
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->server->stop();
  impl_->thread.join();
}

}  // namespace tarvenix::fake_api
