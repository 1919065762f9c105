#!/usr/bin/env bash
# The window benchmark's runner: the automation build under a fresh X server
# and D-Bus session, with the window tests' environment (src/tests/window).
#   bench/window_load_bench.sh <folder of 835 files> [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$root/${BUILD:-build}/native
app=$native/src/quorvane-desktop-automation
shipped=$native/src/quorvane-desktop
out=$native/window-bench-output
folder=$(cd "$1" && pwd)
. "$root/src/tests/window/window_env.sh"
in_display node "$root/bench/window_load_bench.mjs" "$folder" "${2:-3}"
