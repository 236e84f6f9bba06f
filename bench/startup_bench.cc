// Measures what Terraform pays for each plugin process it starts: the time
// from exec to the handshake line, the first GetSchema call (the provider is
// made on it, with every registered type converted), and the peak RSS of the
// process.
//
// The peak RSS is the plugin's own high-water mark (VmHWM), read just before
// Shutdown, when the process has done all it will. The rusage of the reaped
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
#include "tests/testing/test_host/test_host.h"

namespace {


// VmHWM of a running process, in KiB; 0 when unreadable.
long peakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = tarvenix::bench::ParseArgs(argc, argv, TARVENIX_DEFAULT_PLUGIN);
  if (!args) return 2;
  auto const& plugin = args->plugin;
  int const runs = args->runs;

  std::vector<double> handshakeMs, schemaMs, rssMb, exitRssMb;
  size_t types = 0;
  for (int run = 0; run < runs; ++run) {
    auto host = tarvenix::bench::StartPlugin(*args);
    if (!host) return 1;
    handshakeMs.push_back(std::chrono::duration<double, std::milli>(host->TimeToHandshake()).count());
    auto begin = std::chrono::steady_clock::now();
    auto schema = host->GetSchema();
    schemaMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    if (!schema) {
      std::fprintf(stderr, "GetSchema failed: %s\n", schema.error().message().c_str());
      return 1;
    }
    types = schema->resourceSchemas.size();
    rssMb.push_back(static_cast<double>(peakRssKb(host->Pid())) / 1024.0);
    if (auto s = host->Shutdown(); !s) {
      std::fprintf(stderr, "Shutdown failed: %s\n", s.error().message().c_str());
      return 1;
    }
    auto exit = host->WaitForExit();
    if (!exit) {
      std::fprintf(stderr, "%s\n", exit.error().message().c_str());
      return 1;
    }
    exitRssMb.push_back(static_cast<double>(exit->maxRssKb) / 1024.0);
  }

  std::printf("plugin: %s\nruns: %d, %s, %zu resource types\n\n", plugin.c_str(), runs,
              args->mtls ? "mutual TLS" : "plaintext", types);
  using tarvenix::bench::PrintRow;
  using tarvenix::bench::StatsOf;
  tarvenix::bench::PrintHeader();
  PrintRow("exec to handshake line", "ms", StatsOf(handshakeMs));
  PrintRow("first GetSchema", "ms", StatsOf(schemaMs));
  PrintRow("peak RSS (VmHWM)", "MiB", StatsOf(rssMb));
  PrintRow("peak RSS (rusage at exit)", "MiB", StatsOf(exitRssMb));
  return 0;
}
