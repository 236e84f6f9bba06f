#include "apiclient/client/curl_transport.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>

#include "common/stop.h"

namespace tarvenix::apiclient::client {
namespace {

std::string getenvString(char const* name) {
  char const* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string_view trim(std::string_view s) {
  auto const b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto const e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool const token = std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) !=
                                               std::string_view::npos;
    if (!token) return false;
  }
  return true;
}

// A header value may not end a header line early or smuggle in another one.
bool validHeaderValue(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

struct SList {
  explicit SList(CurlApi const& api) : api(api) {}
  SList(SList const&) = delete;
  SList& operator=(SList const&) = delete;
  ~SList() { api.slist_free_all(list); }
  bool append(std::string const& line) {
    auto* next = api.slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
  CurlApi const& api;
  curl_slist* list = nullptr;
};

// What the callbacks collect while one transfer runs.
struct Transfer {
  HTTPResponse response;
  Context const* context = nullptr;
  // The calling thread's stop token: the host's stop aborts the transfer,
  // unless it is a POST that has started: the service may already be making
  // what it creates, and only its answer tells the caller the new id.
  StopToken stop;
  bool abortOnStop = true;
  // How often libcurl has been about to send the request, and whether it may
  // send it more than once.
  int sends = 0;
  bool mayResend = true;
  bool resendRefused = false;
  bool bodyCut = false;
};

// The body is kept up to one byte past the limit, so that whoever reads it
// knows it is too large; the rest is not read.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t const n = size * count;
  auto& body = t->response.Body;
  if (body.size() + n > kMaxAnswerBodyBytes) {
    body.append(data, kMaxAnswerBodyBytes + 1 - body.size());
    t->bodyCut = true;
    return 0;  // ends the transfer
  }
  body.append(data, n);
  return n;
}

// libcurl sends a request again on a fresh connection when a reused one
// closes before the first byte of an answer. The service may well have read
// and carried out a POST, PUT or DELETE by then, so those are not sent twice:
// the second send is refused and the caller gets the dropped connection.
int beforeSend(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  if (++t->sends > 1 && !t->mayResend) {
    t->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  line = trim(line);
  if (line.empty()) return size * count;
  if (line.starts_with("HTTP/")) {
    // A status line starts a new response (after "100 Continue", for one).
    auto& r = t->response;
    r.Header = Header();
    auto const sp = line.find(' ');
    r.Proto = std::string(line.substr(0, sp));
    auto rest = sp == std::string_view::npos ? std::string_view() : trim(line.substr(sp + 1));
    r.Status = std::string(rest);
    r.StatusCode = std::atoi(std::string(rest.substr(0, rest.find(' '))).c_str());
    return size * count;
  }
  auto const colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    t->response.Header.Add(trim(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // Cancellation and the host's stop end the transfer; the deadline is
  // curl's own time-out.
  if (t->abortOnStop && t->stop.Stopped()) return 1;
  auto err = t->context->Err(Context::Clock::time_point::min());
  return err ? 1 : 0;
}

class CurlTransport final : public Transport {
 public:
  CurlTransport(TransportOptions options, Result<CurlApi const*> curl) : options_(std::move(options)) {
    if (!curl) {
      loadError_ = curl.error().message();
      return;
    }
    api_ = *curl;
    if (!options_.Proxy) options_.Proxy = ProxyConfig::FromEnvironment();
    if (options_.CAFile.empty()) options_.CAFile = getenvString("SSL_CERT_FILE");
    if (options_.CAPath.empty()) options_.CAPath = getenvString("SSL_CERT_DIR");
    int limit = std::max(1, options_.MaxIdleConnsPerHost);
    if (options_.MaxIdleConns > 0) limit = std::min(limit, options_.MaxIdleConns);
    poolLimit_ = static_cast<size_t>(limit);

    share_ = api_->share_init();
    if (share_ != nullptr) {
      api_->share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlTransport::lock);
      api_->share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlTransport::unlock);
      api_->share_setopt(share_, CURLSHOPT_USERDATA, this);
      api_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      api_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }

  ~CurlTransport() override {
    if (api_ == nullptr) return;
    for (CURL* h : pool_) api_->easy_cleanup(h);
    if (share_ != nullptr) api_->share_cleanup(share_);
  }

  Result<HTTPResponse> RoundTrip(HTTPRequest const& request) override;

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlTransport*>(user)->locks_[static_cast<size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlTransport*>(user)->locks_[static_cast<size_t>(data) % kLocks].unlock();
  }

  // Easy handles keep their own connection caches; a handle that goes back to
  // the pool keeps its connections open for the next request on any thread.
  // A handle whose connection the server closed while it sat in the pool is
  // dropped, connections and all: a request sent over that connection would
  // be lost, and a POST, PUT or DELETE is never sent twice.
  CURL* acquire() {
    CURL* h = nullptr;
    {
      std::lock_guard lock(poolMu_);
      if (!pool_.empty()) {
        h = pool_.back();
        pool_.pop_back();
      }
    }
    if (h != nullptr && lastConnectionClosed(h)) {
      api_->easy_cleanup(h);
      h = nullptr;
    }
    return h != nullptr ? h : api_->easy_init();
  }

  // Whether the server has closed the connection the handle last used. An
  // idle HTTP/1.1 connection has nothing to read: whatever waits on it is the
  // server's close (over TLS its close notice, which libcurl takes for data
  // and so for a live connection).
  bool lastConnectionClosed(CURL* h) const {
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (api_->easy_getinfo(h, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) return false;
    pollfd idle{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&idle, 1, 0) > 0;
  }

  void release(CURL* h) {
    {
      std::lock_guard lock(poolMu_);
      if (pool_.size() < poolLimit_) {
        pool_.push_back(h);
        return;
      }
    }
    api_->easy_cleanup(h);
  }

  Status configure(CURL* h, HTTPRequest const& request, Transfer& transfer, SList& headers, std::string const& url,
                   char* errorBuffer);

  static constexpr size_t kLocks = 8;
  CurlApi const* api_ = nullptr;
  std::string loadError_;  // why libcurl is not there, when it is not
  TransportOptions options_;
  size_t poolLimit_ = 1;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, kLocks> locks_;
  std::mutex poolMu_;
  std::vector<CURL*> pool_;
};

Status CurlTransport::configure(CURL* h, HTTPRequest const& request, Transfer& transfer, SList& headers,
                                std::string const& url, char* errorBuffer) {
  auto set = [&](CURLoption option, auto value) -> bool { return api_->easy_setopt(h, option, value) == CURLE_OK; };
  bool ok = true;
  ok &= set(CURLOPT_URL, url.c_str());
  ok &= set(CURLOPT_ERRORBUFFER, errorBuffer);
  ok &= set(CURLOPT_NOSIGNAL, 1L);
  if (share_ != nullptr) ok &= set(CURLOPT_SHARE, share_);
  if (!set(CURLOPT_PROTOCOLS_STR, "http,https")) {
    // libcurl before 7.85 knows only the bit mask.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ok &= set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#pragma GCC diagnostic pop
  }
  ok &= set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  ok &= set(CURLOPT_PATH_AS_IS, 1L);    // the path goes out exactly as built
  ok &= set(CURLOPT_FOLLOWLOCATION, 0L);  // HTTPClient follows redirects
  ok &= set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // TLS: always verify the peer and its name.
  ok &= set(CURLOPT_SSL_VERIFYPEER, 1L);
  ok &= set(CURLOPT_SSL_VERIFYHOST, 2L);
  ok &= set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  ok &= set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  ok &= set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!options_.CAFile.empty()) {
    ok &= set(CURLOPT_CAINFO, options_.CAFile.c_str());
    ok &= set(CURLOPT_PROXY_CAINFO, options_.CAFile.c_str());
  }
  if (!options_.CAPath.empty()) {
    ok &= set(CURLOPT_CAPATH, options_.CAPath.c_str());
    ok &= set(CURLOPT_PROXY_CAPATH, options_.CAPath.c_str());
  }

  // Connections.
  auto connectBudget = options_.DialTimeout;
  if (request.URL.Scheme == "https") connectBudget += options_.TLSHandshakeTimeout;
  if (connectBudget.count() > 0) ok &= set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectBudget.count()));
  if (options_.KeepAlive.count() > 0) {
    long const secs = std::max(1L, static_cast<long>(options_.KeepAlive.count() / 1000));
    ok &= set(CURLOPT_TCP_KEEPALIVE, 1L);
    ok &= set(CURLOPT_TCP_KEEPIDLE, secs);
    ok &= set(CURLOPT_TCP_KEEPINTVL, secs);
  }
  if (options_.IdleConnTimeout.count() > 0)
    ok &= set(CURLOPT_MAXAGE_CONN, std::max(1L, static_cast<long>(options_.IdleConnTimeout.count() / 1000)));
  if (options_.ExpectContinueTimeout.count() > 0)
    ok &= set(CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(options_.ExpectContinueTimeout.count()));
  auto proxy = options_.Proxy->ProxyFor(request.URL);
  ok &= set(CURLOPT_PROXY, proxy ? proxy->c_str() : "");  // "" also ignores curl's own proxy variables

  // Deadline and cancellation.
  if (auto deadline = request.Context.Deadline()) {
    auto const left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Context::Clock::now()).count();
    if (left <= 0) return ErrContextDeadlineExceeded();
    ok &= set(CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  }
  ok &= set(CURLOPT_NOPROGRESS, 0L);
  ok &= set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  ok &= set(CURLOPT_XFERINFODATA, &transfer);
  transfer.mayResend = request.Method == kMethodGet || request.Method == kMethodHead;
  ok &= set(CURLOPT_PREREQFUNCTION, &beforeSend);
  ok &= set(CURLOPT_PREREQDATA, &transfer);

  // Method and body.
  std::string_view const method = request.Method;
  bool const methodWantsBody = method == kMethodPost || method == kMethodPut || method == kMethodPatch;
  if (method == kMethodGet && !request.Body) {
    ok &= set(CURLOPT_HTTPGET, 1L);
  } else if (method == kMethodHead) {
    ok &= set(CURLOPT_NOBODY, 1L);
  } else {
    ok &= set(CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  if (request.Body || (methodWantsBody && method != kMethodHead)) {
    static char const kEmpty[] = "";
    char const* data = request.Body ? request.Body->data() : kEmpty;
    curl_off_t const size = request.Body ? static_cast<curl_off_t>(request.Body->size()) : 0;
    ok &= set(CURLOPT_POSTFIELDSIZE_LARGE, size);
    ok &= set(CURLOPT_POSTFIELDS, data);
  }

  // Headers, exactly as given: nothing of curl's own but Host and Content-Length.
  for (auto const& [name, values] : request.Header.map()) {
    if (!validHeaderName(name)) return Errorf("invalid header field name {:?}", name);
    for (auto const& value : values) {
      if (!validHeaderValue(value)) return Errorf("invalid header field value for {:?}", name);
      ok &= headers.append(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  if (!request.Header.Has("Accept")) ok &= headers.append("Accept:");
  if (!request.Header.Has("Expect")) ok &= headers.append("Expect:");
  if (!request.Header.Has("Content-Type") && (request.Body || methodWantsBody)) ok &= headers.append("Content-Type:");
  if (!request.Header.Has("Accept-Encoding") && method != kMethodHead) ok &= set(CURLOPT_ACCEPT_ENCODING, "gzip");
  ok &= set(CURLOPT_HTTPHEADER, headers.list);

  ok &= set(CURLOPT_WRITEFUNCTION, &writeBody);
  ok &= set(CURLOPT_WRITEDATA, &transfer);
  ok &= set(CURLOPT_HEADERFUNCTION, &writeHeader);
  ok &= set(CURLOPT_HEADERDATA, &transfer);
  if (!ok) return Error("failed to set up the HTTP request");
  return {};
}

Result<HTTPResponse> CurlTransport::RoundTrip(HTTPRequest const& request) {
  if (auto err = request.Context.Err()) return *err;
  StopToken const stop = CurrentStopToken();
  if (stop.Stopped()) return ErrInterrupted();
  if (api_ == nullptr) return Error(loadError_, ErrorKind::kTransport);
  CURL* h = acquire();
  if (h == nullptr) return Error("failed to create an HTTP handle", ErrorKind::kTransport);
  api_->easy_reset(h);

  URL wire = request.URL;
  wire.Path = EscapePath(wire.Path);
  std::string const url = wire.String();
  Transfer transfer;
  transfer.context = &request.Context;
  transfer.stop = stop;
  transfer.abortOnStop = request.Method != kMethodPost;
  SList headers(*api_);
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  if (auto s = configure(h, request, transfer, headers, url, errorBuffer); !s) {
    api_->easy_reset(h);
    release(h);
    return Error(s.error().message(), ErrorKind::kTransport);
  }
  CURLcode rc = api_->easy_perform(h);
  api_->easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  api_->easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  release(h);

  if (rc == CURLE_WRITE_ERROR && transfer.bodyCut) rc = CURLE_OK;  // readers refuse the body
  if (rc != CURLE_OK) {
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
      if (stop.Stopped()) return ErrInterrupted();
      if (auto err = request.Context.Err()) return *err;
    }
    if (transfer.resendRefused || rc == CURLE_GOT_NOTHING)
      return Error("connection closed before an answer", ErrorKind::kTransport);
    if (rc == CURLE_OPERATION_TIMEDOUT && request.Context.Deadline() && request.Context.Err())
      return ErrContextDeadlineExceeded();
    std::string reason = errorBuffer[0] != '\0' ? std::string(errorBuffer) : api_->easy_strerror(rc);
    return Error(std::move(reason), ErrorKind::kTransport);
  }

  HTTPResponse response = std::move(transfer.response);
  // The body came decompressed: its encoding and length no longer describe it.
  if (!request.Header.Has("Accept-Encoding") && !response.Header.Get("Content-Encoding").empty()) {
    response.Header.Del("Content-Encoding");
    response.Header.Del("Content-Length");
  }
  response.Header.Del("Transfer-Encoding");
  response.RequestMethod = request.Method;
  response.RequestURL = request.URL;
  return response;
}

}  // namespace

Result<CurlApi> LoadCurlLibrary(char const* soname) {
  // RTLD_LOCAL: libcurl and what it pulls in (its own OpenSSL among them)
  // resolve against each other, never against copies linked into the binary.
  void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    char const* why = ::dlerror();
    return Errorf(ErrorKind::kTransport, "failed to load libcurl: {}", why ? why : soname);
  }
  CurlApi api;
  char const* missing = nullptr;
  auto resolve = [&](auto& fn, char const* name) {
    if (missing != nullptr) return;
    void* sym = ::dlsym(lib, name);
    if (sym == nullptr) {
      missing = name;
      return;
    }
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
  };
  resolve(api.global_init, "curl_global_init");
  resolve(api.easy_init, "curl_easy_init");
  resolve(api.easy_cleanup, "curl_easy_cleanup");
  resolve(api.easy_reset, "curl_easy_reset");
  resolve(api.easy_setopt, "curl_easy_setopt");
  resolve(api.easy_perform, "curl_easy_perform");
  resolve(api.easy_getinfo, "curl_easy_getinfo");
  resolve(api.easy_strerror, "curl_easy_strerror");
  resolve(api.share_init, "curl_share_init");
  resolve(api.share_setopt, "curl_share_setopt");
  resolve(api.share_cleanup, "curl_share_cleanup");
  resolve(api.slist_append, "curl_slist_append");
  resolve(api.slist_free_all, "curl_slist_free_all");
  resolve(api.free, "curl_free");
  resolve(api.url, "curl_url");
  resolve(api.url_cleanup, "curl_url_cleanup");
  resolve(api.url_get, "curl_url_get");
  resolve(api.url_set, "curl_url_set");
  resolve(api.url_strerror, "curl_url_strerror");
  if (missing != nullptr)
    return Errorf(ErrorKind::kTransport, "failed to load libcurl: {} has no {}", soname, missing);
  return api;
}

Result<CurlApi const*> Curl() {
  static Result<CurlApi> const loaded = []() -> Result<CurlApi> {
    auto api = LoadCurlLibrary("libcurl.so.4");
    if (!api) return api;
    if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
      return Errorf(ErrorKind::kTransport, "failed to initialise libcurl: {}", api->easy_strerror(rc));
    return api;
  }();
  if (!loaded) return loaded.error();
  return &*loaded;
}

std::shared_ptr<Transport> NewCurlTransport(TransportOptions options, Result<CurlApi const*> curl) {
  return std::make_shared<CurlTransport>(std::move(options), std::move(curl));
}

std::shared_ptr<Transport> NewCurlTransport(TransportOptions options) {
  return NewCurlTransport(std::move(options), Curl());
}

}  // namespace tarvenix::apiclient::client
