#!/usr/bin/env bash
# Builds the plugin in Release and installs it where Terraform finds it for the
# source "tarvenix/tarvenix".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVENIX_STATIC_PLUGIN=ON -DTARVENIX_BUILD_TESTS=OFF -DTARVENIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target terraform-provider-tarvenix

version=$(sed -n 's/^project(terraform-provider-tarvenix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
os=linux
case "$(uname -m)" in
  x86_64) arch=amd64 ;;
  aarch64 | arm64) arch=arm64 ;;
  i?86) arch=386 ;;
  armv*) arch=arm ;;
  *) arch=$(uname -m) ;;
esac
dest="$HOME/.terraform.d/plugins/registry.terraform.io/tarvenix/tarvenix/$version/${os}_${arch}"
mkdir -p "$dest"
install -m 0755 "$build/plugin/terraform-provider-tarvenix" "$dest/terraform-provider-tarvenix_v$version"
echo "Installed $dest/terraform-provider-tarvenix_v$version"
