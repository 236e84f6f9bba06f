/*
 * Runs one accept thread plus one thread per client connection: each connection thread reads a
 * request head, refuses it or dials the upstream port, then relays bytes until both directions
 * end. The waits for incoming data also watch a wake pipe, so a single byte written to it ends
 * them all. The threads share the lists and the set of open sockets under one mutex. Stopping
 * joins the accept thread first, then shuts the sockets down, then joins the connection threads;
 * that order ensures no connection is added after the sweep.
 */
#include "tests/testing/fake_api/connect_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

// Checked before each read, so the head can pass it by one buffer: at exactly 65536 bytes, one
// more read of up to 16384 is still taken.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

// A send may take only part of the data, so this loops on what remains. MSG_NOSIGNAL turns a write
// to a closed peer into a false result; otherwise SIGPIPE could end the whole process.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Relayed TLS records are small and arrive in bursts; without this, Nagle's
// algorithm and delayed acknowledgements stall each burst for tens of ms.
void noDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
int connectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  noDelay(fd);
  return fd;
}

}  // namespace

// mu guards connections, openFds, connectTargets and refused. The ports and descriptors are set
// before the accept thread starts and only read after that, so they need no lock. The destructor
// closes the listener and the pipe; client and upstream sockets are closed by the threads that
// serve them.
struct ConnectProxy::Impl {
  int upstreamPort = 0;
  int listenFd = -1;
  int port = 0;
  int wakeRead = -1;   // becomes readable, for good, when the proxy stops
  int wakeWrite = -1;
  std::atomic<bool> stopping{false};
  std::thread acceptThread;

  mutable std::mutex mu;
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections;
  std::set<int> openFds;  // sockets of live connections, shut down on stop
  std::vector<std::string> connectTargets;
  std::vector<ProxyRequest> refused;

  ~Impl() {
    for (int fd : {listenFd, wakeRead, wakeWrite})
      if (fd >= 0) close(fd);
  }

  void acceptLoop();
  void serve(int client);
  void tunnel(int client, int upstream);
  // Waits until fd is readable or the proxy stops; false on stop or error.
  bool waitReadable(int fd);
  // Forgets fd before closing it, so that a stop never shuts down a reused number.
  void release(int fd) {
    {
      std::lock_guard lock(mu);
      openFds.erase(fd);
    }
    close(fd);
  }
};

bool ConnectProxy::Impl::waitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
  while (true) {
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The wake pipe is tested first, so a stop wins even when fd has data too.
    if (n < 0 || (fds[1].revents & POLLIN) != 0) return false;
    // A hangup or socket error counts as readable as well; the caller's next recv or accept then
    // reports it.
    return fds[0].revents != 0;
  }
}

void ConnectProxy::Impl::acceptLoop() {
  while (waitReadable(listenFd)) {
    int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // These errors concern a single attempt, so the loop goes on; any other error ends accepting
      // for good.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      return;
    }
    std::lock_guard lock(mu);
    if (stopping) {
      close(client);
      return;
    }
    noDelay(client);
    openFds.insert(client);
    // Join the connections that have ended, so that a long run does not pile them up.
    std::erase_if(connections, [](Connection& c) {
      if (!*c.done) return false;
      // Joining while holding mu cannot deadlock: done is set only after serve has returned, when
      // the thread no longer needs the lock.
      c.thread.join();
      return true;
    });
    // Shared between the thread and its list entry, because entries move within the vector while
    // the thread still has to reach the flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections.push_back({std::thread([this, client, done] {
                             serve(client);
                             *done = true;
                           }),
                           done});
  }
}

void ConnectProxy::Impl::serve(int client) {
  std::string head;
  size_t end = std::string::npos;
  char buf[16 * 1024];
  while (end == std::string::npos) {
    if (head.size() > kMaxHeaderBytes || !waitReadable(client)) {
      release(client);
      return;
    }
    ssize_t n = recv(client, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      release(client);
      return;
    }
    head.append(buf, static_cast<size_t>(n));
    end = head.find("\r\n\r\n");
  }
  // A client may send tunnel data right behind the head; those bytes are already consumed from the
  // socket, so they are kept here and forwarded before the relay starts.
  std::string rest = head.substr(end + 4);
  std::string line = head.substr(0, head.find("\r\n"));
  // For "CONNECT example.com:443 HTTP/1.1", sp1 is 7 and sp2 is 23, so the target is the 15
  // characters from index 8. With fewer than two spaces both strings stay empty, which selects the
  // 400 answer below.
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  std::string method, target;
  if (sp2 != std::string::npos) {
    method = line.substr(0, sp1);
    target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  }

  if (method != "CONNECT" || target.empty()) {
    {
      std::lock_guard lock(mu);
      refused.push_back({method, target});
    }
    std::string_view answer =
        method.empty() ? "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"
                       : "HTTP/1.1 405 Method Not Allowed\r\nAllow: CONNECT\r\nConnection: close\r\n"
                         "Content-Length: 0\r\n\r\n";
    sendAll(client, answer);
    release(client);
    return;
  }

  {
    // Recorded before dialling, so a target is listed even when the client then gets a 502.
    std::lock_guard lock(mu);
    connectTargets.push_back(target);
  }
  int upstream = connectLoopback(upstreamPort);
  if (upstream < 0) {
    sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    release(client);
    return;
  }
  {
    // Stop sets the flag before it takes mu. Either this check sees the flag, or the socket is in
    // openFds in time for Stop to shut it down.
    std::lock_guard lock(mu);
    if (stopping) {
      close(upstream);
      upstream = -1;
    } else {
      openFds.insert(upstream);
    }
  }
  if (upstream < 0) {
    release(client);
    return;
  }
  if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") &&
      (rest.empty() || sendAll(upstream, rest)))
    tunnel(client, upstream);
  release(upstream);
  release(client);
}

