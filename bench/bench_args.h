// What the plugin benchmarks share: their command line, the plugin's start
// and their summary rows.
//
//   <bench> [--plugin PATH] [--runs N] [--plaintext]
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/testing/test_host/test_host.h"

namespace tarvenix::bench {

struct BenchArgs {
  std::string plugin;
  int runs = 30;
  bool mtls = true;
};

// The arguments, with `defaultPlugin` when none is named; nothing (after a
// usage line on stderr) when they cannot be read or name no plugin.
std::optional<BenchArgs> ParseArgs(int argc, char** argv, std::string defaultPlugin);

// The plugin of `args`, started as the host starts it; null, after a line on
// stderr, when it does not start.
std::unique_ptr<testing::test_host::TestHost> StartPlugin(BenchArgs const& args);

struct Stats {
  double min, median, p90, max;
};
Stats StatsOf(std::vector<double> samples);

// One row: "<what>  min median p90 max  <unit>".
void PrintRow(char const* what, char const* unit, Stats s);
// The header row over PrintRow's columns.
void PrintHeader();

}  // namespace tarvenix::bench
