#include "pluginsdk/server/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include <grpcpp/server_builder.h>

#include "pluginsdk/retry/retry.h"

namespace tarvenix::pluginsdk::server {
namespace {

// A listening socket on 127.0.0.1:port (0: any), or -1 when the port cannot
// be had. Another plugin process must never share the port, so it is bound
// without SO_REUSEPORT.
int listenOn(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Connections inherit it: calls are small messages answered at once.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

// Out of descriptors or memory for a moment: the connection stays queued.
bool outOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

Result<Listener> Listener::Open(PortRange range) {
  for (int port = range.min; port <= range.max; ++port) {
    int fd = listenOn(port);
    if (fd < 0) continue;
    if (int bound = boundPort(fd); bound != 0) return Listener(fd, bound);
    ::close(fd);
  }
  return Errorf("Couldn't bind plugin TCP listener on 127.0.0.1 ports {}-{}", range.min, range.max);
}

Listener::Listener(Listener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_), accepting_(std::move(other.accepting_)) {}

void Listener::Stop() {
  if (fd_ < 0) return;
  // Wakes the accepting thread: accept fails on a socket shut down.
  ::shutdown(fd_, SHUT_RDWR);
  if (accepting_.joinable()) accepting_.join();
  ::close(std::exchange(fd_, -1));
}

void Listener::ServeInto(grpc::experimental::ExternalConnectionAcceptor& acceptor) {
  accepting_ = std::thread([fd = fd_, &acceptor] {
    while (true) {
      int conn = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (conn < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
        if (outOfResources(errno)) {
          retry::SystemClock().Sleep(std::chrono::milliseconds(10));
          continue;
        }
        return;  // shut down
      }
      grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
      connection.listener_fd = fd;
      connection.fd = conn;  // gRPC owns it from here on
      acceptor.HandleNewConnection(&connection);
    }
  });
}

}  // namespace tarvenix::pluginsdk::server
