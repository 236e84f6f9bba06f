/*
 * Carries a benchmark from its command line to its printed summary: the parsed arguments choose
 * the plugin and its connection mode, and the collected samples are reduced to four figures for a
 * row.
 */
#include "bench/bench_args.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarvenix::bench {

std::optional<BenchArgs> ParseArgs(int argc, char** argv, std::string defaultPlugin) {
  BenchArgs args{.plugin = std::move(defaultPlugin)};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that lacks its value falls through to the usage branch.
    if (arg == "--plugin" && i + 1 < argc) {
      args.plugin = argv[++i];
    } else if (arg == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which becomes one run, so a loop over runs
      // yields a sample.
      args.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--plaintext") {
      args.mtls = false;
    } else {
      std::fprintf(stderr, "usage: %s [--plugin PATH] [--runs N] [--plaintext]\n", argv[0]);
      return std::nullopt;
    }
  }
  if (args.plugin.empty()) {
    std::fprintf(stderr, "no plugin binary: pass --plugin PATH\n");
    return std::nullopt;
  }
  return args;
}

std::unique_ptr<testing::test_host::TestHost> StartPlugin(BenchArgs const& args) {
  testing::test_host::StartOptions options;
  options.useMTLS = args.mtls;
  auto host = testing::test_host::TestHost::Start(args.plugin, options);
  if (!host) {
    std::fprintf(stderr, "start failed: %s\n", host.error().message().c_str());
    return nullptr;
  }
  return std::move(*host);
}

Stats StatsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Picks the nearest rank, without interpolation, from at least one sample: for 30 samples the
  // median is index 15 and p90 is index 26.
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
  return {v.front(), at(0.5), at(0.9), v.back()};
}

// The widths must match those in PrintRow.
void PrintHeader() { std::printf("%-36s %9s %9s %9s %9s\n", "", "min", "median", "p90", "max"); }

void PrintRow(char const* what, char const* unit, Stats s) {
  std::printf("%-36s %9.3f %9.3f %9.3f %9.3f  %s\n", what, s.min, s.median, s.p90, s.max, unit);
}

}  // namespace tarvenix::bench
