// Measures how soon the plugin is gone once the host is done with it:
// Terraform calls GRPCController.Shutdown, closes its connection and waits
// for the process to exit, several times per command. Each run starts the
// plugin, makes the provider (GetSchema, as Terraform's first call does),
// then times the host's close (TestHost::Close) to the reaped exit: from
// the Shutdown call, from the start of the connection's close (which costs
// the test host itself a few tenths of a millisecond), and from its end.
//
//   exit_bench [--plugin PATH] [--runs N] [--plaintext]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "tests/testing/test_host/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  auto args = tarvenix::bench::ParseArgs(argc, argv, TARVENIX_DEFAULT_PLUGIN);
  if (!args) return 2;
  auto const& plugin = args->plugin;
  int const runs = args->runs;

  std::vector<double> fromShutdown, fromClose, afterClose;
  for (int run = 0; run < runs; ++run) {
    auto host = tarvenix::bench::StartPlugin(*args);
    if (!host) return 1;
    if (auto schema = host->GetSchema(); !schema) {
      std::fprintf(stderr, "GetSchema failed: %s\n", schema.error().message().c_str());
      return 1;
    }
    auto const shutdownSent = Clock::now();
    if (auto s = host->Shutdown(); !s) {
      std::fprintf(stderr, "Shutdown failed: %s\n", s.error().message().c_str());
      return 1;
    }
    auto const closed = Clock::now();
    host->CloseConnection();
    auto const closeDone = Clock::now();
    auto exit = host->WaitForExit();
    auto const gone = Clock::now();
    if (!exit || exit->exitCode != 0) {
      std::fprintf(stderr, "the plugin did not exit cleanly: %s\n",
                   exit ? ("exit code " + std::to_string(exit->exitCode)).c_str() : exit.error().message().c_str());
      return 1;
    }
    fromShutdown.push_back(ms(gone - shutdownSent));
    fromClose.push_back(ms(gone - closed));
    afterClose.push_back(ms(gone - closeDone));
  }

  std::printf("plugin: %s\nruns: %d, %s\n\n", plugin.c_str(), runs, args->mtls ? "mutual TLS" : "plaintext");
  using tarvenix::bench::PrintRow;
  using tarvenix::bench::StatsOf;
  tarvenix::bench::PrintHeader();
  PrintRow("Shutdown sent to process reaped", "ms", StatsOf(fromShutdown));
  PrintRow("host starts closing to reaped", "ms", StatsOf(fromClose));
  PrintRow("host's close done to reaped", "ms", StatsOf(afterClose));
  return 0;
}
