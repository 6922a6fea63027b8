#!/usr/bin/env bash
# Runs the benchmark suite against SQLite and prints its tables (µs per operation, medians): in
# process, and through the front door (`zorhost run` of JSON edit scripts against SQLite fed the
# same edits as SQL text), then every target beside its figure.
#
#   scripts/bench.sh [--size small|full] [--build-dir DIR]
#
# small (the default, a smoke run of well under a minute) leaves its figures in
# DIR/bench-results; full (some minutes, 3 repetitions, up to 1,000,000 records) writes them to
# bench/results (results.json, table.md, chart.png) and puts the table and the chart in the
# README. The chart needs gnuplot (setup.sh --bench installs gnuplot-nox); without it, it is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
size=small
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    *) echo "usage: scripts/bench.sh [--size small|full] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done
case "$size" in small|full) ;; *) echo "bench: --size is small or full" >&2; exit 2 ;; esac
scripts/setup.sh --bench
python3 bench/report_test.py  # the report's own tests, on small fixtures

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zor_suite >/dev/null

if [ "$size" = full ]; then out=bench/results; records=1000000; else out="$build/bench-results"; records=100000; fi
mkdir -p "$out"
raw="$build/bench-raw.json"
# Benchmarks that run on their own (loading the project file, undo) leave one figure each here,
# as {"target": KEY, "text": ..., "met": true|false} (bench/report.py names the keys).
figures="$build/bench-figures"
rm -rf "$figures"
mkdir -p "$figures"
"$build/bin/zor_suite" --size "$size" --benchmark_out="$raw" --benchmark_out_format=json \
  --benchmark_counters_tabular=true >&2
"$build/bin/zor_suite" --memory "$records" >"$build/bench-memory.json"

# The load figures of project files: time and peak memory of a load, against Python's json.load.
cmake --build "$build" -j"$(nproc)" --target zor_project_load undo_bench >/dev/null
bench/project-load.sh "$build" "$records" "$figures" >"$out/project-load.md"
# The undo of a one-field edit after 0, 1,000 and 10,000 edits of the session; the slowest counts.
ZOR_BENCH_RECORDS="$records" "$build/bin/undo_bench" --benchmark_filter=BM_UndoOneFieldEdit \
  --benchmark_out="$build/bench-undo.json" --benchmark_out_format=json >&2
python3 - "$build/bench-undo.json" "$figures/undo.json" "$records" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") != "aggregate"]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
worst = max(runs, key=lambda b: b["real_time"] * scale[b["time_unit"]])
us = worst["real_time"] * scale[worst["time_unit"]]
with open(sys.argv[2], "w") as out:
    json.dump({"target": "undo", "met": us < 1000,
               "text": f"{us:.1f} µs (slowest of {len(runs)} session lengths, {worst['name']}, "
                       f"{int(sys.argv[3]):,} bill items, every trigger attached)"}, out)
PY
python3 bench/report.py "$raw" "$build/bench-memory.json" "$out" "$figures"

if command -v gnuplot >/dev/null; then
  gnuplot "$out/chart.gp"
else
  echo "bench: gnuplot not installed, chart skipped (apt-get install gnuplot-nox)" >&2
fi

# The README's section between its bench markers takes the full run's table and chart.
if [ "$size" = full ]; then
  python3 - "$out/table.md" <<'PY'
import re, sys
table = open(sys.argv[1]).read()
chart = "\n![SQLite ÷ ours per workload, the rule only](bench/results/chart.png)\n"
readme = open("README.md").read()
readme = re.sub(r"(<!-- bench:begin -->\n).*?(<!-- bench:end -->)",
                lambda m: m.group(1) + table + chart + m.group(2), readme, flags=re.S)
open("README.md", "w").write(readme)
PY
fi
