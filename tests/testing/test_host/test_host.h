// A stand-in for Terraform in tests: starts a built plugin binary the way the
// host does (environment, magic cookie, one-off client certificate), reads its
// handshake line, connects over gRPC (mutual TLS with the plugin's certificate
// as the only root) and offers one call per protocol 5 RPC.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.h"
#include "pluginsdk/server/handshake.h"
#include "pluginsdk/tfprotov5/provider_server.h"

// The gRPC and generated protocol types stay in test_host.cc: tests that
// include this header do not compile them.
namespace grpc {
class Channel;
class ClientContext;
}  // namespace grpc

namespace tarvenix::testing::test_host {

namespace tfprotov5 = ::tarvenix::pluginsdk::tfprotov5;
using ::tarvenix::pluginsdk::server::HandshakeLine;

// Changes to the inherited environment: a value sets a variable, nullopt
// removes it. Applied after the host's own variables, so it can override them.
using Environment = std::map<std::string, std::optional<std::string>>;

struct StartOptions {
  Environment extraEnv;
  bool useMTLS = true;    // send PLUGIN_CLIENT_CERT and connect with TLS
  bool sendCookie = true;
  std::string protocolVersions = "5";
  // PLUGIN_MIN_PORT / PLUGIN_MAX_PORT; unset leaves both out (any free port).
  std::optional<std::pair<int, int>> portRange;
  // Open the stdio and broker streams after connecting, as the host does.
  bool openStreams = true;
  // Generous bounds that only keep a broken plugin from hanging a test.
  std::chrono::milliseconds handshakeTimeout{20000};
  std::chrono::milliseconds callTimeout{60000};
};

// The certificate and key a client presents in mutual TLS.
struct ClientIdentity {
  std::string certPem;
  std::string keyPem;
};
Result<ClientIdentity> NewClientIdentity();

struct ExitInfo {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  long maxRssKb = 0;  // peak resident set size of the plugin process
};

// What a plugin run to its end printed, for starts that are meant to fail.
struct RunResult {
  ExitInfo exit;
  std::string stdoutText;
  std::string stderrText;
};
Result<RunResult> RunUntilExit(std::string const& binaryPath, StartOptions const& options,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

class TestHost {
 public:
  static Result<std::unique_ptr<TestHost>> Start(std::string const& binaryPath, Environment extraEnv = {},
                                                 bool useMTLS = true);
  static Result<std::unique_ptr<TestHost>> Start(std::string const& binaryPath, StartOptions options);

  // Kills the plugin if it still runs.
  ~TestHost();
  TestHost(TestHost const&) = delete;
  TestHost& operator=(TestHost const&) = delete;

  HandshakeLine const& Handshake() const { return handshake_; }
  std::string const& HandshakeText() const { return handshakeText_; }
  // From just before the process was started until its handshake line arrived.
  std::chrono::nanoseconds TimeToHandshake() const { return timeToHandshake_; }
  // From the same start until the gRPC channel was connected (after the TLS
  // handshake, when the plugin serves TLS).
  std::chrono::nanoseconds TimeToConnected() const { return timeToConnected_; }
  pid_t Pid() const { return pid_; }
  ClientIdentity const& Identity() const { return identity_; }

  // ---- protocol 5 calls; a non-OK gRPC status is an error ----
  Result<tfprotov5::GetProviderSchemaResponse> GetSchema();
  Result<tfprotov5::PrepareProviderConfigResponse> PrepareProviderConfig(
      tfprotov5::PrepareProviderConfigRequest const& request);
  Result<tfprotov5::ValidateResourceTypeConfigResponse> ValidateResourceTypeConfig(
      tfprotov5::ValidateResourceTypeConfigRequest const& request);
  Result<tfprotov5::UpgradeResourceStateResponse> UpgradeResourceState(
      tfprotov5::UpgradeResourceStateRequest const& request);
  Result<tfprotov5::ConfigureResponse> Configure(tfprotov5::ConfigureRequest const& request);
  Result<tfprotov5::ReadResourceResponse> ReadResource(tfprotov5::ReadResourceRequest const& request);
  Result<tfprotov5::PlanResourceChangeResponse> PlanResourceChange(
      tfprotov5::PlanResourceChangeRequest const& request);
  Result<tfprotov5::ApplyResourceChangeResponse> ApplyResourceChange(
      tfprotov5::ApplyResourceChangeRequest const& request);
  Result<tfprotov5::ImportResourceStateResponse> ImportResourceState(
      tfprotov5::ImportResourceStateRequest const& request);
  // The provider's error text ("" on success).
  Result<std::string> Stop();

  // A client context with the configured call deadline.
  std::unique_ptr<grpc::ClientContext> NewContext() const;

  // ---- the plugin system's services ----
  Status Shutdown();  // GRPCController.Shutdown
  // What the host does when it is done with the plugin: Shutdown, then
  // CloseConnection. The process then ends by itself (WaitForExit reaps it);
  // no call may follow.
  Status Close();
  // Closes the host's side: its stdio and broker streams end, and the channel goes.
  void CloseConnection();
  Result<bool> HealthServing(std::string const& service = "plugin");

  // A further channel to the plugin; with TLS when the plugin serves it,
  // presenting `identity` (none: no client certificate).
  std::shared_ptr<grpc::Channel> OpenChannel(std::optional<ClientIdentity> const& identity) const;

  // ---- the process ----
  std::vector<std::string> StderrLines() const;
  std::string StderrText() const;
  // True once a stderr line containing `needle` has arrived; false on timeout
  // or when stderr closed without one.
  bool WaitForStderr(std::string_view needle, std::chrono::milliseconds timeout);
  void SendSignal(int signal) const;
  // Waits for the process to end and reaps it (once; later calls repeat the
  // answer). An error when it still runs after `timeout`.
  Result<ExitInfo> WaitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

 private:
  struct Stubs;  // the generated clients of the plugin's services

  TestHost();
  Status connect();
  void openStreams();
  void readStderr(int fd);

  StartOptions options_;
  ClientIdentity identity_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::optional<ExitInfo> exit_;
  HandshakeLine handshake_;
  std::string handshakeText_;
  std::chrono::nanoseconds timeToHandshake_{0};
  std::chrono::nanoseconds timeToConnected_{0};

  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<Stubs> stubs_;
  std::unique_ptr<grpc::ClientContext> stdioContext_;
  std::unique_ptr<grpc::ClientContext> brokerContext_;
  std::thread stdioReader_;
  std::thread brokerReader_;

  mutable std::mutex stderrMu_;
  std::condition_variable stderrCv_;
  std::vector<std::string> stderrLines_;
  bool stderrClosed_ = false;
  std::thread stderrReader_;
  std::thread stdoutDrain_;
};

}  // namespace tarvenix::testing::test_host
