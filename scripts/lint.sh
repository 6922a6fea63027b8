#!/usr/bin/env bash
# Enforces the house style: clang-format over every tracked C++ file, and clang-tidy (the checks
# in .clang-tidy, every finding an error) over the sources of the host libraries, the plug-in,
# the consistency checks and the runner. Usage: scripts/lint.sh [BUILD_DIR]; the build
# directory gives clang-tidy its compile commands and is configured when it has none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --lint
build="${1:-build}"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"

[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" -G Ninja >/dev/null
git ls-files 'host/*.cpp' 'framework/*.cpp' 'triggers/*.cpp' 'checks/*.cpp' 'tools/*.cpp' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2> >(grep -v 'warnings generated' >&2)
echo "lint: clean"
