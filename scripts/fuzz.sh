#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (with AddressSanitizer and UBSan)
# and runs each for a bounded time from its seed corpus. Usage: scripts/fuzz.sh [SECONDS]
# (per target, 30 by default). A crash, a sanitizer report, a hang or a broken property fails
# the run; libFuzzer leaves the input as build-fuzz/artifacts/TARGET/crash-*, to be fixed and
# kept under fuzz/regressions/TARGET/ named after what it showed. What the fuzzer learns stays
# in build-fuzz/corpus/TARGET (the seed corpus in the repository is left as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --fuzz
seconds="${1:-30}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOR_FUZZ=ON -DZOR_BUILD_TESTS=OFF -DZOR_WERROR=ON >/dev/null
targets=(project_file edit_script expression view_condition model_edits)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  echo "fuzz: $target for ${seconds}s"
  # -timeout: an input that runs longer than 10 s counts as a hang; -rss_limit_mb bounds memory.
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "fuzz/corpus/$target" 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log" >&2; echo "fuzz: $target found a fault" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units' "$build/$target.log" | sed "s/^/fuzz: $target /"
done
