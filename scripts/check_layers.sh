#!/usr/bin/env bash
# Fails when a layer includes a header of a layer it must not depend on:
# common depends on nothing of ours, apiclient and pluginsdk on nothing of
# each other or of plugin. Only plugin/ brings the client and the SDK together.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
check() {
  local layer=$1
  shift
  local forbidden
  forbidden=$(IFS='|'; echo "$*")
  if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($forbidden)/" "$root/$layer" \
    --include='*.h' --include='*.cc'; then
    echo "$layer/ must not include headers of: $*" >&2
    status=1
  fi
}
check common apiclient pluginsdk plugin
check apiclient pluginsdk plugin
check pluginsdk apiclient plugin
exit $status
