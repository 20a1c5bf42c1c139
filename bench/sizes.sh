#!/usr/bin/env bash
# What a user downloads: the sizes of the setup program without and with its
# payload, of the uninstaller it carries, and of the payload archive as
# scripts/make-payload.sh packs it, beside one solid block at the same
# settings, for two clients:
#   - the benchmark's stand-in client (bench/make-client.sh), and
#   - real binaries nobody here wrote: every other file (by name) of the folder
#     of Wine's 32-bit Windows libraries, /usr/lib/i386-linux-gnu/wine/i386-windows
#     (the package libwine:i386; 377 files).
# bench/run.sh prints it after the times; it also runs alone:
#   bench/sizes.sh [BUILD_TREE] [WORK]   (defaults build/i686, /tmp/kestrano-bench)
# The archives are made once in WORK and reused (delete them to pack again;
# packing at level 9 takes minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/i686}
work=${2:-${BENCH_WORK:-/tmp/kestrano-bench}}
pe_dir=${KESTRANO_BENCH_PE_DIR:-/usr/lib/i386-linux-gnu/wine/i386-windows}
export LC_ALL=C
mkdir -p "$work"

setup_exe=$build/setup/KestranoSetup.exe
uninstall_exe=$build/uninstall/KestranoUninstall.exe
own_payload=$build/setup/payload/Active.7z
for file in "$setup_exe" "$uninstall_exe" "$own_payload"; do
    [ -f "$file" ] || { echo "no $file: build the project first" >&2; exit 1; }
done

[ -d "$work/client" ] || "$root/bench/make-client.sh" "$work/client" >&2
if [ ! -d "$work/real-binaries" ]; then
    [ -d "$pe_dir" ] || { echo "no 32-bit Wine libraries in $pe_dir (install wine32)" >&2; exit 1; }
    mkdir -p "$work/real-binaries.partial"
    find "$pe_dir" -maxdepth 1 -type f -printf '%f\n' | sort | awk 'NR % 2 == 1' |
        while IFS= read -r name; do cp "$pe_dir/$name" "$work/real-binaries.partial/"; done
    mv "$work/real-binaries.partial" "$work/real-binaries"
fi
# The benchmark's archives of its client are the ones bench/run.sh unpacks.
pack() {
    local folder=$1 archive=$2 block=${3:-}
    [ -f "$archive" ] || "$root/scripts/make-payload.sh" "$folder" "$archive" "" $block >&2
}
pack "$work/client" "$work/blocks.7z"
pack "$work/client" "$work/solid.7z" solid
pack "$work/real-binaries" "$work/real-blocks.7z"
pack "$work/real-binaries" "$work/real-solid.7z" solid

size_of() { stat -c %s "$1"; }
blocks_of() { 7zz l -slt "$1" | awk -F' = ' '/^Blocks = / {print $2; exit}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.2f", b / 1e6}'; }

setup=$(size_of "$setup_exe")
# The program itself: less the payload resource its build packed in.
program=$((setup - $(size_of "$own_payload")))
echo "sizes ($build; MB = 10^6 bytes)"
echo "  setup program without its payload: $(mb "$program") MB; uninstaller: $(mb "$(size_of "$uninstall_exe")") MB"
printf '  %-15s %7s %9s %9s %8s %9s %12s\n' corpus files MB archive blocks solid archive/solid
for corpus in client real; do
    if [ "$corpus" = client ]; then folder=$work/client blocks=$work/blocks.7z solid=$work/solid.7z
    else folder=$work/real-binaries blocks=$work/real-blocks.7z solid=$work/real-solid.7z; fi
    files=$(find "$folder" -type f | wc -l)
    bytes=$(du -sb "$folder" | cut -f1)
    printf '  %-15s %7d %9s %9s %8s %9s %12s\n' "$corpus" "$files" "$(mb "$bytes")" "$(mb "$(size_of "$blocks")")" \
        "$(blocks_of "$blocks")" "$(mb "$(size_of "$solid")")" \
        "$(awk -v a="$(size_of "$blocks")" -v s="$(size_of "$solid")" 'BEGIN {printf "%+.1f%%", (a / s - 1) * 100}')"
    echo "  $corpus: setup program with the archive $(mb $((program + $(size_of "$blocks")))) MB"
done
