#!/usr/bin/env bash
# Builds the plug-in and the host runner, then replays the sample project's edits with a trace,
# leaving the pictures of the cascade and the rule graph in build/pictures. The build's own output
# goes to build/demo-build.log and is shown only when the build fails.
set -euo pipefail
# -P: the checkout's real folder, also when reached through a link, so that the build is
# configured from the paths it was made with.
cd -P "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
log=build/demo-build.log
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build build --target zorhost zortriggers -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: the build failed (its output above, also in $log)" >&2
  exit 1
fi
exec build/bin/zorhost demo --pictures build/pictures "$@"
