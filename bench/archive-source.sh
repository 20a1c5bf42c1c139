#!/usr/bin/env bash
# The payload's way into the unpacking, by hand (CI does not run it): the
# stand-in client (bench/make-client.sh), packed in independent blocks as the
# build packs the payload, unpacked by the setup program's own library once
# through a temporary archive written into the destination folder (the earlier
# way) and once straight from the archive's bytes mapped into memory (the way
# the setup program now reads its mapped resource), ROUNDS times each,
# alternating (bench/archive_source.cpp).
#   bench/archive-source.sh [ROUNDS]     (default 5)
# Settings: BUILD (default build/i686), BENCH_WORK (default /tmp/kestrano-bench;
# the client folder and archive made there are reused).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=${BUILD:-$root/build/i686}
work=${BENCH_WORK:-/tmp/kestrano-bench}
arch=$(basename "$build")
mkdir -p "$work"
work=$(cd "$work" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
loader=wine
if [ "$arch" = x86_64 ] && [ -x /usr/lib/wine/wine64 ]; then
    loader=/usr/lib/wine/wine64
    export WINELOADER=$loader
fi
[ -d "$work/client" ] || "$root/bench/make-client.sh" "$work/client"
[ -f "$work/blocks.7z" ] || "$root/scripts/make-payload.sh" "$work/client" "$work/blocks.7z"
cmake --build "$build" --target archive_source_bench >/dev/null
export WINEPREFIX
WINEPREFIX=$(KESTRANO_WINE="$loader" KESTRANO_WINE_ROOT="$work/wine" "$root/tests/support/wine-prefix.sh" fresh archive-source win64)
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
windows_path() { "$loader" winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }
mkdir -p "$work/archive-source"
"$loader" "$build/bench/archive_source_bench.exe" "$(windows_path "$work/blocks.7z")" \
    "$(windows_path "$work/archive-source")" "$rounds" | tr -d '\r'
