#!/usr/bin/env python3
"""Turns the suite's Google Benchmark JSON and memory line into the figures: a Markdown table
on standard output, the same figures as JSON, and the data and script of the chart; and sets
each figure beside its target.

    report.py RAW.json MEMORY.json OUT_DIR [FIGURES_DIR]

FIGURES_DIR holds the figures of benchmarks that run on their own (loading the project file,
undo), one JSON file each: {"target": KEY, "text": "what was measured", "met": true|false},
KEY one of those in OTHER_TARGETS. A target whose file is missing is listed as not measured.
A benchmark that stopped with an error (a rule that did not do its work, a failed run) fails
the report: its figures would measure something else.
"""
import glob
import json
import os
import re
import sys

WAYS = ["ours+all", "ours+rule", "ours", "sqlite+all", "sqlite+rule", "sqlite"]
HEADS = ["ours, all", "ours, rule", "ours, none", "SQLite, all", "SQLite, rule", "SQLite, none"]

# Like for like, in process: SQLite ÷ ours with the workload's rule only, at least this.
LIKE_FOR_LIKE = 5.0
# Through the front door: SQLite fed SQL text ÷ `zorhost run`, at least this; W3 per insert.
FRONT_DOOR = 3.0
FRONT_W3_US = 3.0
# Flat scaling: ours, every trigger, per operation at the largest size ÷ at the smallest.
FLAT = 1.5
# Memory of a model, bytes per field slot.
SLOT_BYTES = 16.0
# The targets measured by benchmarks of their own, by key.
OTHER_TARGETS = {
    "load": "Loading 1M records no slower than Python's json.load of the same file",
    "load-writer": "Loading the writer's file within 1.5× of json.load",
    "load-memory": "Peak memory of a load within 1.3× the model's own size",
    "undo": ".undo of a one-field edit on the 1M-record project under 1 ms",
}


def per_op_us(run):
    """Microseconds per operation of one run (or its median)."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["real_time"] * scale / run["ops"] if run["ops"] else None


def collect(raw):
    """{workload: {way: µs per op}} and {workload: {way: {counter: value}}}; the errors."""
    figures, counters, errors = {}, {}, []
    for run in raw["benchmarks"]:
        name = run.get("run_name", run["name"]).split("/iterations:")[0]
        if run.get("error_occurred"):
            errors.append(f"{name}: {run.get('error_message', 'error')}")
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        workload, way = name.rsplit("/", 1)
        figures.setdefault(workload, {})[way] = per_op_us(run)
        counters.setdefault(workload, {})[way] = {
            k: run[k] for k in ("run_s", "base_s") if k in run}
    return figures, counters, errors


def ratio(a, b):
    return a / b if a and b else None


def fmt(value, digits=2):
    return "–" if value is None else f"{value:.{digits}f}"


def size_of(workload):
    """The leading number of a workload's size ("100000", "6x6"), for picking the largest."""
    match = re.match(r"\d+", workload.split("/")[1]) if "/" in workload else None
    return int(match.group()) if match else 0


def family(rows, prefix, suffix=""):
    """The rows of one workload at every size, smallest first."""
    chosen = [r for r in rows if r["workload"].split("/")[0] == prefix
              and r["workload"].endswith(suffix)]
    return sorted(chosen, key=lambda r: size_of(r["workload"]))


def verdict(met):
    return "not measured" if met is None else ("met" if met else "not met")


