#include "pluginsdk/server/serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <grpcpp/grpcpp.h>
#include <openssl/crypto.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/security/server_credentials.h>

#include "pluginsdk/server/handshake.h"
#include "pluginsdk/server/mtls.h"
#include "pluginsdk/server/services.h"

namespace tarvenix::pluginsdk::server {
namespace {

// How long shutdown lets running calls finish before it cancels them, and how
// long it waits for them after that before the process leaves regardless. The
// host kills the process 2 s after its Shutdown call.
constexpr auto kShutdownGrace = std::chrono::milliseconds(250);
constexpr auto kShutdownLimit = std::chrono::milliseconds(1250);
// How long an idle plugin waits, after answering Shutdown, for the host to
// close its connection (which ends the host's streams). The host does so at
// once; one that does not gets the full shutdown below.
constexpr auto kHostCloseWait = std::chrono::milliseconds(100);

std::optional<std::string_view> getEnv(std::string_view name) {
  char const* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// Terraform's Ctrl-C reaches the whole process group; the host then calls
// Stop and ends the plugin itself, so interrupts are counted out, not obeyed.
// A handler rather than SIG_IGN, so that programs the provider may run get
// the default disposition back.
//
// A write to a connection the peer has closed (libcurl runs without signals)
// must fail with EPIPE rather than end the process; the same kind of handler
// keeps SIGPIPE's default for programs the provider runs.
void ignoreInterruptsAndBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}

// Whether a port on 127.0.0.1 can be listened on now. gRPC's own bind failure
// still guards the race with other processes.
bool portIsFree(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return free;
}

struct SharedState {
  explicit SharedState(ProviderFactory factory) : provider(std::move(factory)) {}
  LazyProvider provider;
  CallCounter calls;
  ShutdownSignal shutdown;
  StreamRegistry streams;
};

// One gRPC server with its services; the services are made afresh for every
// attempt to bind, as a service belongs to one server.
struct RunningServer {
  explicit RunningServer(SharedState& state)
      : provider(state.provider, state.calls),
        controller(state.shutdown),
        stdio(state.streams),
        broker(state.streams) {}
  ProviderService provider;
  ControllerService controller;
  StdioService stdio;
  BrokerService broker;
  std::unique_ptr<grpc::Server> server;
  int port = 0;
};

std::unique_ptr<RunningServer> startServer(SharedState& state, int port,
                                           std::shared_ptr<grpc::ServerCredentials> const& credentials) {
  auto running = std::make_unique<RunningServer>(state);
  grpc::ServerBuilder builder;
  builder.AddListeningPort(fmt::format("127.0.0.1:{}", port), credentials, &running->port);
  // Another plugin process must never share this port.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // The host sends and accepts messages of any size (large states and plans).
  builder.SetMaxReceiveMessageSize(INT_MAX);
  builder.SetMaxSendMessageSize(INT_MAX);
  builder.RegisterService(&running->provider);
  builder.RegisterService(&running->controller);
  builder.RegisterService(&running->stdio);
  builder.RegisterService(&running->broker);
  running->server = builder.BuildAndStart();
  if (!running->server) return nullptr;
  if (running->port == 0) {
    running->server->Shutdown();
    return nullptr;
  }
  return running;
}

Result<std::unique_ptr<RunningServer>> startListening(SharedState& state, PortRange range,
                                              std::shared_ptr<grpc::ServerCredentials> const& credentials) {
  for (int port = range.min; port <= range.max; ++port) {
    if (port != 0 && !portIsFree(port)) continue;
    if (auto running = startServer(state, port, credentials)) return running;
  }
  return Errorf("Couldn't bind plugin TCP listener on 127.0.0.1 ports {}-{}", range.min, range.max);
}

Status writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errorf("writing the handshake line: {}", std::strerror(errno));
    text.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Leaves at once, without tearing the server down: Terraform starts and
// stops the plugin several times per command and waits for each exit, and
// the teardown of gRPC's threads and state would cost it several
// milliseconds every time, for nothing.
[[noreturn]] void exitNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

void stopServing(RunningServer& running, SharedState& state) {
  auto& streams = state.streams;
  // Shutdown has been answered. With no call running, nothing is left to
  // finish once the host has closed its connection, which ends its streams.
  if (state.calls.Idle() && streams.AnyOpen() && streams.WaitUntilAllEnded(kHostCloseWait) && state.calls.Idle())
    exitNow();

  // The stdio and broker streams stay open until the host goes; end them now
  // so that they do not hold up the shutdown.
  streams.EndAll();
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread stopper([&] {
    running.server->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(mu);
  if (!cv.wait_for(lock, kShutdownLimit, [&] { return done; })) {
    // A handler is still busy (a long wait of a resource, say). The host
    // would kill the process shortly anyway; leave now, successfully.
    LogLine("[WARN]", "calls still running at shutdown; exiting without waiting for them");
    std::_Exit(0);
  }
  lock.unlock();
  stopper.join();
}

}  // namespace

int Serve(ProviderFactory factory) {
  // The system's OpenSSL configuration file is not read: it costs the start-up
  // half a millisecond, and the plugin's TLS is the host's loopback connection
  // with its own one-off certificates (Go plugins read no such file either).
  // The process's first OpenSSL call decides this, so it comes first.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  ignoreInterruptsAndBrokenPipes();

  if (getEnv(kMagicCookieKey) != kMagicCookieValue) {
    auto const& message = kNotLaunchedByHostMessage;
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    return 1;
  }

  auto choice = NegotiateProtocolVersion(getEnv(kProtocolVersionsEnv).value_or(""));
  for (auto const& entry : choice.invalidEntries)
    LogLine("[WARN]", fmt::format("ignoring invalid plugin protocol version {:?} offered by the host", entry));
  if (!choice.offered)
    LogLine("[WARN]", fmt::format("the host offered protocol versions {:?}; this plugin serves version {}",
                                  std::string(getEnv(kProtocolVersionsEnv).value_or("")), choice.version));

  auto range = ParsePortRange(getEnv(kMinPortEnv), getEnv(kMaxPortEnv));
  if (!range) {
    LogLine("[ERROR]", fmt::format("plugin init error: {}", range.error()));
    return 1;
  }

  std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
  std::string serverCertDer;
  if (auto clientCert = getEnv(kClientCertEnv); clientCert && !clientCert->empty()) {
    LogLine("[INFO]", "configuring server automatic mTLS");
    if (auto ok = CheckCertificatesPem(*clientCert); !ok) {
      LogLine("[ERROR]", fmt::format("plugin init error: {}", ok.error()));
      return 1;
    }
    auto cert = GenerateCertificate();
    if (!cert) {
      LogLine("[ERROR]", fmt::format("failed to generate server certificate: {}", cert.error()));
      return 1;
    }
    grpc::SslServerCredentialsOptions options(GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
    options.pem_root_certs = std::string(*clientCert);  // the host's certificate is the only trust root
    options.pem_key_cert_pairs.push_back({cert->keyPem, cert->certPem});
    credentials = grpc::SslServerCredentials(options);
    serverCertDer = std::move(cert->certDer);
  }

  SharedState state(std::move(factory));
  grpc::EnableDefaultHealthCheckService(true);
  auto running = startListening(state, *range, credentials);
  if (!running) {
    LogLine("[ERROR]", fmt::format("plugin init error: {}", running.error()));
    return 1;
  }
  if (auto* health = (*running)->server->GetHealthCheckService()) health->SetServingStatus("plugin", true);

  HandshakeLine line{.protocolVersion = choice.version,
                     .network = "tcp",
                     .address = fmt::format("127.0.0.1:{}", (*running)->port),
                     .serverCertDer = std::move(serverCertDer)};
  LogLine("[DEBUG]", fmt::format("plugin address: network=tcp address={}", line.address));
  if (auto written = writeAll(STDOUT_FILENO, FormatHandshakeLine(line)); !written) {
    LogLine("[ERROR]", written.error().message());
    return 1;
  }
  // After the handshake the host reads stdout only to throw it away; send
  // anything printed there to the log instead.
  ::dup2(STDERR_FILENO, STDOUT_FILENO);

  state.shutdown.Wait();
  stopServing(**running, state);
  return 0;
}

}  // namespace tarvenix::pluginsdk::server
