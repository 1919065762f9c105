#!/usr/bin/env bash
# The JavaScriptCore fault loop (jsc_fault_loop.mjs) with what it needs: the
# 500 generated 835 files (100,000 claims) and the engine's module built with
# its function names kept, in a build tree of its own (build/wasm-named), so
# that a trap's stack names the engine's functions.
#   bench/jsc_fault_loop.sh [--runs N] [--jobs J] [--stress CPUS] [--seed S] [--log FILE]
#     [--per-process K] [--thread main|worker|worker-busy] [--config "<jsc options>"]...
# e.g. bench/jsc_fault_loop.sh --runs 400 --config "" --config "--useOMGJIT=false"
# The jsc shell is Debian's libjavascriptcoregtk-4.0-bin (scripts/setup installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/${BUILD:-build}
export NODE_PATH=/usr/share/nodejs
if command -v ccache > /dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true EM_COMPILER_WRAPPER=$(command -v ccache)
fi
command -v jsc > /dev/null || { echo "jsc is not installed: run scripts/setup (it installs libjavascriptcoregtk-4.0-bin)" >&2; exit 1; }

named=$build/wasm-named
[ -f "$named/CMakeCache.txt" ] || emcmake cmake -S "$root" -B "$named" -DCMAKE_BUILD_TYPE=Release -DQV_WASM_NAMED_FUNCTIONS=ON > /dev/null
cmake --build "$named" --target qv_engine_wasm > /dev/null

eras=$build/native/bench-data/eras-500
if [ ! -d "$eras" ]; then
  cmake --build "$build/native" --target eras_gen > /dev/null
  "$build/native/bench/eras_gen" "$eras" 500 200
fi
exec node "$root/bench/jsc_fault_loop.mjs" --module "$named/qv_engine.mjs" --files "$eras" "$@"
