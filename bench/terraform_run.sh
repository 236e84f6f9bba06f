#!/usr/bin/env bash
# Whole Terraform runs of the provider as released (Release, static link, as
# bench/startup.sh builds it) against the fake service on loopback: 200 health
# checks, then 200 AWS groups (launch spec, block devices, balancers,
# tags, a signal, user data); `apply`, then `plan` three times. Prints, per
# command, the wall time, Terraform's CPU, the provider's CPU (per resource
# too), its share of the CPU and its peak RSS; plans as their median and
# spread. Needs a Terraform CLI (TARVENIX_TERRAFORM, else terraform on PATH);
# without one it says so and stops. Extra arguments go to
# bench/terraform_run.py (--count N, --plans N, --only groups|health_checks,
# --parallelism N, --plugin PATH, --keep).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/bench/build.sh" fake_service rusage_wrapper)
exec python3 "$root/bench/terraform_run.py" --build "$build" "$@"
