#!/usr/bin/env bash
# Installs what the build needs on Debian 12 when it is missing: as root with apt-get, otherwise
# by telling the exact command to run. With --lint, also what scripts/lint.sh needs; with
# --install, what scripts/install-test.sh needs (pkg-config, help2man for zorhost's manual page,
# dpkg-shlibdeps for the Debian packages' dependencies and lintian to check them); with --fuzz,
# what scripts/fuzz.sh needs (clang and its libFuzzer runtime); with --bench, what the benchmarks
# need (scripts/bench.sh); with --docs, what runs the docs' commands
# (tests/docs/run_doc_commands.py).
set -euo pipefail

# graphviz and fonts-noto-cjk: the runner's pictures are drawn through dot, in a font that holds
# the projects' Chinese names; the picture tests read them back (they skip without Graphviz,
# saying so, except in CI, where they fail).
packages=(g++ cmake ninja-build pkg-config qtbase5-dev libgtest-dev libgmock-dev libedit-dev tmux graphviz fonts-noto-cjk)
# rapidjson-dev: the runner's streaming reader of project files (headers only).
packages+=(rapidjson-dev)
for option in "$@"; do
  case "$option" in
    --lint) packages+=(clang-format clang-tidy) ;;
    --install) packages+=(pkgconf dpkg-dev help2man lintian) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --bench) packages+=(libbenchmark-dev libsqlite3-dev python3 gnuplot-nox) ;;
    --docs) packages+=(python3) ;;
    *) echo "setup.sh: unknown option $option (known: --lint, --install, --fuzz, --bench, --docs)" >&2; exit 2 ;;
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
