#!/usr/bin/env python3
"""Turns the suite's Google Benchmark JSON and memory line into the figures: a Markdown table
on standard output, the same figures as JSON, and the data and script of the chart.

    report.py RAW.json MEMORY.json OUT_DIR
"""
import json
import os
import sys

WAYS = ["ours+rules", "ours", "sqlite+rules", "sqlite"]


def per_op_us(run):
    """Microseconds per operation of one run (or its median)."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["real_time"] * scale / run["ops"]


def collect(raw):
    figures = {}
    for run in raw["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run["run_name"] if "run_name" in run else run["name"]
        name = name.split("/iterations:")[0]
        workload, way = name.rsplit("/", 1)
        figures.setdefault(workload, {})[way] = per_op_us(run)
    return figures


def ratio(a, b):
    return a / b if a and b else None


def fmt(value, digits=2):
    return "" if value is None else f"{value:.{digits}f}"


def main():
    raw_path, memory_path, out_dir = sys.argv[1:4]
    with open(raw_path) as f:
        raw = json.load(f)
    with open(memory_path) as f:
        memory = json.load(f)
    figures = collect(raw)
    context = raw.get("context", {})
    rows = []
    for workload, ways in figures.items():
        row = {"workload": workload}
        row.update({way: ways.get(way) for way in WAYS if way in ways})
        for way in ways:
            if way not in WAYS:
                row[way] = ways[way]
        row["ours/sqlite"] = ratio(ways.get("ours+rules"), ways.get("sqlite+rules"))
        row["rules/none ours"] = ratio(ways.get("ours+rules"), ways.get("ours"))
        row["rules/none sqlite"] = ratio(ways.get("sqlite+rules"), ways.get("sqlite"))
        rows.append(row)
    front = figures.get(next((w for w in figures if w.startswith("Front/")), ""), {})
    result = {
        "date": context.get("date"),
        # The cores this run may use (a pinned run has fewer than the machine).
        "cores": len(os.sched_getaffinity(0)),
        "load_average": context.get("load_avg"),
        "unit": "microseconds per operation (median of the repetitions)",
        "rows": rows,
        "front_door": {
            "zorhost_us": front.get("zorhost"),
            "sqlite_text_us": front.get("sqlite-text"),
            "ours/sqlite": ratio(front.get("zorhost"), front.get("sqlite-text")),
        },
        "memory": memory,
    }
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "results.json"), "w") as f:
        json.dump(result, f, indent=1)

    lines = [
        f"Run of {result['date']} on {result['cores']} cores"
        f" (load average {', '.join(f'{x:.1f}' for x in result['load_average'] or [])});"
        " µs per operation, median of the repetitions.",
        "",
        "| workload | ours, rules | ours, none | SQLite, rules | SQLite, none"
        " | ours ÷ SQLite | rules ÷ none, ours | rules ÷ none, SQLite |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for row in rows:
        if row["workload"].startswith(("Front/", "Check/")):
            continue
        lines.append(
            f"| {row['workload']} | {fmt(row.get('ours+rules'), 3)} | {fmt(row.get('ours'), 3)}"
            f" | {fmt(row.get('sqlite+rules'), 3)} | {fmt(row.get('sqlite'), 3)}"
            f" | {fmt(row['ours/sqlite'])} | {fmt(row['rules/none ours'])}"
            f" | {fmt(row['rules/none sqlite'])} |")
    fd = result["front_door"]
    checks = [row for row in rows if row["workload"].startswith("Check/")]
    if checks:
        lines += ["", "Consistency check of the benchmark project, µs per record: " + ", ".join(
            f"{row['workload'].split('/')[1]} records, check {fmt(row.get('check'), 3)}"
            f" against load {fmt(row.get('load'), 3)}"
            f" (check ÷ load {fmt(ratio(row.get('check'), row.get('load')))})" for row in checks) + "."]
    lines += [
        "",
        f"Front door, W1's edits: `zorhost run` {fmt(fd['zorhost_us'], 3)} µs per edit,"
        f" SQL text through sqlite3 {fmt(fd['sqlite_text_us'], 3)} µs per edit"
        f" (ours ÷ SQLite {fmt(fd['ours/sqlite'])}).",
        "",
        f"Memory: {memory['records']:,} bill items × {memory['fields']} fields,"
        f" {memory['bytes_per_record']:.0f} B per record, {memory['bytes_per_slot']:.1f} B per"
        f" field slot (peak resident memory); filled in {memory['fill_seconds']:.2f} s.",
    ]
    table = "\n".join(lines) + "\n"
    with open(os.path.join(out_dir, "table.md"), "w") as f:
        f.write(table)
    sys.stdout.write(table)

    # The chart: ours ÷ SQLite per workload, with rules, on a log scale.
    with open(os.path.join(out_dir, "chart.dat"), "w") as f:
        for row in rows:
            if row["ours/sqlite"] is not None:
                f.write(f"\"{row['workload']}\" {row['ours/sqlite']:.4f}\n")
    with open(os.path.join(out_dir, "chart.gp"), "w") as f:
        f.write(f"""set terminal pngcairo size 1000,480 noenhanced
set output '{os.path.join(out_dir, "chart.png")}'
set title 'Ours with every trigger / SQLite with row triggers, per operation (red: equal; green: the target, 5 times faster)'
set style fill solid 0.8
set boxwidth 0.7
set logscale y
set yrange [0.01:*]
set ylabel 'ours / SQLite (below 1: ours is faster)'
set xtics rotate by -40
set grid ytics
unset key
plot '{os.path.join(out_dir, "chart.dat")}' using 0:2:xtic(1) with boxes lc rgb '#4472c4', \\
     1 with lines lc rgb '#c00000' lw 2, 0.2 with lines dt 2 lc rgb '#70ad47' lw 2
""")


if __name__ == "__main__":
    main()
