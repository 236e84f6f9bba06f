#!/usr/bin/env bash
# Builds the named targets the way the benchmarks measure the plugin: Release,
# linked statically (TARVENIX_STATIC_PLUGIN, ON by default), in
# TARVENIX_BENCH_BUILD (build-bench by default), with the plugin binary when
# the tree has it. Prints the build folder. TARVENIX_JOBS caps the build's
# parallelism, as in scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TARVENIX_BENCH_BUILD:-$root/build-bench}"
static="${TARVENIX_STATIC_PLUGIN:-ON}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVENIX_STATIC_PLUGIN="$static" \
  -DTARVENIX_BUILD_TESTS=ON -DTARVENIX_BUILD_BENCH=ON >/dev/null
targets=("$@")
if cmake --build "$build" --target help | grep -q '^terraform-provider-tarvenix:'; then
  targets+=(terraform-provider-tarvenix)
fi
cmake --build "$build" ${TARVENIX_JOBS:+--parallel "$TARVENIX_JOBS"} --target "${targets[@]}" >/dev/null
echo "$build"
