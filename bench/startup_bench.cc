// Measures what Terraform pays for each plugin process it starts, step by
// step, as the host goes through them: exec to the handshake line, the line
// to a connected channel (the TLS handshake included), the first
// GetProviderSchema (the test host's decoding of the answer included, as the
// host decodes it too; with the answer's size on the wire), then the
// host's close (Shutdown, the connection closed) to the reaped exit, and the
// whole of it (what the test host spends opening its own streams left out);
// and the peak RSS of the process.
//
// The peak RSS is the plugin's own high-water mark (VmHWM), read just before
// the close, when the process has done all it will. The rusage of the reaped
// process (the second RSS line) also counts the pages the bench itself had at
// fork, so it never reads below the bench's own size.
//
//   startup_bench [--plugin PATH] [--runs N] [--plaintext]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "pluginsdk/server/convert.h"
#include "pluginsdk/server/proto/tfplugin5.pb.h"
#include "tests/testing/test_host/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// VmHWM of a running process, in KiB; 0 when unreadable.
long peakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Samples {
  std::vector<double> handshake, connect, schema, shutdown, closeToExit, total, rss, exitRss;
};

}  // namespace

int main(int argc, char** argv) {
  auto args = tarvenix::bench::ParseArgs(argc, argv, TARVENIX_DEFAULT_PLUGIN);
  if (!args) return 2;

  Samples s;
  int types = 0;
  size_t schemaBytes = 0;
  for (int run = 0; run < args->runs; ++run) {
    auto host = tarvenix::bench::StartPlugin(*args);
    if (!host) return 1;
    auto const connected = Clock::now();
    s.handshake.push_back(ms(host->TimeToHandshake()));
    s.connect.push_back(ms(host->TimeToConnected() - host->TimeToHandshake()));

    auto const asked = Clock::now();
    auto schema = host->GetSchema();
    s.schema.push_back(ms(Clock::now() - asked));
    if (!schema) {
      std::fprintf(stderr, "GetProviderSchema failed: %s\n", schema.error().message().c_str());
      return 1;
    }
    if (!schema->diagnostics.empty()) {
      std::fprintf(stderr, "GetProviderSchema answered a diagnostic: %s\n",
                   schema->diagnostics.front().summary.c_str());
      return 1;
    }
    types = static_cast<int>(schema->resourceSchemas.size());
    // The answer as the plugin sends it, encoded again from what was decoded.
    ::tfplugin5::GetProviderSchema::Response wire;
    tarvenix::pluginsdk::server::ToProto(*schema, &wire);
    schemaBytes = wire.ByteSizeLong();
    s.rss.push_back(static_cast<double>(peakRssKb(host->Pid())) / 1024.0);

    auto const closing = Clock::now();
    if (auto shut = host->Shutdown(); !shut) {
      std::fprintf(stderr, "Shutdown failed: %s\n", shut.error().message().c_str());
      return 1;
    }
    s.shutdown.push_back(ms(Clock::now() - closing));
    host->CloseConnection();
    auto exit = host->WaitForExit();
    auto const gone = Clock::now();
    if (!exit || exit->exitCode != 0) {
      std::fprintf(stderr, "the plugin did not exit cleanly: %s\n",
                   exit ? ("exit code " + std::to_string(exit->exitCode)).c_str() : exit.error().message().c_str());
      return 1;
    }
    s.closeToExit.push_back(ms(gone - closing));
    s.total.push_back(ms(host->TimeToConnected() + (gone - connected)));
    s.exitRss.push_back(static_cast<double>(exit->maxRssKb) / 1024.0);
  }

  std::printf("plugin: %s\nruns: %d, %s, %d resource types, GetProviderSchema answer %zu bytes\n\n",
              args->plugin.c_str(), args->runs, args->mtls ? "mutual TLS" : "plaintext", types, schemaBytes);
  using tarvenix::bench::PrintRow;
  using tarvenix::bench::StatsOf;
  tarvenix::bench::PrintHeader();
  PrintRow("exec to handshake line", "ms", StatsOf(s.handshake));
  PrintRow("handshake line to connected", "ms", StatsOf(s.connect));
  PrintRow("first GetProviderSchema", "ms", StatsOf(s.schema));
  PrintRow("Shutdown call", "ms", StatsOf(s.shutdown));
  PrintRow("host's close to reaped", "ms", StatsOf(s.closeToExit));
  PrintRow("exec to reaped", "ms", StatsOf(s.total));
  PrintRow("peak RSS (VmHWM)", "MiB", StatsOf(s.rss));
  PrintRow("peak RSS (rusage at exit)", "MiB", StatsOf(s.exitRss));
  return 0;
}
