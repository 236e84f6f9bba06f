/*
 * Starts a plugin binary as a child process, reads the handshake line it prints on stdout,
 * connects to the address in that line over gRPC and forwards typed protocol calls to it. Start
 * runs in a fixed order: environment, spawn, stderr reader, handshake line, stdout drain,
 * handshake checks, channel, streams. A failed step returns an error and drops the half-built
 * TestHost, whose destructor then cleans up what had been started. Background threads keep the
 * plugin's pipes and streams flowing; stderr lines are shared with callers under stderrMu_, and
 * exit_ records that the process has been reaped. RunUntilExit is the separate path for a plugin
 * expected to end by itself, with no connection made.
 */
#include "tests/testing/test_host/test_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include <fmt/format.h>
#include <grpcpp/generic/generic_stub.h>

#include "pluginsdk/server/convert.h"
#include "pluginsdk/server/mtls.h"

extern char** environ;

namespace tarvenix::testing::test_host {
namespace {

namespace server = ::tarvenix::pluginsdk::server;
using Clock = std::chrono::steady_clock;

// Variables the host sets itself; inherited values must not leak in.
std::set<std::string, std::less<>> const kHostVariables = {
    std::string(server::kMagicCookieKey), std::string(server::kProtocolVersionsEnv),
    std::string(server::kMinPortEnv),     std::string(server::kMaxPortEnv),
    std::string(server::kClientCertEnv),  "TF_REATTACH_PROVIDERS",
};

// Builds the child's environment in layers, where a later layer replaces an earlier one: inherited
// variables without the host's own, then the values the host sets, then extraEnv. Because extraEnv
// comes last, a test can replace or remove even the cookie or the client certificate.
std::vector<std::string> buildEnvironment(StartOptions const& options, ClientIdentity const* identity) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    if (kHostVariables.count(name) == 0) env[name] = std::string(entry.substr(eq + 1));
  }
  if (options.sendCookie) env[std::string(server::kMagicCookieKey)] = std::string(server::kMagicCookieValue);
  env[std::string(server::kProtocolVersionsEnv)] = options.protocolVersions;
  if (options.portRange) {
    env[std::string(server::kMinPortEnv)] = std::to_string(options.portRange->first);
    env[std::string(server::kMaxPortEnv)] = std::to_string(options.portRange->second);
  }
  // The certificate alone is handed over; the private key stays in this process.
  if (identity != nullptr) env[std::string(server::kClientCertEnv)] = identity->certPem;
  for (auto const& [name, value] : options.extraEnv) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(env.size());
  for (auto const& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// Whoever receives this owns the child, which must be reaped, and the read ends of both pipes,
// which must be closed.
struct Spawned {
  pid_t pid = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};

// Reads errno when called, so no call that may change errno should come between the failure and
// this.
std::string errnoText(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

// Starts the binary with no arguments, stdin from /dev/null and both output
// streams on pipes. The child is killed when the starting thread ends, so an
// aborted test leaves no plugin behind.
Result<Spawned> spawn(std::string const& binaryPath, std::vector<std::string> const& environment) {
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the plugin and of other children started at the same
  // time. The copies dup2 makes in the child do not carry the flag, so the plugin keeps its
  // standard streams.
  if (::pipe2(out, O_CLOEXEC) != 0) return Error(errnoText("pipe"));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return Error(errnoText("pipe"));
  }
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The argument and environment arrays are built before vfork because the child must not
  // allocate. They point into the caller's strings, which stay alive because the calling thread is
  // suspended until the child execs or exits.
  std::vector<char*> envp;
  for (auto const& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(binaryPath.c_str()), nullptr};
  pid_t parent = ::getpid();

  // vfork, as the host's own process start does (Go starts programs with a
  // clone that shares the parent's memory until exec): a fork would copy this
  // process's page tables, and the start-up benchmarks would time that copy.
  pid_t pid = ::vfork();
  if (pid == 0) {
    // The child shares the parent's memory: only system calls from here to
    // exec, and _exit on failure.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the starting process died before prctl took effect, no death signal would come; a changed
    // parent pid reveals that case and the child leaves.
    if (::getppid() != parent) ::_exit(127);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  // The close calls below may overwrite errno, so the vfork result is kept for the error text.
  int forkErrno = errno;
  // The parent's write ends must go as well: a pipe reports end of file once its last writer is
  // closed, and the readers in this file rely on that to finish.
  if (devNull >= 0) ::close(devNull);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    errno = forkErrno;
    return Error(errnoText("fork"));
  }
  // A failed execve is not reported here. With a wrong path spawn still succeeds, the child exits
  // with 127, and the caller sees stdout close without a handshake line or, in RunUntilExit, an
  // exit code of 127.
  return Spawned{pid, out[0], err[0]};
}

// Waits on a pidfd, which becomes readable when the process ends, because wait4 has no timeout.
// Polling does not reap, so after a timeout the process can be waited for again; after success the
// pid is used up.
Result<ExitInfo> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return Error(errnoText("pidfd_open"));
  pollfd p{pidfd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  ::close(pidfd);
  if (ready == 0) return Errorf(ErrorKind::kTimeout, "plugin process {} still runs after {} ms", pid, timeout.count());
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return Error(errnoText("wait4"));
  // The defaults tell the two endings apart: exit status 3 gives exitCode 3 and signal 0, while
  // death by SIGKILL gives exitCode -1 and signal 9.
  ExitInfo info;
  if (WIFEXITED(status)) info.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) info.signal = WTERMSIG(status);
  info.maxRssKb = usage.ru_maxrss;
  return info;
}

// Clamps at zero because poll takes a negative timeout as "wait forever". Fractions are cut off,
// so 0.9 ms left counts as 0 and poll just checks once.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads up to the first line feed. Error on timeout or when the pipe closes first.
Result<std::string> readLine(int fd, Clock::time_point deadline) {
  std::string line;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Errorf(ErrorKind::kTimeout, "no handshake line in time (read so far: {:?})", line);
    char c;
    // Reading one byte at a time leaves whatever follows the line feed in the pipe. The deadline
    // is fixed, so a plugin that trickles out bytes cannot extend the wait.
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errorf("plugin closed stdout before its handshake line (read: {:?})", line);
    if (c == '\n') return line;
    line += c;
  }
}

