// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port for round trips
// through the real transport. It keeps connections alive, serves each on its
// own thread and records every request. It also acts as a proxy: a request in
// absolute form ("GET http://host/path") is answered as if it were the origin,
// and a CONNECT is answered with 200 and then, when the server has a
// certificate, served over TLS inside the tunnel. Stops and joins its threads
// on destruction. Header-only, since it serves tests alone.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"

namespace tarvenix::apiclient::testing {

struct ServedRequest {
  std::string method;
  std::string target;   // as sent: "/path?query", or "http://host/path" to a proxy
  std::string connect;  // the CONNECT target the request came through, if any
  bool tls = false;
  int connection = 0;  // which accepted connection carried it, from 1
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string Header(std::string const& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct ServedResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/json"}};
  // Closes the connection instead of answering: not one byte of an answer.
  bool hangUp = false;
  // Closes the kept-alive connection once the answer is out, without saying
  // so in the answer, as a server does whose idle time-out has passed.
  bool closeAfter = false;
};

// A self-signed certificate (EC P-256, usable as its own trust anchor) for the
// given DNS names and IP addresses, written as PEM into a private temporary
// directory that is removed on destruction.
class SelfSignedCert {
 public:
  static Result<std::unique_ptr<SelfSignedCert>> Create(std::vector<std::string> const& dnsNames,
                                                        std::vector<std::string> const& ipAddresses) {
    std::unique_ptr<SelfSignedCert> out(new SelfSignedCert());
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvenix-cert-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return Error("mkdtemp failed");
    out->dir_ = tmpl;
    out->certFile_ = out->dir_ + "/cert.pem";
    out->keyFile_ = out->dir_ + "/key.pem";

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) return Error("key or certificate allocation failed");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4711);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    std::string const cn = dnsNames.empty() ? "loopback" : dnsNames.front();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>(cn.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);

    std::string san;
    for (auto const& d : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
    for (auto const& ip : ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto const& [nid, value] : std::vector<std::pair<int, std::string>>{
             {NID_subject_alt_name, san},
             {NID_basic_constraints, "critical,CA:TRUE"},
             {NID_key_usage, "critical,digitalSignature,keyCertSign"},
             {NID_ext_key_usage, "serverAuth"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
      if (ext == nullptr) return Error("certificate extension failed");
      X509_add_ext(cert.get(), ext, -1);
      X509_EXTENSION_free(ext);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return Error("signing failed");

    FILE* f = std::fopen(out->certFile_.c_str(), "w");
    if (f == nullptr) return Error("cannot write certificate");
    PEM_write_X509(f, cert.get());
    std::fclose(f);
    f = std::fopen(out->keyFile_.c_str(), "w");
    if (f == nullptr) return Error("cannot write key");
    PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    return out;
  }

  ~SelfSignedCert() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string const& CertFile() const { return certFile_; }
  std::string const& KeyFile() const { return keyFile_; }

 private:
  SelfSignedCert() = default;
  std::string dir_, certFile_, keyFile_;
};

class LoopbackServer {
 public:
  using Handler = std::function<ServedResponse(ServedRequest const&)>;

  static Result<std::unique_ptr<LoopbackServer>> Start(Handler handler, SelfSignedCert const* cert = nullptr) {
    // A client that hangs up mid-handshake must not kill the test process
    // through a write to its closed socket.
    ::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<LoopbackServer> s(new LoopbackServer());
    s->handler_ = std::move(handler);
    if (cert != nullptr) {
      SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
      if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, cert->CertFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_use_PrivateKey_file(ctx, cert->KeyFile().c_str(), SSL_FILETYPE_PEM) != 1) {
        if (ctx) SSL_CTX_free(ctx);
        return Error("TLS context set-up failed");
      }
      s->tls_ = std::shared_ptr<SSL_CTX>(ctx, SSL_CTX_free);
    }
    s->listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s->listenFd_ < 0) return Error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(s->listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s->listenFd_, 64) != 0)
      return Error("bind or listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(s->listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    s->port_ = ntohs(addr.sin_port);
    s->acceptThread_ = std::thread([raw = s.get()] { raw->acceptLoop(); });
    return s;
  }

  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mu_);
      for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }
  LoopbackServer(LoopbackServer const&) = delete;
  LoopbackServer& operator=(LoopbackServer const&) = delete;