def targets(rows, front, memory, others):
    """Each target with its figure from this run, as Markdown list items, and as data."""
    lines, data = [], []

    def add(target, figure, met):
        lines.append(f"- {target}: {figure} — **{verdict(met)}**")
        data.append({"target": target, "figure": figure, "met": met})

    for key in ("load", "load-writer", "load-memory"):
        other = others.get(key)
        add(OTHER_TARGETS[key], other["text"] if other else "not measured in this run",
            other["met"] if other else None)

    largest = {"W1": family(rows, "W1"), "W2": family(rows, "W2"),
               "W3": family(rows, "W3", "/spread"), "W4": family(rows, "W4")}
    for name, chosen in largest.items():
        row = chosen[-1] if chosen else None
        speed = row and row["like for like"]
        add(f"In process, like for like (journal on both sides, the rule only), {name} at least"
            f" {LIKE_FOR_LIKE:g}× faster than SQLite",
            f"{fmt(speed)}× ({row['workload']})" if row else "not measured",
            None if speed is None else speed >= LIKE_FOR_LIKE)
    for name, chosen in largest.items():
        row = chosen[-1] if chosen else None
        ours, theirs = (row["overhead ours"], row["overhead sqlite"]) if row else (None, None)
        add(f"Rule overhead (all rules ÷ none), {name}, no higher than SQLite's own",
            f"ours {fmt(ours)}×, SQLite {fmt(theirs)}× ({row['workload']})" if row
            else "not measured",
            None if ours is None or theirs is None else ours <= theirs)
    for name in ("W1", "W2", "W3", "W4"):
        entry = next((f for f in front if f["workload"].split("/")[0] == name), None)
        speed = entry and entry["speed-up"]
        add(f"Through the front door, {name} at least {FRONT_DOOR:g}× faster than SQLite fed"
            " SQL text",
            f"{fmt(speed)}× ({entry['workload']})" if entry else "not measured",
            None if speed is None else speed >= FRONT_DOOR)
    w3 = next((f for f in front if f["workload"].startswith("W3/")), None)
    add(f"Through the front door, W3 under {FRONT_W3_US:g} µs per insert",
        f"{fmt(w3 and w3['zorhost'], 3)} µs" if w3 else "not measured",
        None if not w3 or w3["zorhost"] is None else w3["zorhost"] < FRONT_W3_US)

    other = others.get("undo")
    add(OTHER_TARGETS["undo"], other["text"] if other else "not measured in this run",
        other["met"] if other else None)

    for name, chosen in largest.items():
        if len(chosen) < 2 or name == "W2":
            continue
        small, big = chosen[0], chosen[-1]
        growth = ratio(big.get("ours+all"), small.get("ours+all"))
        add(f"Scaling flat, {name} (ours, every trigger, per operation, within {FLAT:g}×)",
            f"{fmt(growth)}× from {small['workload']} to {big['workload']}",
            None if growth is None else growth <= FLAT)
    slot = memory.get("bytes_per_slot")
    add(f"Memory at most {SLOT_BYTES:g} B per field slot", f"{fmt(slot, 1)} B",
        None if slot is None else slot <= SLOT_BYTES)
    return lines, data


def build(figures, counters):
    """The in-process rows with their ratios, and the front door's entries."""
    rows, front = [], []
    for workload, ways in figures.items():
        if workload.startswith("Front/"):
            name = workload[len("Front/"):]
            extra = counters[workload].get("zorhost", {})
            front.append({"workload": name, "zorhost": ways.get("zorhost"),
                          "sqlite-text": ways.get("sqlite-text"),
                          "speed-up": ratio(ways.get("sqlite-text"), ways.get("zorhost")),
                          "run_s": extra.get("run_s"), "base_s": extra.get("base_s")})
            continue
        row = {"workload": workload}
        row.update(ways)
        row["like for like"] = ratio(ways.get("sqlite+rule"), ways.get("ours+rule"))
        row["as a host has them"] = ratio(ways.get("sqlite+all"), ways.get("ours+all"))
        row["overhead ours"] = ratio(ways.get("ours+all"), ways.get("ours"))
        row["overhead sqlite"] = ratio(ways.get("sqlite+all"), ways.get("sqlite"))
        rows.append(row)
    return rows, front


def read_others(folder):
    others = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))) if folder else []:
        with open(path) as f:
            figure = json.load(f)
        if figure.get("target") in OTHER_TARGETS:
            others[figure["target"]] = figure
    return others


