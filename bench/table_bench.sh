#!/usr/bin/env bash
# The page-speed table, each row as a user meets it, each figure printed beside
# the machine's load: the native service-line CSV (the reference of "CSV"); in
# the page in Debian's Chromium, the 500 generated files (54 MB) to the totals
# cold and warm, the engine's memory, the first search keys, "CSV" and
# "Excel (6 tabs)", and a 15 MB 835's first and later parses
# (page_rows_bench.mjs); in the real window under Xvfb, the 500 files from the
# command line, the import-folder dialog and the watched folder, each in a fresh
# application (window_load_bench.mjs), then the exports and "Clear all"
# (window_exports_bench.mjs).
#
#   bench/table_bench.sh [--rounds N] [--rows LIST] [TREE ...]
#
# --rows picks sections, comma-separated (all by default): native (the native
# CSV), page (the rows in Chromium), load (the window's three sources),
# exports (the window's exports and "Clear all").
#
# Each TREE is a checkout with `make build` done (default: this one). All are
# measured by this checkout's benchmarks, taking turns section by section, so
# that a tree before a change and one after it compare in one run on one
# machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=3
rows=native,page,load,exports
trees=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    *) trees+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
((${#trees[@]})) || trees=("$root")
native=$root/${BUILD:-build}/native
data=$native/bench-data
mkdir -p "$data"
eras=$data/eras-500
[ -d "$eras" ] || "$native/bench/eras_gen" "$eras" 500 200
large=$data/remit-27000.835
[ -f "$large" ] || "$native/bench/remit_gen" "$large" 27000
for tree in "${trees[@]}"; do
  for part in desktop/dist/index.html build/native/src/quorvane-desktop-automation; do
    [ -e "$tree/$part" ] || { echo "$tree has no $part: run make build there first" >&2; exit 2; }
  done
done

echo "== $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); trees: ${trees[*]}"
wanted() { [[ ,$rows, == *,$1,* ]]; }
if wanted native; then
  echo "== the native service-line CSV over the 500 files (this checkout's build), the reference of \"CSV\""
  "$native/bench/csv_bench" "$eras" 3
fi
if wanted page; then
  for tree in "${trees[@]}"; do
    echo "== the page in Chromium, desktop form: $tree"
    node "$root/bench/page_rows_bench.mjs" --tree "$tree" --rounds "$rounds" "$eras" "$large"
  done
fi
if wanted load; then
  for tree in "${trees[@]}"; do
    echo "== the real window, 500 files from each source, a fresh application a round: $tree"
    bash "$root/bench/window_load_bench.sh" --tree "$tree" "$eras" "$rounds"
  done
fi
if wanted exports; then
  for tree in "${trees[@]}"; do
    echo "== the real window, the exports and \"Clear all\" after the 500 files: $tree"
    bash "$root/bench/window_load_bench.sh" --tree "$tree" --exports "$eras"
  done
fi
