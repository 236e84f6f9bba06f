#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Idempotent: with everything present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  nlohmann-json3-dev libmsgpack-cxx-dev libre2-dev libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  openssl ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# Another install (unattended upgrades, a second build) may hold the package
# manager's locks: wait for them, up to TARVENIX_APT_LOCK_WAIT seconds in all
# (300 by default), instead of failing at once. apt waits for dpkg's lock
# itself (DPkg::Lock::Timeout); the lock of the package lists it does not
# wait for, so a refusal naming a lock is tried again.
lock_deadline=$((SECONDS + ${TARVENIX_APT_LOCK_WAIT:-300}))
apt_get() {
  local log status
  log=$(mktemp)
  while true; do
    local left=$((lock_deadline - SECONDS))
    ((left > 0)) || left=0
    status=0
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>&1 | tee "$log" || status=$?
    if ((status == 0)); then
      rm -f "$log"
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to (acquire|lock)|is another process using it' "$log" &&
      ((SECONDS < lock_deadline)); then
      echo "The package manager is busy with another install; waiting for its lock..." >&2
      sleep 5
      continue
    fi
    rm -f "$log"
    return "$status"
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
