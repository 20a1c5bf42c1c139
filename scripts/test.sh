#!/usr/bin/env bash
# Command two: runs every test under Wine through CTest, with an Xvfb display
# that this script starts and stops itself.
#   scripts/test.sh [extra ctest arguments, e.g. -R log_]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BUILD_ROOT:-$root/build}
[ -f "$build_root/test-arch" ] || { echo "no build found: run scripts/setup.sh first" >&2; exit 2; }
build="$build_root/$(cat "$build_root/test-arch")"

source "$root/scripts/xvfb.sh"
start_xvfb "$build/xvfb.log"

stop_everything() {
    # Wine servers of the test prefixes, then the display.
    for prefix in "$build"/wine/*/ "$build"/wine/e2e/*/; do
        [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}
trap stop_everything EXIT

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
