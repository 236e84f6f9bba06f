#!/usr/bin/env bash
# Start-up benchmark of the plugin as released: builds in Release with the
# static link (TARVENIX_STATIC_PLUGIN=ON) and drives the binary through the
# test host. Extra arguments go to startup_bench (--runs N, --plaintext,
# --plugin PATH); without --plugin it measures terraform-provider-tarvenix when
# that is built, else the test plugin. bench/startup_layout.py, run on the same
# build, refreshes the start-up code layout the static link uses.
set -euo pipefail
build=$("$(dirname "$0")/build.sh" startup_bench pluginsdk_server_stub_plugin)
exec "$build/bench/startup_bench" "$@"