// Copies bytes both ways until both sides have finished sending; an end of
// stream on one side is passed on as a half-close to the other.
void ConnectProxy::Impl::tunnel(int client, int upstream) {
  bool clientOpen = true, upstreamOpen = true;
  char buf[16 * 1024];
  while (clientOpen || upstreamOpen) {
    // poll ignores negative descriptors. A side that has ended must be masked this way, since end
    // of stream stays readable and the loop would spin on it.
    pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0},
                     {upstreamOpen ? upstream : -1, POLLIN, 0},
                     {wakeRead, POLLIN, 0}};
    int n = poll(fds, 3, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[2].revents & POLLIN) != 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      int from = i == 0 ? client : upstream;
      int to = i == 0 ? upstream : client;
      ssize_t got = recv(from, buf, sizeof buf, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return;
      if (got == 0) {
        shutdown(to, SHUT_WR);
        (i == 0 ? clientOpen : upstreamOpen) = false;
        continue;
      }
      if (!sendAll(to, std::string_view(buf, static_cast<size_t>(got)))) return;
    }
  }
}

ConnectProxy::ConnectProxy(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The threads use a raw pointer to the Impl, so they must be joined before impl_ is destroyed.
ConnectProxy::~ConnectProxy() { Stop(); }

// On an early error return, the Impl destructor closes whatever was opened so far and skips
// descriptors still at -1.
Result<std::unique_ptr<ConnectProxy>> ConnectProxy::Start(int upstreamPort) {
  auto impl = std::make_unique<Impl>();
  impl->upstreamPort = upstreamPort;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    return Errorf("proxy: cannot make a pipe: {}", std::strerror(errno));
  impl->wakeRead = pipeFds[0];
  impl->wakeWrite = pipeFds[1];

  impl->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl->listenFd < 0) return Errorf("proxy: cannot make a socket: {}", std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the kernel choose a free port; getsockname below reads the choice back into addr.
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(impl->listenFd, 64) != 0 ||
      getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return Errorf("proxy: cannot listen on 127.0.0.1: {}", std::strerror(errno));
  impl->port = ntohs(addr.sin_port);

  // Moving the unique_ptr into the proxy does not move the Impl itself, so this pointer stays
  // valid for the thread.
  Impl* self = impl.get();
  impl->acceptThread = std::thread([self] { self->acceptLoop(); });
  return std::unique_ptr<ConnectProxy>(new ConnectProxy(std::move(impl)));
}

int ConnectProxy::Port() const { return impl_->port; }

std::string ConnectProxy::Url() const { return fmt::format("http://127.0.0.1:{}", impl_->port); }

std::vector<std::string> ConnectProxy::ConnectTargets() const {
  std::lock_guard lock(impl_->mu);
  return impl_->connectTargets;
}

std::vector<ProxyRequest> ConnectProxy::Refused() const {
  std::lock_guard lock(impl_->mu);
  return impl_->refused;
}

void ConnectProxy::Stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  char byte = 1;
  // One byte is enough for every thread: nobody reads it, so the pipe stays readable.
  [[maybe_unused]] ssize_t ignored = write(impl_->wakeWrite, &byte, 1);
  impl_->acceptThread.join();
  std::vector<Impl::Connection> connections;
  {
    std::lock_guard lock(impl_->mu);
    // Only shut down here, not closed: that wakes a thread blocked in send or recv, and the thread
    // then closes its own descriptor through release.
    for (int fd : impl_->openFds) shutdown(fd, SHUT_RDWR);
    connections.swap(impl_->connections);
  }
  // Joined without holding mu, because each thread takes it in release on its way out.
  for (auto& c : connections) c.thread.join();
}

}  // namespace tarvenix::fake_api
