#!/usr/bin/env bash
# Start-up benchmark of the plugin as released: builds in Release with the
# static link (TARVENIX_STATIC_PLUGIN=ON) and drives the binary through the
# test host. Extra arguments go to startup_bench (--runs N, --plaintext,
# --plugin PATH); without --plugin it measures terraform-provider-tarvenix when
# that is built, else the test plugin. bench/startup_layout.py, run on the same
# build, refreshes the start-up code layout the static link uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TARVENIX_BENCH_BUILD:-$root/build-bench}"
static="${TARVENIX_STATIC_PLUGIN:-ON}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVENIX_STATIC_PLUGIN="$static" \
  -DTARVENIX_BUILD_TESTS=ON -DTARVENIX_BUILD_BENCH=ON >/dev/null
targets=(startup_bench pluginsdk_server_stub_plugin)
if cmake --build "$build" --target help | grep -q '^terraform-provider-tarvenix:'; then
  targets+=(terraform-provider-tarvenix)
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
exec "$build/bench/startup_bench" "$@"
