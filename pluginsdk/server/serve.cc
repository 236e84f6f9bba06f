#include "pluginsdk/server/serve.h"

#include <signal.h>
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
#include "pluginsdk/server/listener.h"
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

struct SharedState {
  explicit SharedState(ProviderFactory factory) : provider(std::move(factory)) {}
  LazyProvider provider;
  CallCounter calls;
  ShutdownSignal shutdown;
  StreamRegistry streams;
};

// The gRPC server with its services, fed the connections of the listener.
struct RunningServer {
  RunningServer(SharedState& state, Listener listener)
      : provider(state.provider, state.calls),
        controller(state.shutdown),
        stdio(state.streams),
        broker(state.streams),
        listener(std::move(listener)) {}
  ProviderService provider;
  ControllerService controller;
  StdioService stdio;
  BrokerService broker;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor;
  // Last, so that it stops handing connections to the acceptor first.
  Listener listener;
};

std::unique_ptr<RunningServer> startServer(SharedState& state, Listener listener,
                                           std::shared_ptr<grpc::ServerCredentials> const& credentials) {
  auto running = std::make_unique<RunningServer>(state, std::move(listener));
  grpc::ServerBuilder builder;
  running->acceptor = builder.experimental().AddExternalConnectionAcceptor(
      grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, credentials);
  // The host sends and accepts messages of any size (large states and plans).
  builder.SetMaxReceiveMessageSize(INT_MAX);
  builder.SetMaxSendMessageSize(INT_MAX);
  builder.RegisterService(&running->provider);
  builder.RegisterService(&running->controller);
  builder.RegisterService(&running->stdio);
  builder.RegisterService(&running->broker);
  running->server = builder.BuildAndStart();
  if (!running->server) return nullptr;
  running->listener.ServeInto(*running->acceptor);
  return running;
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

  // No new connection from here on. The stdio and broker streams stay open
  // until the host goes; end them now so that they do not hold up the
  // shutdown.
  running.listener.Stop();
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
  UseKernelRandomness();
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

  // Only what the handshake line needs comes before it: the host waits for
  // the line, and its connection then waits in the listener's queue while
  // the TLS and gRPC set-up below follow.
  std::string_view clientCert = getEnv(kClientCertEnv).value_or("");
  std::optional<Certificate> cert;
  if (!clientCert.empty()) {
    LogLine("[INFO]", "configuring server automatic mTLS");
    if (auto ok = CheckCertificatesPem(clientCert); !ok) {
      LogLine("[ERROR]", fmt::format("plugin init error: {}", ok.error()));
      return 1;
    }
    auto made = GenerateCertificate();
    if (!made) {
      LogLine("[ERROR]", fmt::format("failed to generate server certificate: {}", made.error()));
      return 1;
    }
    cert = std::move(*made);
  }

  auto listener = Listener::Open(*range);
  if (!listener) {
    LogLine("[ERROR]", fmt::format("plugin init error: {}", listener.error()));
    return 1;
  }
  HandshakeLine line{.protocolVersion = choice.version,
                     .network = "tcp",
                     .address = fmt::format("127.0.0.1:{}", listener->Port()),
                     .serverCertDer = cert ? cert->certDer : std::string()};
  if (auto written = writeAll(STDOUT_FILENO, FormatHandshakeLine(line)); !written) {
    LogLine("[ERROR]", written.error().message());
    return 1;
  }
  // After the handshake the host reads stdout only to throw it away; send
  // anything printed there to the log instead.
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  LogLine("[DEBUG]", fmt::format("plugin address: network=tcp address={}", line.address));

  std::shared_ptr<grpc::ServerCredentials> credentials;
  if (cert) {
    grpc::SslServerCredentialsOptions options(GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
    options.pem_root_certs = std::string(clientCert);  // the host's certificate is the only trust root
    options.pem_key_cert_pairs.push_back({cert->keyPem, cert->certPem});
    credentials = grpc::SslServerCredentials(options);
  } else {
    credentials = grpc::InsecureServerCredentials();
  }
  SharedState state(std::move(factory));
  grpc::EnableDefaultHealthCheckService(true);
  auto running = startServer(state, std::move(*listener), credentials);
  if (!running) {
    LogLine("[ERROR]", "plugin init error: the gRPC server could not start");
    return 1;
  }
  if (auto* health = running->server->GetHealthCheckService()) health->SetServingStatus("plugin", true);

  state.shutdown.Wait();
  stopServing(*running, state);
  return 0;
}

}  // namespace tarvenix::pluginsdk::server
