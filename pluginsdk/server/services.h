// The gRPC services of a plugin process: the provider (protocol 5) and the
// plugin system's controller, stdio stream and broker. Private to the server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include <grpcpp/grpcpp.h>

#include "common/result.h"
#include "pluginsdk/server/proto/go_plugin.grpc.pb.h"
#include "pluginsdk/server/proto/tfplugin5.grpc.pb.h"
#include "pluginsdk/server/serve.h"

namespace tarvenix::pluginsdk::server {

// Writes one line to standard error, where the host reads its log: the level
// tag ("[INFO]", "[ERROR]", ...) first, nothing before it.
void LogLine(std::string_view level, std::string_view message);

// Makes the provider on first use, so that start-up stays cheap. Thread-safe.
class LazyProvider {
 public:
  explicit LazyProvider(ProviderFactory factory) : factory_(std::move(factory)) {}
  Result<std::shared_ptr<tfprotov5::ProviderServer>> Get();
  // The provider if it has been made, else nullptr; never makes it.
  std::shared_ptr<tfprotov5::ProviderServer> IfCreated() const;

 private:
  ProviderFactory factory_;
  std::once_flag once_;
  std::shared_ptr<tfprotov5::ProviderServer> provider_;
  std::optional<Error> failure_;
  std::atomic<bool> ready_{false};
};

// Set by the controller's Shutdown, awaited by the serving thread.
class ShutdownSignal {
 public:
  void Notify();
  void Wait();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool notified_ = false;
};

// The provider calls running now, so that shutdown knows whether it may
// leave at once.
class CallCounter {
 public:
  class Running {
   public:
    explicit Running(CallCounter& calls) : calls_(calls) { calls_.running_.fetch_add(1); }
    ~Running() { calls_.running_.fetch_sub(1); }
    Running(Running const&) = delete;
    Running& operator=(Running const&) = delete;

   private:
    CallCounter& calls_;
  };
  bool Idle() const { return running_.load() == 0; }

 private:
  std::atomic<int> running_{0};
};

// A long-lived stream that the server ends itself when it shuts down.
class EndableStream {
 public:
  virtual ~EndableStream() = default;
  virtual void End(grpc::Status status) = 0;
};

// The open streams, so that shutdown need not wait for the host to cancel them.
class StreamRegistry {
 public:
  // False once shutting down: the caller ends its stream at once.
  bool Add(EndableStream* stream);
  // The stream is ending (cancelled by the host, or ended here) and is
  // removed once it is done.
  void Ended(EndableStream* stream);
  void Remove(EndableStream* stream);
  void EndAll();
  // Whether a stream is open and not ending.
  bool AnyOpen();
  // Waits until every open stream is ending (the host cancels them all when
  // it closes its connection); false when some are still open after `limit`.
  bool WaitUntilAllEnded(std::chrono::milliseconds limit);

 private:
  // Recursive: ending a stream may run its OnDone, and so Remove, at once on
  // the same thread.
  std::recursive_mutex mu_;
  std::condition_variable_any ended_;
  std::set<EndableStream*> streams_;  // not done yet
  std::set<EndableStream*> live_;     // and not ending either
  bool closed_ = false;
};

class ProviderService final : public ::tfplugin5::Provider::Service {
 public:
  explicit ProviderService(LazyProvider& provider, CallCounter& calls) : provider_(provider), calls_(calls) {}

  grpc::Status GetSchema(grpc::ServerContext*, ::tfplugin5::GetProviderSchema::Request const*,
                         ::tfplugin5::GetProviderSchema::Response*) override;
  grpc::Status PrepareProviderConfig(grpc::ServerContext*, ::tfplugin5::PrepareProviderConfig::Request const*,
                                     ::tfplugin5::PrepareProviderConfig::Response*) override;
  grpc::Status ValidateResourceTypeConfig(grpc::ServerContext*,
                                          ::tfplugin5::ValidateResourceTypeConfig::Request const*,
                                          ::tfplugin5::ValidateResourceTypeConfig::Response*) override;
  grpc::Status UpgradeResourceState(grpc::ServerContext*, ::tfplugin5::UpgradeResourceState::Request const*,
                                    ::tfplugin5::UpgradeResourceState::Response*) override;
  grpc::Status Configure(grpc::ServerContext*, ::tfplugin5::Configure::Request const*,
                         ::tfplugin5::Configure::Response*) override;
  grpc::Status ReadResource(grpc::ServerContext*, ::tfplugin5::ReadResource::Request const*,
                            ::tfplugin5::ReadResource::Response*) override;
  grpc::Status PlanResourceChange(grpc::ServerContext*, ::tfplugin5::PlanResourceChange::Request const*,
                                  ::tfplugin5::PlanResourceChange::Response*) override;
  grpc::Status ApplyResourceChange(grpc::ServerContext*, ::tfplugin5::ApplyResourceChange::Request const*,
                                   ::tfplugin5::ApplyResourceChange::Response*) override;
  grpc::Status ImportResourceState(grpc::ServerContext*, ::tfplugin5::ImportResourceState::Request const*,
                                   ::tfplugin5::ImportResourceState::Response*) override;
  grpc::Status Stop(grpc::ServerContext*, ::tfplugin5::Stop::Request const*,
                    ::tfplugin5::Stop::Response*) override;
  // ValidateDataSourceConfig and ReadDataSource stay unimplemented: the
  // provider declares no data sources, so the host never calls them.

 private:
  LazyProvider& provider_;
  CallCounter& calls_;
  std::mutex schemaMu_;
  // The first clean answer, serialized: making it costs less than a copy of
  // the message, and later calls (rare: one per process, as a rule) parse it.
  std::optional<std::string> schema_;
};

// Shutdown answers, then signals: the signal comes once the answer has been sent.
class ControllerService final : public ::plugin::GRPCController::CallbackService {
 public:
  explicit ControllerService(ShutdownSignal& signal) : signal_(signal) {}
  grpc::ServerUnaryReactor* Shutdown(grpc::CallbackServerContext*, ::plugin::Empty const*, ::plugin::Empty*) override;

 private:
  ShutdownSignal& signal_;
};

// The host opens the stdio stream right after connecting. Nothing is sent on
// it: the plugin writes its output to the real stderr, which the host logs.
class StdioService final : public ::plugin::GRPCStdio::CallbackService {
 public:
  explicit StdioService(StreamRegistry& streams) : streams_(streams) {}
  grpc::ServerWriteReactor<::plugin::StdioData>* StreamStdio(grpc::CallbackServerContext*,
                                                             ::plugin::Empty const*) override;

 private:
  StreamRegistry& streams_;
};

// The host opens the broker stream too; this provider offers no brokered
// connections, so what arrives is read and dropped.
class BrokerService final : public ::plugin::GRPCBroker::CallbackService {
 public:
  explicit BrokerService(StreamRegistry& streams) : streams_(streams) {}
  grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>* StartStream(
      grpc::CallbackServerContext*) override;

 private:
  StreamRegistry& streams_;
};

}  // namespace tarvenix::pluginsdk::server