grpc::ChannelArguments channelArguments() {
  grpc::ChannelArguments args;
  // As the host: no size limits, and TLS names the server "localhost".
  args.SetMaxReceiveMessageSize(INT_MAX);
  args.SetMaxSendMessageSize(INT_MAX);
  // The channel target is a socket path or a numeric address, so the name to check against the
  // plugin's certificate has to be given separately.
  args.SetSslTargetNameOverride("localhost");
  // Every channel makes its own connection, so identities never mix.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return args;
}

}  // namespace

Result<ClientIdentity> NewClientIdentity() {
  auto cert = server::GenerateCertificate();
  if (!cert) return cert.error();
  return ClientIdentity{cert->certPem, cert->keyPem};
}

// Collects both output streams until they close, then waits for the process, with one deadline for
// both phases. Both pipes are read in the same loop because a plugin blocked on a full stderr pipe
// would never finish while the host waited on stdout.
Result<RunResult> RunUntilExit(std::string const& binaryPath, StartOptions const& options,
                               std::chrono::milliseconds timeout) {
  std::optional<ClientIdentity> identity;
  if (options.useMTLS) {
    auto made = NewClientIdentity();
    if (!made) return made.error();
    identity = std::move(*made);
  }
  auto spawned = spawn(binaryPath, buildEnvironment(options, identity ? &*identity : nullptr));
  if (!spawned) return spawned.error();

  RunResult result;
  auto deadline = Clock::now() + timeout;
  pollfd fds[2] = {{spawned->stdoutFd, POLLIN, 0}, {spawned->stderrFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.stdoutText, &result.stderrText};
  int open = 2;
  while (open > 0) {
    int ready = ::poll(fds, 2, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the deadline passed. What was read so far is kept for the error text.
    if (ready <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // poll ignores negative descriptors, which is how a closed stream drops out while the other
      // is still read. Any event leads to a read, since a hang-up can arrive without POLLIN and
      // the read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  // Closed pipes do not prove that the process ended, so it is still waited for. If the deadline
  // has passed the timeout is 0, which still accepts a process that has already exited.
  auto exit = waitForExit(spawned->pid, std::chrono::milliseconds(remainingMs(deadline)));
  // The process is killed and then reaped, so a plugin that hangs does not remain as a zombie in
  // the test process.
  if (!exit) {
    ::kill(spawned->pid, SIGKILL);
    (void)waitForExit(spawned->pid, std::chrono::milliseconds(5000));
    return Errorf(ErrorKind::kTimeout, "plugin did not exit: {}; stderr: {}", exit.error(), result.stderrText);
  }
  result.exit = *exit;
  return result;
}

Result<std::unique_ptr<TestHost>> TestHost::Start(std::string const& binaryPath, Environment extraEnv, bool useMTLS) {
  StartOptions options;
  options.extraEnv = std::move(extraEnv);
  options.useMTLS = useMTLS;
  return Start(binaryPath, std::move(options));
}

Result<std::unique_ptr<TestHost>> TestHost::Start(std::string const& binaryPath, StartOptions options) {
  std::unique_ptr<TestHost> host(new TestHost());
  host->options_ = std::move(options);
  if (host->options_.useMTLS) {
    auto identity = NewClientIdentity();
    if (!identity) return identity.error();
    host->identity_ = std::move(*identity);
  }
  auto environment = buildEnvironment(host->options_, host->options_.useMTLS ? &host->identity_ : nullptr);

  // Taken before spawn, so both the handshake time and the handshake deadline include process
  // creation.
  auto started = Clock::now();
  auto spawned = spawn(binaryPath, environment);
  if (!spawned) return spawned.error();
  host->pid_ = spawned->pid;
  host->stdoutFd_ = spawned->stdoutFd;
  // Starts before the wait for the handshake, since a plugin that logs a lot could otherwise block
  // on a full stderr pipe and never print its line. The thread holds a raw pointer: the host stays
  // at one heap address and its destructor joins the thread.
  host->stderrReader_ = std::thread([h = host.get(), fd = spawned->stderrFd] { h->readStderr(fd); });

  auto line = readLine(host->stdoutFd_, started + host->options_.handshakeTimeout);
  // The text holds what the reader thread has stored by now, so the plugin's last lines may not be
  // in it yet.
  if (!line) return Errorf("{}; stderr: {}", line.error(), host->StderrText());
  host->timeToHandshake_ = Clock::now() - started;
  host->handshakeText_ = *line;
  // Whatever follows on stdout is read and dropped, as the host does.
  host->stdoutDrain_ = std::thread([fd = host->stdoutFd_] {
    char buf[4096];
    while (true) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
  });

  auto parsed = server::ParseHandshakeLine(*line);
  if (!parsed) return parsed.error();
  host->handshake_ = std::move(*parsed);
  if (host->handshake_.coreVersion != server::kCoreProtocolVersion)
    return Errorf("Incompatible core API version with plugin. Plugin version: {}, Core version: {}",
                  host->handshake_.coreVersion, server::kCoreProtocolVersion);
  if (host->handshake_.protocol != "grpc")
    return Errorf("plugin offers protocol {:?}; only grpc is supported", host->handshake_.protocol);
  if (host->handshake_.network != "tcp" && host->handshake_.network != "unix")
    return Errorf("Unknown address type: {}", host->handshake_.network);
  // OpenChannel chooses plaintext when the handshake has no certificate, so without this check a
  // request for mutual TLS would silently become an unencrypted connection.
  if (host->options_.useMTLS && host->handshake_.serverCertDer.empty())
    return Errorf("plugin sent no certificate although the host asked for mutual TLS");

  if (auto connected = host->connect(); !connected)
    return Errorf("{}; stderr: {}", connected.error(), host->StderrText());
  if (host->options_.openStreams) host->openStreams();
  return host;
}

// Also runs for a host whose Start failed halfway, hence the test before each step. Streams are
// cancelled before their readers are joined, or the joins could block. The process is killed
// before the pipe threads are joined, because they end when the pipes close. stdoutFd_ is closed
// last, since the drain thread reads from it.
TestHost::~TestHost() {
  if (stdioContext_) stdioContext_->TryCancel();
  if (brokerContext_) brokerContext_->TryCancel();
  if (stdioReader_.joinable()) stdioReader_.join();
  if (brokerReader_.joinable()) brokerReader_.join();
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    (void)WaitForExit(std::chrono::milliseconds(20000));
  }
  if (stderrReader_.joinable()) stderrReader_.join();
  if (stdoutDrain_.joinable()) stdoutDrain_.join();
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

std::shared_ptr<grpc::Channel> TestHost::OpenChannel(std::optional<ClientIdentity> const& identity) const {
  std::string target = handshake_.network == "unix" ? "unix:" + handshake_.address : "ipv4:" + handshake_.address;
  std::shared_ptr<grpc::ChannelCredentials> credentials;
  // The plugin's handshake decides on TLS, not the identity passed in. A test can therefore reach
  // a TLS plugin without a client certificate, or with a different one, to see how it responds.
  if (handshake_.serverCertDer.empty()) {
    credentials = grpc::InsecureChannelCredentials();
  } else {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = server::CertificateDerToPem(handshake_.serverCertDer).value_or("");
    if (identity) {
      ssl.pem_private_key = identity->keyPem;
      ssl.pem_cert_chain = identity->certPem;
    }
    credentials = grpc::SslCredentials(ssl);
  }
  return grpc::CreateCustomChannel(target, credentials, channelArguments());
}

Status TestHost::connect() {
  channel_ = OpenChannel(options_.useMTLS ? std::optional(identity_) : std::nullopt);
  // gRPC channels connect lazily; waiting here makes a failed connection or TLS handshake show up
  // in Start rather than in the first call. The wait gets a full handshakeTimeout of its own, on
  // top of the time spent on the handshake line.
  if (!channel_->WaitForConnected(std::chrono::system_clock::now() + options_.handshakeTimeout))
    return Errorf(ErrorKind::kTransport, "could not connect to the plugin at {}", handshake_.address);
  provider_ = ::tfplugin5::Provider::NewStub(channel_);
  controller_ = ::plugin::GRPCController::NewStub(channel_);
  stdio_ = ::plugin::GRPCStdio::NewStub(channel_);
  broker_ = ::plugin::GRPCBroker::NewStub(channel_);
  return {};
}

void TestHost::openStreams() {
  // Both contexts exist before the threads start, so a later cancel has something to act on. They
  // carry no deadline, unlike those from NewContext, because the streams should last as long as
  // the connection.
  stdioContext_ = std::make_unique<grpc::ClientContext>();
  brokerContext_ = std::make_unique<grpc::ClientContext>();
  stdioReader_ = std::thread([this] {
    auto reader = stdio_->StreamStdio(stdioContext_.get(), ::plugin::Empty());
    ::plugin::StdioData data;
    // Messages are dropped. Read returns false once the stream is cancelled or the plugin ends it,
    // and that lets the thread finish.
    while (reader->Read(&data)) {
    }
    (void)reader->Finish();
  });
  brokerReader_ = std::thread([this] {
    auto stream = broker_->StartStream(brokerContext_.get());
    ::plugin::ConnInfo info;
    while (stream->Read(&info)) {
    }
    (void)stream->Finish();
  });
}

// Makes a new context for each call, as gRPC does not allow one to be reused. The deadline starts
// now, so create it right before the call.
std::unique_ptr<grpc::ClientContext> TestHost::NewContext() const {
  auto context = std::make_unique<grpc::ClientContext>();
  context->set_deadline(std::chrono::system_clock::now() + options_.callTimeout);
  return context;
}

namespace {

using ProviderStub = ::tfplugin5::Provider::Stub;
// Message is the generated wrapper of one RPC. Its nested Request and Response fix the method's
// signature, so the wrapper must be named explicitly when invoke is called.
template <typename Message>
using ProviderMethod = grpc::Status (ProviderStub::*)(grpc::ClientContext*, typename Message::Request const&,
                                                      typename Message::Response*);

// The code appears as a number: a Configure call that passes its deadline reads "Configure: gRPC
// status 4: ..." followed by gRPC's message.
Error statusError(std::string_view rpc, grpc::Status const& status) {
  return Errorf(ErrorKind::kTransport, "{}: gRPC status {}: {}", rpc, static_cast<int>(status.error_code()),
                status.error_message());
}

// Record request -> message -> RPC -> message -> record response.
template <typename Message, typename Record>
auto invoke(ProviderStub& stub, std::unique_ptr<grpc::ClientContext> context, std::string_view rpc,
            ProviderMethod<Message> method, Record const& request)
    -> Result<decltype(server::FromProto(std::declval<typename Message::Response const&>()))> {
  typename Message::Request message;
  server::ToProto(request, &message);
  typename Message::Response response;
  grpc::Status status = (stub.*method)(context.get(), message, &response);
  // The gRPC status alone decides between error and value. Problems the provider reports inside
  // its response come back as part of a successful result.
  if (!status.ok()) return statusError(rpc, status);
  return server::FromProto(response);
}

}  // namespace

Result<tfprotov5::GetProviderSchemaResponse> TestHost::GetSchema() {
  ::tfplugin5::GetProviderSchema::Response response;
  // The temporary context lives until the end of this full expression, which is long enough
  // because the call is synchronous.
  auto status = provider_->GetSchema(NewContext().get(), {}, &response);
  if (!status.ok()) return statusError("GetSchema", status);
  return server::FromProto(response);
}

Result<tfprotov5::PrepareProviderConfigResponse> TestHost::PrepareProviderConfig(
    tfprotov5::PrepareProviderConfigRequest const& request) {
  return invoke<::tfplugin5::PrepareProviderConfig>(*provider_, NewContext(), "PrepareProviderConfig",
                                                    &ProviderStub::PrepareProviderConfig, request);
}

Result<tfprotov5::ValidateResourceTypeConfigResponse> TestHost::ValidateResourceTypeConfig(
    tfprotov5::ValidateResourceTypeConfigRequest const& request) {
  return invoke<::tfplugin5::ValidateResourceTypeConfig>(*provider_, NewContext(), "ValidateResourceTypeConfig",
                                                         &ProviderStub::ValidateResourceTypeConfig, request);
}

Result<tfprotov5::UpgradeResourceStateResponse> TestHost::UpgradeResourceState(
    tfprotov5::UpgradeResourceStateRequest const& request) {
  return invoke<::tfplugin5::UpgradeResourceState>(*provider_, NewContext(), "UpgradeResourceState",
                                                   &ProviderStub::UpgradeResourceState, request);
}

Result<tfprotov5::ConfigureResponse> TestHost::Configure(tfprotov5::ConfigureRequest const& request) {
  return invoke<::tfplugin5::Configure>(*provider_, NewContext(), "Configure", &ProviderStub::Configure, request);
}

Result<tfprotov5::ReadResourceResponse> TestHost::ReadResource(tfprotov5::ReadResourceRequest const& request) {
  return invoke<::tfplugin5::ReadResource>(*provider_, NewContext(), "ReadResource", &ProviderStub::ReadResource,
                                           request);
}

Result<tfprotov5::PlanResourceChangeResponse> TestHost::PlanResourceChange(
    tfprotov5::PlanResourceChangeRequest const& request) {
  return invoke<::tfplugin5::PlanResourceChange>(*provider_, NewContext(), "PlanResourceChange",
                                                 &ProviderStub::PlanResourceChange, request);
}

Result<tfprotov5::ApplyResourceChangeResponse> TestHost::ApplyResourceChange(
    tfprotov5::ApplyResourceChangeRequest const& request) {
  return invoke<::tfplugin5::ApplyResourceChange>(*provider_, NewContext(), "ApplyResourceChange",
                                                  &ProviderStub::ApplyResourceChange, request);
}

Result<tfprotov5::ImportResourceStateResponse> TestHost::ImportResourceState(
    tfprotov5::ImportResourceStateRequest const& request) {
  return invoke<::tfplugin5::ImportResourceState>(*provider_, NewContext(), "ImportResourceState",
                                                  &ProviderStub::ImportResourceState, request);
}

// Failure has two forms: an error result when the RPC itself fails, and a successful result with
// non-empty text when the provider reports a problem. Callers need to look at both.
Result<std::string> TestHost::Stop() {
  ::tfplugin5::Stop::Response response;
  auto context = NewContext();
  auto status = provider_->Stop(context.get(), ::tfplugin5::Stop::Request(), &response);
  if (!status.ok()) return statusError("Stop", status);
  return response.error();
}

Status TestHost::Shutdown() {
  ::plugin::Empty response;
  auto context = NewContext();
  auto status = controller_->Shutdown(context.get(), ::plugin::Empty(), &response);
  if (!status.ok()) return statusError("Shutdown", status);
  return {};
}

// The connection is closed even if Shutdown fails, and the caller still gets the Shutdown status.
Status TestHost::Close() {
  auto shutdown = Shutdown();
  CloseConnection();
  return shutdown;
}

// The order matters: the reader threads use the stubs and contexts, so they are cancelled and
// joined before the stubs and the channel are released. Afterwards the stub pointers are null, so
// the RPC methods must not be called, but the process methods still work.
void TestHost::CloseConnection() {
  if (stdioContext_) stdioContext_->TryCancel();
  if (brokerContext_) brokerContext_->TryCancel();
  if (stdioReader_.joinable()) stdioReader_.join();
  if (brokerReader_.joinable()) brokerReader_.join();
  provider_.reset();
  controller_.reset();
  stdio_.reset();
  broker_.reset();
  channel_.reset();
}

Result<bool> TestHost::HealthServing(std::string const& service) {
  // grpc.health.v1.Health/Check by hand: HealthCheckRequest{service = 1},
  // HealthCheckResponse{status = 1}, SERVING = 1.
  std::string request;
  // Tag 0x0a is field 1 with a length-delimited value, followed by a one-byte length and the name:
  // "plugin" is sent as 0a 06 and its six letters. A single length byte covers names up to 127
  // bytes.
  request += '\x0a';
  request += static_cast<char>(service.size());
  request += service;
  grpc::ByteBuffer requestBuffer;
  grpc::Slice slice(request);
  requestBuffer = grpc::ByteBuffer(&slice, 1);
  grpc::GenericStub stub(channel_);
  grpc::ByteBuffer responseBuffer;
  auto context = NewContext();
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  grpc::Status status;
  // The generic stub is asynchronous, and its callback writes to locals of this function. The
  // function must therefore not return before done is set; the deadline in the context bounds that
  // wait.
  stub.UnaryCall(context.get(), "/grpc.health.v1.Health/Check", grpc::StubOptions(), &requestBuffer,
                 &responseBuffer, [&](grpc::Status s) {
                   std::lock_guard lock(mu);
                   status = std::move(s);
                   done = true;
                   // Notifying while the lock is held keeps the waiting thread from returning and
                   // destroying cv while notify_all still runs.
                   cv.notify_all();
                 });
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return done; });
  if (!status.ok()) return statusError("Health/Check", status);
  std::vector<grpc::Slice> slices;
  (void)responseBuffer.Dump(&slices);
  std::string bytes;
  // gRPC may deliver the payload in several slices, so they are joined before the comparison.
  for (auto const& s : slices) bytes.append(reinterpret_cast<char const*>(s.begin()), s.size());
  // 08 is the tag of field 1 as a varint and 01 is SERVING. The match is exact, so NOT_SERVING (08
  // 02) or an empty message gives false, while a failed call has already returned an error.
  return bytes == std::string("\x08\x01", 2);
}

// Thread body that splits stderr into lines. A partial line stays in pending until its line feed
// arrives: reads of "ab\ncd" and "ef\n" store "ab" and then "cdef". The lock is taken after read
// returns, so callers are not held up while the plugin is silent.
void TestHost::readStderr(int fd) {
  std::string pending;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    std::lock_guard lock(stderrMu_);
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
      stderrLines_.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
    stderrCv_.notify_all();
  }
  ::close(fd);
  std::lock_guard lock(stderrMu_);
  // Keeps a last line that has no line feed, such as the message of a plugin that died while
  // writing.
  if (!pending.empty()) stderrLines_.push_back(pending);
  // Set after the last line is stored, so a waiter that sees it knows that no more lines will
  // come.
  stderrClosed_ = true;
  stderrCv_.notify_all();
}

std::vector<std::string> TestHost::StderrLines() const {
  // The reader thread may be appending, so a copy is returned rather than a reference.
  std::lock_guard lock(stderrMu_);
  return stderrLines_;
}

std::string TestHost::StderrText() const {
  std::lock_guard lock(stderrMu_);
  std::string text;
  for (auto const& line : stderrLines_) text += line + "\n";
  return text;
}

bool TestHost::WaitForStderr(std::string_view needle, std::chrono::milliseconds timeout) {
  std::unique_lock lock(stderrMu_);
  // The search covers lines stored since the start, so a line that arrived before this call counts
  // too. The needle must lie within one line, and a line without its line feed is not visible
  // until stderr closes.
  return stderrCv_.wait_for(lock, timeout, [&] {
    for (auto const& line : stderrLines_)
      if (line.find(needle) != std::string::npos) return true;
    // A closed stderr ends the wait early without a match, so the lines are searched once more
    // below to tell the two outcomes apart. The lock is still held there.
    return stderrClosed_;
  }) && std::any_of(stderrLines_.begin(), stderrLines_.end(),
                    [&](std::string const& line) { return line.find(needle) != std::string::npos; });
}

void TestHost::SendSignal(int signal) const {
  // Once the process is reaped its pid may belong to another one, and kill with pid -1 would
  // signal every process the caller is allowed to reach.
  if (pid_ > 0 && !exit_) ::kill(pid_, signal);
}

// A process can be reaped just once, so the answer is stored for later calls and to tell
// SendSignal and the destructor that the pid is no longer theirs. After a timeout nothing is
// stored, and the caller may wait again.
Result<ExitInfo> TestHost::WaitForExit(std::chrono::milliseconds timeout) {
  if (exit_) return *exit_;
  auto info = waitForExit(pid_, timeout);
  if (!info) return info.error();
  exit_ = *info;
  return *exit_;
}

}  // namespace tarvenix::testing::test_host
