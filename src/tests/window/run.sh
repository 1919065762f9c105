#!/usr/bin/env bash
# Runs the window tests headless: a fresh X server (Xvfb), a fresh D-Bus
# session and fresh XDG folders, so nothing of the user's own state is read or
# changed. Usage: run.sh <automation binary> <shipped binary> <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$1
shipped=$2
out=$3

rm -rf "$out"
home="$out/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

export QV_APP="$app" QV_SHIPPED_APP="$shipped" QV_OUTPUT="$out"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- node --test --test-reporter=spec "$here/window_test.mjs"
