#!/usr/bin/env bash
# The window benchmarks' runner: the automation build under a fresh X server
# and D-Bus session, with the window tests' environment (src/tests/window).
#   bench/window_load_bench.sh [--tree DIR] [--exports] <folder of 835 files> [rounds]
# --tree runs another checkout's build (its build/native) with this checkout's
# benchmark; --exports runs window_exports_bench.mjs (the exports and "Clear
# all") instead of the load from the three sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$root
script=window_load_bench.mjs
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --tree) tree=$(cd "$2" && pwd); shift 2 ;;
    --exports) script=window_exports_bench.mjs; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
native=$tree/${BUILD:-build}/native
app=$native/src/quorvane-desktop-automation
shipped=$native/src/quorvane-desktop
out=$root/${BUILD:-build}/native/window-bench-output
folder=$(cd "$1" && pwd)
. "$root/src/tests/window/window_env.sh"
in_display node "$root/bench/$script" "$folder" "${2:-3}"
