#!/usr/bin/env bash
# Runs the window tests headless: a fresh X server (Xvfb), a fresh D-Bus
# session and fresh XDG folders (window_env.sh), so nothing of the user's own
# state is read or changed. The system's browser is a fake one that records
# each address it is asked to open, and the native dialogs are answered by the
# tests through QV_TEST_DIALOGS (honoured by the automation build only).
# Usage: run.sh <automation binary> <shipped binary> <output folder> [test files]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$1
shipped=$2
out=$3
tests=("${@:4}")
if ((${#tests[@]} == 0)); then
  tests=("$here/window_test.mjs" "$here/intake_test.mjs" "$here/menu_test.mjs" "$here/update_test.mjs" "$here/vault_test.mjs" "$here/product_test.mjs" "$here/sizes_test.mjs")
fi

. "$here/window_env.sh"
in_display node --test --test-concurrency=1 --test-reporter=spec "${tests[@]}"
