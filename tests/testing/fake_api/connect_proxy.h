// A loopback HTTP proxy that tunnels every CONNECT, whatever host it names,
// to one upstream port on 127.0.0.1, and records the hosts asked for. Other
// proxy requests are refused with 405 and recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace tarvenix::fake_api {

// A request line the proxy refused.
struct ProxyRequest {
  std::string method;  // empty when the request line could not be read
  std::string target;
};

class ConnectProxy {
 public:
  // Listens on 127.0.0.1 with an ephemeral port; tunnels to 127.0.0.1:upstreamPort.
  static Result<std::unique_ptr<ConnectProxy>> Start(int upstreamPort);

  ~ConnectProxy();  // stops: closes the listener and every tunnel, joins the threads
  ConnectProxy(ConnectProxy const&) = delete;
  ConnectProxy& operator=(ConnectProxy const&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>", the value for HTTPS_PROXY.
  std::string Url() const;

  // The "host:port" of every CONNECT, in arrival order.
  std::vector<std::string> ConnectTargets() const;
  // Every request that was not a CONNECT, in arrival order.
  std::vector<ProxyRequest> Refused() const;

  // Idempotent.
  void Stop();

 private:
  struct Impl;
  explicit ConnectProxy(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenix::fake_api
