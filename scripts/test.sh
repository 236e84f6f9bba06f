#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

# TARVENIX_JOBS caps the build's and the tests' parallelism (default: every processor).
jobs="${TARVENIX_JOBS:-$(nproc)}"
build="$root/build-test"
# Line tables only (-g1) instead of full debug info: the test run needs no
# more, and it makes the build a good deal cheaper; the code is the same.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
