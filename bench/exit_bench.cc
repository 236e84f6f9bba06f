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

#include "tests/testing/test_host/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvenix::testing::test_host::StartOptions;
using tarvenix::testing::test_host::TestHost;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void print(char const* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
  std::printf("%-34s %8.3f %8.3f %8.3f %8.3f  ms\n", what, v.front(), at(0.5), at(0.9), v.back());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TARVENIX_DEFAULT_PLUGIN
  std::string plugin = TARVENIX_DEFAULT_PLUGIN;
#else
  std::string plugin;
#endif
  int runs = 30;
  bool mtls = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--plaintext") {
      mtls = false;
    } else {
      std::fprintf(stderr, "usage: %s [--plugin PATH] [--runs N] [--plaintext]\n", argv[0]);
      return 2;
    }
  }
  if (plugin.empty()) {
    std::fprintf(stderr, "no plugin binary: pass --plugin PATH\n");
    return 2;
  }

  std::vector<double> fromShutdown, fromClose, afterClose;
  for (int run = 0; run < runs; ++run) {
    StartOptions options;
    options.useMTLS = mtls;
    auto host = TestHost::Start(plugin, options);
    if (!host) {
      std::fprintf(stderr, "start failed: %s\n", host.error().message().c_str());
      return 1;
    }
    if (auto schema = (*host)->GetSchema(); !schema) {
      std::fprintf(stderr, "GetSchema failed: %s\n", schema.error().message().c_str());
      return 1;
    }
    auto const shutdownSent = Clock::now();
    if (auto s = (*host)->Shutdown(); !s) {
      std::fprintf(stderr, "Shutdown failed: %s\n", s.error().message().c_str());
      return 1;
    }
    auto const closed = Clock::now();
    (*host)->CloseConnection();
    auto const closeDone = Clock::now();
    auto exit = (*host)->WaitForExit();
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

  std::printf("plugin: %s\nruns: %d, %s\n\n", plugin.c_str(), runs, mtls ? "mutual TLS" : "plaintext");
  std::printf("%-34s %8s %8s %8s %8s\n", "", "min", "median", "p90", "max");
  print("Shutdown sent to process reaped", fromShutdown);
  print("host starts closing to reaped", fromClose);
  print("host's close done to reaped", afterClose);
  return 0;
}