  int Port() const { return port_; }
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string ProxyURL() const { return BaseURL(); }
  std::vector<ServedRequest> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // How many connections the server has closed so far.
  int Closed() const { return closed_.load(); }

 private:
  // Reads and writes over a socket, or over TLS once a tunnel is up.
  struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string buffered;

    bool fill() {
      char buf[4096];
      long n = ssl ? SSL_read(ssl, buf, sizeof buf) : ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      buffered.append(buf, static_cast<size_t>(n));
      return true;
    }
    bool send(std::string const& data) {
      size_t off = 0;
      while (off < data.size()) {
        long n = ssl ? SSL_write(ssl, data.data() + off, static_cast<int>(data.size() - off))
                     : ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
      }
      return true;
    }
  };

  LoopbackServer() = default;

  void acceptLoop() {
    while (!stopping_) {
      int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mu_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      // Small writes (the CONNECT answer, the TLS handshake) go out at once
      // rather than wait for the client's delayed acknowledgement.
      int const one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connections_.push_back(fd);
      int const id = ++accepted_;
      workers_.emplace_back([this, fd, id] { serve(fd, id); });
    }
  }

  static std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Reads one request; false when the peer closed or sent nonsense.
  static bool readRequest(Conn& c, ServedRequest& r) {
    size_t end;
    while ((end = c.buffered.find("\r\n\r\n")) == std::string::npos) {
      if (!c.fill()) return false;
    }
    std::string head = c.buffered.substr(0, end);
    c.buffered.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    auto sp1 = requestLine.find(' ');
    auto sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return false;
    r.method = requestLine.substr(0, sp1);
    r.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      std::string line = head.substr(pos, next - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        r.headers[lower(line.substr(0, colon))] = value;
      }
      pos = next + 2;
    }
    size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    while (c.buffered.size() < length) {
      if (!c.fill()) return false;
    }
    r.body = c.buffered.substr(0, length);
    c.buffered.erase(0, length);
    return true;
  }

  void serve(int fd, int connection) {
    Conn c{fd};
    std::string connectTarget;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
    while (!stopping_) {
      ServedRequest r;
      if (!readRequest(c, r)) break;
      r.connect = connectTarget;
      r.tls = c.ssl != nullptr;
      r.connection = connection;
      if (r.method == "CONNECT") {
        connectTarget = r.target;
        {
          std::lock_guard lock(mu_);
          requests_.push_back(r);
        }
        if (!tls_ || !c.send("HTTP/1.1 200 Connection established\r\n\r\n")) break;
        ssl.reset(SSL_new(tls_.get()));
        SSL_set_fd(ssl.get(), fd);
        if (SSL_accept(ssl.get()) != 1) break;  // the client refused our certificate
        c.ssl = ssl.get();
        continue;
      }
      {
        std::lock_guard lock(mu_);
        requests_.push_back(r);
      }
      ServedResponse resp = handler_(r);
      if (resp.hangUp) break;
      std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + resp.reason + "\r\n";
      for (auto const& [k, v] : resp.headers) out += k + ": " + v + "\r\n";
      out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n\r\n" + resp.body;
      if (!c.send(out) || resp.closeAfter) break;
    }
    if (ssl) SSL_shutdown(ssl.get());
    {
      std::lock_guard lock(mu_);
      std::erase(connections_, fd);  // before the number can be reused
    }
    ::close(fd);
    ++closed_;
  }

  Handler handler_;
  std::shared_ptr<SSL_CTX> tls_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> closed_{0};
  std::thread acceptThread_;
  mutable std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<int> connections_;
  int accepted_ = 0;
  std::vector<ServedRequest> requests_;
};

}  // namespace tarvenix::apiclient::testing
