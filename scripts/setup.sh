#!/usr/bin/env bash
# Installs what the build needs on Debian 12 when it is missing: as root with apt-get, otherwise
# by telling the exact command to run. With --lint, also what scripts/lint.sh needs; with
# --bench, also what the benchmarks need (scripts/bench.sh).
set -euo pipefail

packages=(g++ cmake ninja-build qtbase5-dev libgtest-dev libgmock-dev)
for option in "$@"; do
  case "$option" in
    --lint) packages+=(clang-format clang-tidy) ;;
    --bench) packages+=(libbenchmark-dev libsqlite3-dev) ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
