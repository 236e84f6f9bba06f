// The plugin's listening socket. It is opened before anything else, so that
// the handshake line can go out at once: the host only needs an address that
// accepts connections, and the ones it opens wait in the socket's queue until
// the gRPC server behind it has started.
#pragma once

#include <thread>

#include "common/result.h"
#include "pluginsdk/server/handshake.h"

namespace grpc::experimental {
class ExternalConnectionAcceptor;
}

namespace tarvenix::pluginsdk::server {

class Listener {
 public:
  // Listens on the first port of the range on 127.0.0.1 that can be bound
  // (both bounds 0: a port the system picks).
  static Result<Listener> Open(PortRange range);

  Listener(Listener&& other) noexcept;
  Listener& operator=(Listener&&) = delete;
  ~Listener() { Stop(); }

  int Port() const { return port_; }

  // From now on, on a thread of its own, hands every connection (queued
  // ones first) to `acceptor`, which must outlive the listener.
  void ServeInto(grpc::experimental::ExternalConnectionAcceptor& acceptor);
  // Stops accepting and closes the socket; the connections handed over stay.
  void Stop();

 private:
  Listener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  int port_ = 0;
  std::thread accepting_;
};

}  // namespace tarvenix::pluginsdk::server
