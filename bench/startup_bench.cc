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

#include "tests/testing/test_host/test_host.h"

namespace {

using tarvenix::testing::test_host::StartOptions;
using tarvenix::testing::test_host::TestHost;

struct Stats {
  double min, median, p90, max;
};

Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
  return {v.front(), at(0.5), at(0.9), v.back()};
}

// VmHWM of a running process, in KiB; 0 when unreadable.
long peakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void print(char const* what, char const* unit, Stats s) {
  std::printf("%-26s %9.2f %9.2f %9.2f %9.2f  %s\n", what, s.min, s.median, s.p90, s.max, unit);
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

  std::vector<double> handshakeMs, schemaMs, rssMb, exitRssMb;
  size_t types = 0;
  for (int run = 0; run < runs; ++run) {
    StartOptions options;
    options.useMTLS = mtls;
    auto host = TestHost::Start(plugin, options);
    if (!host) {
      std::fprintf(stderr, "start failed: %s\n", host.error().message().c_str());
      return 1;
    }
    handshakeMs.push_back(std::chrono::duration<double, std::milli>((*host)->TimeToHandshake()).count());
    auto begin = std::chrono::steady_clock::now();
    auto schema = (*host)->GetSchema();
    schemaMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    if (!schema) {
      std::fprintf(stderr, "GetSchema failed: %s\n", schema.error().message().c_str());
      return 1;
    }
    types = schema->resourceSchemas.size();
    rssMb.push_back(static_cast<double>(peakRssKb((*host)->Pid())) / 1024.0);
    if (auto s = (*host)->Shutdown(); !s) {
      std::fprintf(stderr, "Shutdown failed: %s\n", s.error().message().c_str());
      return 1;
    }
    auto exit = (*host)->WaitForExit();
    if (!exit) {
      std::fprintf(stderr, "%s\n", exit.error().message().c_str());
      return 1;
    }
    exitRssMb.push_back(static_cast<double>(exit->maxRssKb) / 1024.0);
  }

  std::printf("plugin: %s\nruns: %d, %s, %zu resource types\n\n", plugin.c_str(), runs,
              mtls ? "mutual TLS" : "plaintext", types);
  std::printf("%-26s %9s %9s %9s %9s\n", "", "min", "median", "p90", "max");
  print("exec to handshake line", "ms", stats(handshakeMs));
  print("first GetSchema", "ms", stats(schemaMs));
  print("peak RSS (VmHWM)", "MiB", stats(rssMb));
  print("peak RSS (rusage at exit)", "MiB", stats(exitRssMb));
  return 0;
}
