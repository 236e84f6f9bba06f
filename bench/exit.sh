#!/usr/bin/env bash
# Exit benchmark of the plugin as released (Release, static link, as
# bench/startup.sh builds it): how soon the process is gone once the host is
# done with it. Terraform starts and stops the provider several times per
# command and waits for every exit.
#
# 1. exit_bench drives the binary through the test host: Shutdown, then the
#    host closes its connection, then the process is reaped (extra arguments
#    go to it: --runs N, --plaintext, --plugin PATH; --plugin is what the
#    CLI runs too).
# 2. With a Terraform CLI (TARVENIX_TERRAFORM, else terraform on PATH), runs
#    `terraform plan` of one new health check TARVENIX_EXIT_RUNS times (20 by
#    default; three provider processes each) and reports, from the CLI's own
#    TRACE log, the time from its "GRPCProvider: Close" to its "plugin process
#    exited" (whole milliseconds: the log's resolution).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build.sh" exit_bench)
"$build/bench/exit_bench" "$@"
plugin="$build/plugin/terraform-provider-tarvenix"
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  [[ ${args[i]} == --plugin ]] && plugin=${args[i + 1]}
done

cli="${TARVENIX_TERRAFORM:-$(command -v terraform || true)}"
if [[ -z $cli ]]; then
  echo; echo "no Terraform CLI (TARVENIX_TERRAFORM or terraform on PATH): host-side timing skipped"
  exit 0
fi
version=$(sed -n 's/^project(terraform-provider-tarvenix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
platform=$(TF_CLI_CONFIG_FILE=/dev/null "$cli" version -json | sed -n 's/.*"platform": *"\([^"]*\)".*/\1/p')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mirror="$work/mirror/registry.terraform.io/tarvenix/tarvenix/$version/$platform"
mkdir -p "$mirror" "$work/home" "$work/run"
cp "$plugin" "$mirror/terraform-provider-tarvenix_v$version"
cat >"$work/cli.tfrc" <<TFRC
provider_installation {
  filesystem_mirror {
    path    = "$work/mirror"
    include = ["registry.terraform.io/tarvenix/tarvenix"]
  }
}
disable_checkpoint = true
TFRC
cat >"$work/run/main.tf" <<TF
terraform {
  required_providers {
    tarvenix = {
      source  = "tarvenix/tarvenix"
      version = "$version"
    }
  }
}
provider "tarvenix" {
  token   = "bench"
  account = "act-bench"
}
resource "tarvenix_health_check" "main" {
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
}
TF
tf() {
  (cd "$work/run" && env -i PATH="$PATH" HOME="$work/home" TF_CLI_CONFIG_FILE="$work/cli.tfrc" CHECKPOINT_DISABLE=1 \
    TF_IN_AUTOMATION=1 TF_LOG=TRACE "$@")
}
tf TF_LOG_PATH=/dev/null "$cli" init -input=false >/dev/null
for i in $(seq 1 "${TARVENIX_EXIT_RUNS:-20}"); do
  tf TF_LOG_PATH="$work/plan-$i.log" "$cli" plan -input=false -no-color >/dev/null
done
echo
echo "$(TF_CLI_CONFIG_FILE=/dev/null "$cli" version | head -1): GRPCProvider: Close to plugin process exited"
python3 - "$work"/plan-*.log <<'PY'
import datetime, sys
def at(line):
    return datetime.datetime.strptime(line.split(" ", 1)[0].replace("Z", "+0000"), "%Y-%m-%dT%H:%M:%S.%f%z")
gaps = []
for path in sys.argv[1:]:
    closed = None
    for line in open(path, errors="replace"):
        if "GRPCProvider: Close" in line:
            closed = at(line)
        elif "plugin process exited" in line and closed is not None:
            gaps.append((at(line) - closed).total_seconds() * 1000)
            closed = None
gaps.sort()
pick = lambda q: gaps[min(len(gaps) - 1, int(q * (len(gaps) - 1) + 0.5))]
print(f"{len(gaps)} provider exits: min {gaps[0]:.0f}  median {pick(0.5):.0f}  p90 {pick(0.9):.0f}  max {gaps[-1]:.0f}  ms")
PY
