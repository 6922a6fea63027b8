#!/usr/bin/env bash
# The load figures of the runner's project files: the lean file of RECORDS records and the same
# project as the runner writes it, each loaded as the runner loads a file, through a document of
# the whole text (as before the streaming reader), and by Python's json.load, which only builds
# dictionaries. Prints a Markdown table; with FIGURES_DIR, also leaves the load targets' figures
# there for bench/report.py (load.json, load-writer.json, load-memory.json).
#
#   bench/project-load.sh BUILD_DIR [RECORDS [FIGURES_DIR]]      (RECORDS: 1000000 unless given)
set -euo pipefail
build="$1"
records="${2:-1000000}"
figures="${3:-}"
dir="$build/project-load"
mkdir -p "$dir"
"$build/bin/zor_project_load" make "$records" "$dir"
echo "| file | MB | runner s | runner peak MiB | model MiB | document s | document peak MiB | json.load s |"
echo "|---|---|---|---|---|---|---|---|"
for name in lean written; do
  file="$dir/$name.json"
  ours=$("$build/bin/zor_project_load" load "$file")
  doc=$("$build/bin/zor_project_load" load "$file" document)
  py=$(python3 -c 'import json,sys,time;t=time.perf_counter();json.load(open(sys.argv[1]));print("%.3f"%(time.perf_counter()-t))' "$file")
  python3 - "$name" "$file" "$ours" "$doc" "$py" "$figures" <<'PY'
import json, os, sys
name, path, ours, doc, py, figures = sys.argv[1:]
o, d = json.loads(ours), json.loads(doc)
print(f"| {name} | {os.path.getsize(path) / 1e6:.0f} | {o['seconds']:.2f} | {o['peakMiB']:.0f} | "
      f"{o['modelMiB']:.0f} | {d['seconds']:.2f} | {d['peakMiB']:.0f} | {py} |")
if figures:
    # The lean file no slower than json.load; the writer's within 1.5× of json.load of it; the
    # peak of each load within 1.3× the model's own size (the worse of the two files counts).
    seconds, python = o["seconds"], float(py)
    key, bound = ("load", 1.0) if name == "lean" else ("load-writer", 1.5)
    with open(os.path.join(figures, key + ".json"), "w") as out:
        json.dump({"target": key, "met": seconds <= bound * python,
                   "text": f"{seconds:.2f} s against json.load's {python:.2f} s "
                           f"({seconds / python:.2f}×, {name} file, {os.path.getsize(path) / 1e6:.0f} MB)"}, out)
    memory = os.path.join(figures, "load-memory.json")
    peak = o["peakMiB"] / o["modelMiB"]
    worst = json.load(open(memory)) if os.path.exists(memory) else None
    if not worst or peak > worst["ratio"]:
        with open(memory, "w") as out:
            json.dump({"target": "load-memory", "met": peak <= 1.3, "ratio": peak,
                       "text": f"{peak:.2f}× ({o['peakMiB']:.0f} MiB peak, model {o['modelMiB']:.0f} MiB, "
                               f"{name} file)"}, out)
PY
done
