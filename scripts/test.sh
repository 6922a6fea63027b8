#!/usr/bin/env bash
# Builds and runs every test twice: in the normal build, and with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run. Both builds treat warnings as
# errors; the commands that README.md and docs/ show, compared with what they print
# (tests/docs/run_doc_commands.py, on the normal build), the install and package checks of
# scripts/install-test.sh and the style checks of scripts/lint.sh and the fuzz smoke runs
# (scripts/fuzz.sh; ZOR_FUZZ_SECONDS per target, 30 by default) run between them, so that the
# sanitizer build's test summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
scripts/setup.sh --docs
tests/docs/run_doc_commands_test.py
tests/docs/run_doc_commands.py
scripts/install-test.sh build
scripts/lint.sh build
scripts/fuzz.sh "${ZOR_FUZZ_SECONDS:-30}"
scripts/bench.sh --size small >build/bench.log 2>&1 || { cat build/bench.log; exit 1; }  # smoke run, no timing asserted

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOR_SANITIZE=ON -DZOR_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