def main():
    raw_path, memory_path, out_dir = sys.argv[1:4]
    others = read_others(sys.argv[4] if len(sys.argv) > 4 else None)
    with open(raw_path) as f:
        raw = json.load(f)
    with open(memory_path) as f:
        memory = json.load(f)
    figures, counters, errors = collect(raw)
    if errors:
        sys.stderr.write("bench: benchmarks stopped with an error:\n  " + "\n  ".join(errors)
                         + "\n")
        sys.exit(1)
    context = raw.get("context", {})
    rows, front = build(figures, counters)
    target_lines, target_data = targets(
        [r for r in rows if not r["workload"].startswith("Check/")], front, memory, others)
    result = {
        "date": context.get("date"),
        # The cores this run may use (a pinned run has fewer than the machine).
        "cores": len(os.sched_getaffinity(0)),
        "load_average": context.get("load_avg"),
        "unit": "microseconds per operation (median of the repetitions)",
        "rows": rows,
        "front_door": front,
        "memory": memory,
        "targets": target_data,
    }
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "results.json"), "w") as f:
        json.dump(result, f, indent=1)

    lines = [
        f"Run of {result['date']} on {result['cores']} cores"
        f" (load average {', '.join(f'{x:.1f}' for x in result['load_average'] or [])});"
        " µs per operation, median of the repetitions; every edit in its own transaction on"
        " both sides.",
        "",
        "| workload | " + " | ".join(HEADS) + " | SQLite ÷ ours, rule | SQLite ÷ ours, all"
        " | all ÷ none, ours | all ÷ none, SQLite |",
        "|---" * (len(HEADS) + 5) + "|",
    ]
    for row in rows:
        if row["workload"].startswith("Check/"):
            continue
        lines.append(
            f"| {row['workload']} | " + " | ".join(fmt(row.get(w), 3) for w in WAYS) +
            f" | {fmt(row['like for like'])} | {fmt(row['as a host has them'])}"
            f" | {fmt(row['overhead ours'])} | {fmt(row['overhead sqlite'])} |")
    checks = [row for row in rows if row["workload"].startswith("Check/")]
    if checks:
        lines += ["", "Consistency check of the benchmark project, µs per record: " + ", ".join(
            f"{row['workload'].split('/')[1]} records, check {fmt(row.get('check'), 3)}"
            f" against load {fmt(row.get('load'), 3)}"
            f" (check ÷ load {fmt(ratio(row.get('check'), row.get('load')))})" for row in checks) + "."]
    lines += [
        "",
        "Front door, every trigger attached: `zorhost run` of a JSON edit script (the whole run"
        " less the run of its first edit alone) against the same edits as SQL text through"
        " sqlite3_exec, parsing included; µs per operation.",
        "",
        "| workload | `zorhost run` | SQL text | SQLite ÷ ours | whole run, s | first edit alone, s |",
        "|---|---|---|---|---|---|",
    ]
    for entry in front:
        lines.append(
            f"| {entry['workload']} | {fmt(entry['zorhost'], 3)} | {fmt(entry['sqlite-text'], 3)}"
            f" | {fmt(entry['speed-up'])} | {fmt(entry['run_s'], 3)} | {fmt(entry['base_s'], 3)} |")
    lines += [
        "",
        f"Memory: {memory['records']:,} bill items × {memory['fields']} fields,"
        f" {memory['bytes_per_record']:.0f} B per record, {memory['bytes_per_slot']:.1f} B per"
        f" field slot (peak resident memory); filled in {memory['fill_seconds']:.2f} s.",
        "",
        "Targets:",
        "",
    ] + target_lines
    table = "\n".join(lines) + "\n"
    with open(os.path.join(out_dir, "table.md"), "w") as f:
        f.write(table)
    sys.stdout.write(table)

    # The chart: SQLite ÷ ours per workload, the rule only, on a log scale.
    with open(os.path.join(out_dir, "chart.dat"), "w") as f:
        for row in rows:
            if row["like for like"] is not None:
                f.write(f"\"{row['workload']}\" {row['like for like']:.4f}\n")
    with open(os.path.join(out_dir, "chart.gp"), "w") as f:
        f.write(f"""set terminal pngcairo size 1000,480 noenhanced
set output '{os.path.join(out_dir, "chart.png")}'
set title 'SQLite / ours, the workload''s rule only, journal on both sides (red: equal; green: the target, 5 times faster)'
set style fill solid 0.8
set boxwidth 0.7
set logscale y
set yrange [0.1:*]
set ylabel 'SQLite / ours (above 1: ours is faster)'
set xtics rotate by -40
set grid ytics
unset key
plot '{os.path.join(out_dir, "chart.dat")}' using 0:2:xtic(1) with boxes lc rgb '#4472c4', \\
     1 with lines lc rgb '#c00000' lw 2, {LIKE_FOR_LIKE:g} with lines dt 2 lc rgb '#70ad47' lw 2
""")


if __name__ == "__main__":
    main()
