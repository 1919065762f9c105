#!/usr/bin/env bash
# Runs the window tests headless: a fresh X server (Xvfb), a fresh D-Bus
# session and fresh XDG folders, so nothing of the user's own state is read or
# changed. The system's browser is a fake one that records each address it is
# asked to open, and the native dialogs are answered by the tests through
# QV_TEST_DIALOGS (honoured by the automation build only).
# Usage: run.sh <automation binary> <shipped binary> <output folder> [test files]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$1
shipped=$2
out=$3
tests=("${@:4}")
if ((${#tests[@]} == 0)); then
  tests=("$here/window_test.mjs" "$here/intake_test.mjs" "$here/menu_test.mjs" "$here/update_test.mjs" "$here/vault_test.mjs" "$here/product_test.mjs")
fi

rm -rf "$out"
home="$out/home"
mkdir -p "$home/data/applications" "$home/config" "$home/cache" "$home/runtime" "$out/dialogs"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS BROWSER

browser="$out/fake-browser"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/browser.log"\n' "$out" > "$browser"
chmod +x "$browser"
cat > "$home/data/applications/fake-browser.desktop" << DESKTOP
[Desktop Entry]
Type=Application
Name=Fake browser
Exec=$browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
DESKTOP
cat > "$home/config/mimeapps.list" << LIST
[Default Applications]
x-scheme-handler/http=fake-browser.desktop
x-scheme-handler/https=fake-browser.desktop
x-scheme-handler/mailto=fake-browser.desktop
LIST

export QV_APP="$app" QV_SHIPPED_APP="$shipped" QV_OUTPUT="$out" QV_TEST_DIALOGS="$out/dialogs"
# The automation build describes the drawn main window's menu bar here.
export QV_TEST_WIDGETS="$out/widgets.json"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- node --test --test-concurrency=1 --test-reporter=spec \
  "${tests[@]}"
