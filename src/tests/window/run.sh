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

# Another instance of the same build runs beside the tests, in its own display,
# session and folders: the tests must leave it alone (bystander.mjs says at the
# end whether its application and web process lived through them).
node "$here/bystander.mjs" "$app" "$out/bystander" &
bystander=$!
end_bystander() { kill -TERM "$bystander" 2> /dev/null || true; }
trap end_bystander EXIT
until [[ -s $out/bystander/bystander.json ]]; do
  kill -0 "$bystander" 2> /dev/null || { echo "the bystander instance did not start" >&2; exit 1; }
  sleep 0.2
done

status=0
in_display node --test --test-concurrency=1 --test-reporter=spec "${tests[@]}" || status=$?
trap - EXIT
end_bystander
wait "$bystander" || { echo "the window tests touched the instance running beside them" >&2; status=1; }
exit "$status"
