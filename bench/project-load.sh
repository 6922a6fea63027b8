#!/usr/bin/env bash
# The load figures of the runner's project files: the lean file of RECORDS records and the same
# project as the runner writes it, each loaded as the runner loads a file, through a document of
# the whole text (as before the streaming reader), and by Python's json.load, which only builds
# dictionaries. Prints a Markdown table.
#
#   bench/project-load.sh BUILD_DIR [RECORDS]      (RECORDS: 1000000 unless given)
set -euo pipefail
build="$1"
records="${2:-1000000}"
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
  python3 - "$name" "$file" "$ours" "$doc" "$py" <<'PY'
import json, os, sys
name, path, ours, doc, py = sys.argv[1:]
o, d = json.loads(ours), json.loads(doc)
print(f"| {name} | {os.path.getsize(path) / 1e6:.0f} | {o['seconds']:.2f} | {o['peakMiB']:.0f} | "
      f"{o['modelMiB']:.0f} | {d['seconds']:.2f} | {d['peakMiB']:.0f} | {py} |")
PY
done
