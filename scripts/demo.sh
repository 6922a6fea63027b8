#!/usr/bin/env bash
# Builds the plug-in and the host runner, then replays the sample project's edits with a trace,
# leaving the pictures of the cascade and the rule graph in build/pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zorhost zortriggers -j"$(nproc)"
exec build/bin/zorhost demo --pictures build/pictures "$@"
