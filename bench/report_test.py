#!/usr/bin/env python3
"""Tests of the suite's report: which run stands for a workload, and each target judged from a
small run's figures. scripts/bench.sh runs them before the suite."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402


def run(name, us, ops=1000, **extra):
    """One benchmark run of `ops` operations at `us` µs each, as Google Benchmark writes it."""
    entry = {"name": name + "/iterations:1/real_time", "run_type": "iteration",
             "time_unit": "us", "real_time": us * ops, "ops": ops}
    entry.update(extra)
    return entry


def ways(workload, ours_all, ours_rule, ours, sqlite_all, sqlite_rule, sqlite):
    values = [ours_all, ours_rule, ours, sqlite_all, sqlite_rule, sqlite]
    return [run(f"{workload}/{way}", us) for way, us in zip(report.WAYS, values)]


class Targets(unittest.TestCase):
    def test_each_target_from_the_largest_size_and_the_front_door(self):
        # W1 at 20000 would fail every target; 100000 is the larger size (not by its text).
        raw = {"benchmarks":
               ways("W1/20000", 9, 9, 1, 9, 9, 9)
               + ways("W1/100000", 2, 1, 0.5, 6, 6, 3)
               + ways("W3/100000/spread", 8, 2, 1, 3, 3, 1)
               + [run("Front/W3/10000/spread/zorhost", 2.0, ops=999, run_s=1.5, base_s=0.5),
                  run("Front/W3/10000/spread/sqlite-text", 7.0)]}
        figures, counters, errors = report.collect(raw)
        rows, front = report.build(figures, counters)
        others = {"undo": {"target": "undo", "text": "0.2 ms", "met": True}}
        lines, _ = report.targets(rows, front, {"bytes_per_slot": 15.5}, others)
        self.assertEqual(errors, [])
        self.assertEqual("\n".join(lines), """\
- Loading 1M records no slower than Python's json.load of the same file: not measured in this run — **not measured**
- Loading the writer's file within 1.5× of json.load: not measured in this run — **not measured**
- Peak memory of a load within 1.3× the model's own size: not measured in this run — **not measured**
- In process, like for like (journal on both sides, the rule only), W1 at least 5× faster than SQLite: 6.00× (W1/100000) — **met**
- In process, like for like (journal on both sides, the rule only), W2 at least 5× faster than SQLite: not measured — **not measured**
- In process, like for like (journal on both sides, the rule only), W3 at least 5× faster than SQLite: 1.50× (W3/100000/spread) — **not met**
- In process, like for like (journal on both sides, the rule only), W4 at least 5× faster than SQLite: not measured — **not measured**
- Rule overhead (all rules ÷ none), W1, no higher than SQLite's own: ours 4.00×, SQLite 2.00× (W1/100000) — **not met**
- Rule overhead (all rules ÷ none), W2, no higher than SQLite's own: not measured — **not measured**
- Rule overhead (all rules ÷ none), W3, no higher than SQLite's own: ours 8.00×, SQLite 3.00× (W3/100000/spread) — **not met**
- Rule overhead (all rules ÷ none), W4, no higher than SQLite's own: not measured — **not measured**
- Through the front door, W1 at least 3× faster than SQLite fed SQL text: not measured — **not measured**
- Through the front door, W2 at least 3× faster than SQLite fed SQL text: not measured — **not measured**
- Through the front door, W3 at least 3× faster than SQLite fed SQL text: 3.50× (W3/10000/spread) — **met**
- Through the front door, W4 at least 3× faster than SQLite fed SQL text: not measured — **not measured**
- Through the front door, W3 under 3 µs per insert: 2.000 µs — **met**
- .undo of a one-field edit on the 1M-record project under 1 ms: 0.2 ms — **met**
- Scaling flat, W1 (ours, every trigger, per operation, within 1.5×): 0.22× from W1/20000 to W1/100000 — **met**
- Memory at most 16 B per field slot: 15.5 B — **met**""")

    def test_the_median_of_repetitions_stands_for_a_run(self):
        raw = {"benchmarks": [
            dict(run("W1/1000/ours", 5.0), run_type="aggregate", aggregate_name="mean"),
            dict(run("W1/1000/ours", 2.0), run_type="aggregate", aggregate_name="median"),
            dict(run("W1/1000/ours", 0.1), run_type="aggregate", aggregate_name="stddev"),
        ]}
        figures, _, _ = report.collect(raw)
        self.assertEqual(figures, {"W1/1000": {"ours": 2.0}})


class Errors(unittest.TestCase):
    def test_a_run_that_stopped_with_an_error_fails_the_report(self):
        raw = {"benchmarks": ways("W1/1000", 1, 1, 1, 1, 1, 1)}
        raw["benchmarks"][1].update(error_occurred=True,
                                    error_message="a rule was missed: QuantityIsZero")
        with tempfile.TemporaryDirectory() as folder:
            raw_path, memory_path = os.path.join(folder, "raw.json"), os.path.join(folder, "m")
            with open(raw_path, "w") as f:
                json.dump(raw, f)
            with open(memory_path, "w") as f:
                json.dump({"records": 1, "fields": 1, "bytes_per_record": 1,
                           "bytes_per_slot": 1, "fill_seconds": 0}, f)
            done = subprocess.run(
                [sys.executable, report.__file__, raw_path, memory_path, folder],
                capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (1, "", "bench: benchmarks stopped with an error:\n"
                          "  W1/1000/ours+rule: a rule was missed: QuantityIsZero\n"))


if __name__ == "__main__":
    unittest.main()
