#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

# TARVENIX_JOBS caps the build's and the tests' parallelism (default: every processor).
jobs="${TARVENIX_JOBS:-$(nproc)}"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
