#!/usr/bin/env bash
# The window launch loop's runner (window_launch_loop.mjs): the automation build
# under a fresh X server and D-Bus session, with the window tests' environment.
#   bench/window_launch_loop.sh [--tree DIR] [--out NAME] <folder of 835 files> [launches]
# --tree runs another checkout's build (its build/native); --out names the
# output folder under build/native (window-launch-loop by default), so that
# loops can run side by side, each under its own display and session. Each
# launch is also written to <output folder>/launches.jsonl.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$root
name=window-launch-loop
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --tree) tree=$(cd "$2" && pwd); shift 2 ;;
    --out) name=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
native=$tree/${BUILD:-build}/native
app=$native/src/quorvane-desktop-automation
shipped=$native/src/quorvane-desktop
out=$root/${BUILD:-build}/native/$name
folder=$(cd "$1" && pwd)
. "$root/src/tests/window/window_env.sh"
in_display node "$root/bench/window_launch_loop.mjs" "$folder" "${2:-500}"
