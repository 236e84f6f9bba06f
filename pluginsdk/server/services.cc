/*
 * Answers the host's gRPC calls: protobuf requests become plain records, the provider handles
 * them, and its results are converted back. Apart from Stop, the provider handlers run through one
 * wrapper that counts the call and turns exceptions into diagnostics; the provider is made by the
 * first call that needs it. The two long-lived streams send nothing and sit in a shared registry,
 * so that shutdown can wait for them or end them itself. The controller's Shutdown wakes the
 * serving thread once its own answer is done.
 */
#include "pluginsdk/server/services.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pluginsdk/server/convert.h"

namespace tarvenix::pluginsdk::server {
namespace {

namespace pb = ::tfplugin5;

// Runs one provider call. Whatever the handler throws becomes an error
// diagnostic carrying its text, so the host shows it against the resource
// instead of reporting a broken plugin; the status stays OK.
template <typename Response, typename Call>
grpc::Status serveCall(LazyProvider& lazy, CallCounter& calls, std::string_view rpc, Response* out, Call&& call) {
  // Held until the function returns, so that making the provider on the first call counts as
  // running work too.
  CallCounter::Running running(calls);
  std::string failure;
  auto provider = lazy.Get();
  if (!provider) {
    failure = provider.error().message();
  } else {
    try {
      call(**provider);
      return grpc::Status::OK;
    } catch (std::exception const& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  }
  LogLine("[ERROR]", fmt::format("{}: {}", rpc, failure));
  // The handler may have thrown with the response half filled; clearing it leaves the diagnostic
  // as its only content.
  out->Clear();
  auto* diagnostic = out->add_diagnostics();
  diagnostic->set_severity(pb::Diagnostic::ERROR);
  // Protobuf string fields must hold valid UTF-8, while exception text can hold arbitrary bytes.
  diagnostic->set_summary(ToValidUtf8(failure));
  return grpc::Status::OK;
}

// Ends itself once, whichever comes first: the host cancelling, the host
// closing its side, or the server shutting down.
template <typename Base>
class IdleStream : public Base, public EndableStream {
 public:
  explicit IdleStream(StreamRegistry& streams) : streams_(streams) {}

  // Kept out of the constructor: once Add has succeeded, EndAll on another thread may call the
  // virtual End, which needs a fully built object. If the registry is already closed, the stream
  // is not stored and finishes at once with OK.
  void Register() {
    if (!streams_.Add(this)) End(grpc::Status::OK);
  }
  void End(grpc::Status status) override {
    // A reactor may be finished only once. A cancel, a failed read and EndAll can race here, and
    // the exchange lets just the first through, with its status.
    if (ended_.exchange(true)) return;
    // Must come before Finish: from then on OnDone may delete the stream, even on another thread,
    // so no member may be touched afterwards.
    streams_.Ended(this);
    this->Finish(std::move(status));
  }
  void OnCancel() override { End(grpc::Status::CANCELLED); }
  void OnDone() override {
    // Remove waits for the registry's lock, so an EndAll on another thread is done with this
    // pointer before the memory is freed.
    streams_.Remove(this);
    delete this;
  }

 private:
  StreamRegistry& streams_;
  std::atomic<bool> ended_{false};
};

class StdioStream final : public IdleStream<grpc::ServerWriteReactor<::plugin::StdioData>> {
 public:
  using IdleStream::IdleStream;
};

class BrokerStream final : public IdleStream<grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>> {
 public:
  // A read has to be pending for the host's closing of its side to be noticed. Each read reuses
  // in_, so the next one starts only after the last has been reported.
  explicit BrokerStream(StreamRegistry& streams) : IdleStream(streams) { StartRead(&in_); }
  void OnReadDone(bool ok) override {
    if (ok) {
      StartRead(&in_);
    } else {
      End(grpc::Status::OK);
    }
  }

 private:
  ::plugin::ConnInfo in_;
};

}  // namespace

void LogLine(std::string_view level, std::string_view message) {
  std::string line = fmt::format("{} {}\n", level, message);
  // One write per line keeps lines of concurrent calls apart.
  std::string_view rest = line;
  // A write may take only part of the line: if 4 of 10 bytes go out, the next round sends the
  // other 6. An interrupted write is retried; any other error, or no progress, drops the rest
  // instead of looping.
  while (!rest.empty()) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// ---- LazyProvider ----------------------------------------------------------

Result<std::shared_ptr<tfprotov5::ProviderServer>> LazyProvider::Get() {
  // The lambda lets no exception out, because call_once would then run it again on the next call.
  // As it stands, one attempt is made: callers arriving meanwhile block, and all of them get the
  // same provider or the same error.
  std::call_once(once_, [this] {
    try {
      provider_ = factory_();
      if (!provider_) failure_ = Error("the provider could not be created: no provider");
    } catch (std::exception const& e) {
      failure_ = Errorf("the provider could not be created: {}", e.what());
    } catch (...) {
      failure_ = Error("the provider could not be created: unknown error");
    }
    factory_ = nullptr;
    // Stored last, with release order, for IfCreated, which does not go through call_once: a
    // reader that sees true also sees the finished provider_.
    ready_.store(true, std::memory_order_release);
  });
  if (failure_) return *failure_;
  return provider_;
}

std::shared_ptr<tfprotov5::ProviderServer> LazyProvider::IfCreated() const {
  // Null also while the provider is still being made, and after its creation has failed.
  if (!ready_.load(std::memory_order_acquire)) return nullptr;
  return provider_;
}

// ---- ShutdownSignal, StreamRegistry ----------------------------------------

void ShutdownSignal::Notify() {
  {
    std::lock_guard lock(mu_);
    notified_ = true;
  }
  cv_.notify_all();
}

void ShutdownSignal::Wait() {
  std::unique_lock lock(mu_);
  // notified_ is not reset, so a Wait that starts after Notify returns at once.
  cv_.wait(lock, [this] { return notified_; });
}

bool StreamRegistry::Add(EndableStream* stream) {
  std::lock_guard lock(mu_);
  // Checked under the same lock that EndAll takes, so a stream is either in the set EndAll copies
  // or refused here.
  if (closed_) return false;
  streams_.insert(stream);
  live_.insert(stream);
  return true;
}

void StreamRegistry::Ended(EndableStream* stream) {
  {
    std::lock_guard lock(mu_);
    // The stream stays in streams_ because it is not deleted yet. EndAll may still meet it there,
    // and its second End does nothing.
    live_.erase(stream);
  }
  ended_.notify_all();
}

void StreamRegistry::Remove(EndableStream* stream) {
  {
    std::lock_guard lock(mu_);
    streams_.erase(stream);
    live_.erase(stream);
  }
  ended_.notify_all();
}

bool StreamRegistry::AnyOpen() {
  std::lock_guard lock(mu_);
  return !live_.empty();
}

bool StreamRegistry::WaitUntilAllEnded(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // The calling thread must not already hold mu_: the wait releases only one level of the
  // recursive lock, and other threads could then not report their streams as ending.
  return ended_.wait_for(lock, limit, [this] { return live_.empty(); });
}

void StreamRegistry::EndAll() {
  // Holding the lock keeps other threads from deleting streams meanwhile; a
  // stream whose OnDone runs inline removes (and deletes) only itself.
  std::lock_guard lock(mu_);
  closed_ = true;
  // Iterates over a copy because End may run Remove inline and erase from streams_. The lookup
  // before each End skips a pointer that has been removed in the meantime.
  std::vector<EndableStream*> open(streams_.begin(), streams_.end());
  for (auto* stream : open) {
    if (streams_.count(stream) != 0) stream->End(grpc::Status::OK);
  }
}

// ---- ProviderService -------------------------------------------------------

grpc::Status ProviderService::GetSchema(grpc::ServerContext*, pb::GetProviderSchema::Request const*,
                                        pb::GetProviderSchema::Response* out) {
  {
    std::lock_guard lock(schemaMu_);
    if (schema_ && out->ParseFromString(*schema_)) return grpc::Status::OK;
  }
  // Runs without schemaMu_, so simultaneous first calls may each build the schema; the first clean
  // result stored is kept.
  auto status = serveCall(provider_, calls_, "GetSchema", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.GetProviderSchema(), out);
  });
  // The status is OK even after a failure, so only the diagnostics tell. An answer with an error
  // is not cached and the next call asks the provider again; warnings do not prevent caching.
  bool clean = std::none_of(out->diagnostics().begin(), out->diagnostics().end(),
                            [](pb::Diagnostic const& d) { return d.severity() == pb::Diagnostic::ERROR; });
  if (clean) {
    std::string bytes = out->SerializeAsString();
    std::lock_guard lock(schemaMu_);
    if (!schema_) schema_ = std::move(bytes);
  }
  return status;
}

grpc::Status ProviderService::PrepareProviderConfig(grpc::ServerContext*,
                                                    pb::PrepareProviderConfig::Request const* in,
                                                    pb::PrepareProviderConfig::Response* out) {
  // Both conversions run inside the lambda, so an exception from either is reported just like one
  // from the provider. The handlers below follow the same pattern.
  return serveCall(provider_, calls_, "PrepareProviderConfig", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.PrepareProviderConfig(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::ValidateResourceTypeConfig(grpc::ServerContext*,
                                                         pb::ValidateResourceTypeConfig::Request const* in,
                                                         pb::ValidateResourceTypeConfig::Response* out) {
  return serveCall(provider_, calls_, "ValidateResourceTypeConfig", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.ValidateResourceTypeConfig(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::UpgradeResourceState(grpc::ServerContext*, pb::UpgradeResourceState::Request const* in,
                                                   pb::UpgradeResourceState::Response* out) {
  return serveCall(provider_, calls_, "UpgradeResourceState", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.UpgradeResourceState(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::Configure(grpc::ServerContext*, pb::Configure::Request const* in,
                                        pb::Configure::Response* out) {
  return serveCall(provider_, calls_, "Configure", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.Configure(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::ReadResource(grpc::ServerContext*, pb::ReadResource::Request const* in,
                                           pb::ReadResource::Response* out) {
  return serveCall(provider_, calls_, "ReadResource", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.ReadResource(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::PlanResourceChange(grpc::ServerContext*, pb::PlanResourceChange::Request const* in,
                                                 pb::PlanResourceChange::Response* out) {
  return serveCall(provider_, calls_, "PlanResourceChange", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.PlanResourceChange(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::ApplyResourceChange(grpc::ServerContext*, pb::ApplyResourceChange::Request const* in,
                                                  pb::ApplyResourceChange::Response* out) {
  // A throw discards the whole response, so a provider that wants to hand back a partly applied
  // state must return it together with its diagnostics.
  return serveCall(provider_, calls_, "ApplyResourceChange", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.ApplyResourceChange(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::ImportResourceState(grpc::ServerContext*, pb::ImportResourceState::Request const* in,
                                                  pb::ImportResourceState::Response* out) {
  return serveCall(provider_, calls_, "ImportResourceState", out, [&](tfprotov5::ProviderServer& p) {
    ToProto(p.ImportResourceState(FromProto(*in)), out);
  });
}

grpc::Status ProviderService::Stop(grpc::ServerContext*, pb::Stop::Request const*, pb::Stop::Response* out) {
  // Never waits for running calls, and makes no provider just to stop it.
  CallCounter::Running running(calls_);
  // Handled without serveCall because this response carries an error string, not diagnostics.
  auto provider = provider_.IfCreated();
  if (!provider) return grpc::Status::OK;
  try {
    out->set_error(ToValidUtf8(provider->Stop()));
  } catch (std::exception const& e) {
    out->set_error(ToValidUtf8(e.what()));
  } catch (...) {
    out->set_error("unknown error");
  }
  return grpc::Status::OK;
}

// ---- plugin system services ------------------------------------------------

grpc::ServerUnaryReactor* ControllerService::Shutdown(grpc::CallbackServerContext*, ::plugin::Empty const*,
                                                      ::plugin::Empty*) {
  LogLine("[DEBUG]", "plugin shutting down on the host's request");
  // The serving thread may leave as soon as it hears of the shutdown, so it
  // hears of it once the answer is on its way.
  class Answer final : public grpc::ServerUnaryReactor {
   public:
    explicit Answer(ShutdownSignal& signal) : signal_(signal) {}
    void OnDone() override {
      // Notify has to precede the delete, since signal_ is reached through this object.
      signal_.Notify();
      delete this;
    }

   private:
    ShutdownSignal& signal_;
  };
  auto* answer = new Answer(signal_);
  answer->Finish(grpc::Status::OK);
  return answer;
}

grpc::ServerWriteReactor<::plugin::StdioData>* StdioService::StreamStdio(grpc::CallbackServerContext*,
                                                                         ::plugin::Empty const*) {
  auto* stream = new StdioStream(streams_);
  stream->Register();
  return stream;
}

grpc::ServerBidiReactor<::plugin::ConnInfo, ::plugin::ConnInfo>* BrokerService::StartStream(
    grpc::CallbackServerContext*) {
  auto* stream = new BrokerStream(streams_);
  stream->Register();
  return stream;
}

}  // namespace tarvenix::pluginsdk::server
