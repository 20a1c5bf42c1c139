#!/usr/bin/env bash
# Unpacking benchmark, run by hand (CI does not run it). A stand-in client of
# the shipped size and shape (bench/make-client.sh) is packed twice with
# scripts/make-payload.sh: as one solid block and in independent blocks. A
# setup program is built around each archive, and in every round the silent
# installation of each, `7zz x` of the same archive (native) and 7-Zip's own
# Windows extractor `7zr x` under the same Wine prefix run one after the other
# (7zr.exe is built by bench/build-7zr.sh from the cached 7zip source; without
# it that peer is left out). Printed: medians of wall time, CPU time (user +
# system) and peak resident memory (GNU time) of every program, the ratios of
# the setup program to each peer, how long the unpacking itself took in the
# setup program (from its log: without Wine's process start and the
# installation's other steps), and the floor under any unpacking of each
# archive (bench/unpack_floor.cpp: decoding, checking and copying the files in
# memory on the threads the setup program uses). Last, the sizes of what a
# user downloads (bench/sizes.sh): programs, archives, one solid block.
#   bench/run.sh [ROUNDS]        (default 5)
# Settings:
#   BUILD           build tree whose setup program is used (default build/i686)
#   BENCH_WORK      work folder (default /tmp/kestrano-bench); the client folder
#                   and the archives made there are reused by later runs:
#                   delete them to make them again
#   BENCH_BASELINE  another KestranoSetup.exe (an earlier version, say),
#                   measured the same way around the solid archive
#   BENCH_QUIET     seconds to wait at most before every run for the other
#                   processes to leave the cores idle (default 0: no waiting),
#                   for machines shared with other work
#   BENCH_BLOCKS    further block sizes to compare with the default one, as
#                   make-payload.sh takes them (say "32m 64m"): each is
#                   measured as one more archive, "blocks32m" and so on
# Besides the figures of each program, the CPU time all other processes took
# while it ran is printed (in cores, for a setup program the Wine server's
# share included), since other work on the machine skews every figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=${BUILD:-$root/build/i686}
work=${BENCH_WORK:-/tmp/kestrano-bench}
arch=$(basename "$build")
setup_exe=$build/setup/KestranoSetup.exe
[ -f "$setup_exe" ] || { echo "no $setup_exe: build the project first" >&2; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
# The loader that runs the program itself, so that GNU time sees its process
# (the generic "wine" hands 64-bit programs to another process).
loader=wine
if [ "$arch" = x86_64 ] && [ -x /usr/lib/wine/wine64 ]; then
    loader=/usr/lib/wine/wine64
    export WINELOADER=$loader
fi

# Windows paths from the same loader (the generic winepath starts the 32-bit
# one, which a host without 32-bit Wine cannot run).
winepath() {
    "$loader" winepath.exe "$@" 2>/dev/null | tr -d '\r'
}

# The load of the machine, sampled while the benchmark runs.
( while :; do cut -d' ' -f1 /proc/loadavg; sleep 2; done ) >"$work/load.txt" &
load_sampler=$!
xvfb_pid=""
stop_all() {
    kill "$load_sampler" 2>/dev/null || true
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT

# A display of its own. Wine keeps its desktop process only while some
# program shows a window; without one, every run of the setup program would
# start that process anew (about 0.15 s here), which a Windows desktop never
# does. A Wine notepad kept open on the display holds the desktop.
if [ -z "${DISPLAY:-}" ]; then
    source "$root/scripts/xvfb.sh"
    start_xvfb "$work/xvfb.log"
fi

[ -d "$work/client" ] || "$root/bench/make-client.sh" "$work/client"
[ -f "$work/solid.7z" ] || "$root/scripts/make-payload.sh" "$work/client" "$work/solid.7z" "" solid
[ -f "$work/blocks.7z" ] || "$root/scripts/make-payload.sh" "$work/client" "$work/blocks.7z"
archives=(solid blocks)
for size in ${BENCH_BLOCKS:-}; do
    [ -f "$work/blocks$size.7z" ] || "$root/scripts/make-payload.sh" "$work/client" "$work/blocks$size.7z" "" "$size"
    archives+=("blocks$size")
done

export WINEPREFIX
WINEPREFIX=$(KESTRANO_WINE="$loader" KESTRANO_WINE_ROOT="$work/wine" "$root/tests/support/wine-prefix.sh" fresh bench win64)
wineserver -p
"$loader" notepad </dev/null >/dev/null 2>&1 &
"$arch-w64-mingw32-g++-posix" -O2 -municode -static -o "$work/replace_payload.exe" "$root/bench/replace_payload.cpp"
# The floor, built with the flags and the library the setup program uses.
lzma_library=$(sed -n 's/^LZMA7Z_LIBRARY:[A-Z]*=//p' "$build/CMakeCache.txt")
lzma_include=$(sed -n 's/^LZMA7Z_INCLUDE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
"$arch-w64-mingw32-g++-posix" -O2 -municode -static -I"$lzma_include" -o "$work/unpack_floor.exe" \
    "$root/bench/unpack_floor.cpp" "$lzma_library"
# 7-Zip's Windows extractor, the peer under the same Wine.
have_7zr=0
if [ -f "$work/7zr/7zr.exe" ] || "$root/bench/build-7zr.sh" "$arch" "$work/7zr"; then
    have_7zr=1
else
    echo "7zr.exe not built: the peer under Wine is left out" >&2
fi
variants=("${archives[@]}")
for variant in "${variants[@]}"; do
    cp "$setup_exe" "$work/setup-$variant.exe"
    "$loader" "$work/replace_payload.exe" "$(winepath -w "$work/setup-$variant.exe")" "$(winepath -w "$work/$variant.7z")"
done
if [ -n "${BENCH_BASELINE:-}" ]; then
    cp "$BENCH_BASELINE" "$work/setup-baseline.exe"
    "$loader" "$work/replace_payload.exe" "$(winepath -w "$work/setup-baseline.exe")" "$(winepath -w "$work/solid.7z")"
    variants+=(baseline)
fi

results=$work/results.txt
: >"$results"
client_files=$(find "$work/client" -type f | wc -l)
install_folder=""

# CPU time used on the machine so far, in clock ticks (all cores).
busy_ticks() {
    awk '/^cpu / {print $2 + $3 + $4 + $7 + $8 + $9}' /proc/stat
}

# Waits (at most BENCH_QUIET seconds) until the cores have been almost idle for a second.
wait_quiet() {
    local deadline=$((SECONDS + ${BENCH_QUIET:-0})) before
    while [ "$SECONDS" -lt "$deadline" ]; do
        before=$(busy_ticks)
        sleep 1
        # Less than a quarter of one core busy.
        [ $(($(busy_ticks) - before)) -lt $(($(getconf CLK_TCK) / 4)) ] && return 0
    done
    return 0
}

# Runs a command under GNU time and records "LABEL wall user system maxrss
# other", other being the cores the rest of the machine kept busy meanwhile.
measure() {
    local label=$1 before after
    shift
    wait_quiet
    before=$(busy_ticks)
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || { echo "$label failed" >&2; exit 1; }
    after=$(busy_ticks)
    read -r wall user system rss <"$work/time.txt"
    other=$(awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v w="$wall" -v u="$user" -v s="$system" \
        'BEGIN {o = (t / hz - u - s) / w; print (o < 0 ? 0 : o)}')
    echo "$label $wall $user $system $rss $other" >>"$results"
}

# The silent installation into a folder that does not exist yet; every file of
# the client must be there afterwards.
run_setup() {
    local variant=$1 label=$2
    [ -n "$install_folder" ] && rm -rf "$install_folder"
    measure "$label" "$loader" "$work/setup-$variant.exe" /Silentinstall
    install_folder=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -name Kestrano -path '*/Roaming/*' | head -n 1)
    local installed
    # Besides the client's files, the list of them the uninstaller reads.
    [ -f "$install_folder/installed-files.txt" ] || { echo "$label wrote no installed-files.txt" >&2; exit 1; }
    installed=$(find "$install_folder" -type f ! -name installed-files.txt | wc -l)
    [ "$installed" = "$client_files" ] || { echo "$label installed $installed of $client_files files" >&2; exit 1; }
    record_unpacking "$label"
}

# The unpacking itself, from the setup program's log: from the last line
# before the silent installation begins to the line that ends the unpacking
# (every file unpacked; in earlier versions also the temporary archive
# written and deleted).
record_unpacking() {
    local log
    log=$(ls -t "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KestranoData/logs/KestranoSetup_*.log | head -n 1)
    "$loader" "$build/tools/logread/logread.exe" "$(winepath -w "$log")" | tr -d '\r' | awk -v label="$1" '
        function seconds(line) { split(substr(line, 13, 12), t, ":"); return t[1] * 3600 + t[2] * 60 + t[3] }
        /IsUserAnAdmin/ { from = seconds($0) }
        /~~~Unzip7zip/ { printf "%s %.3f\n", label, seconds($0) - from }' >>"$work/unpacking.txt"
}

run_7zz() {
    local variant=$1 label=$2
    rm -rf "$work/out"
    measure "$label" 7zz x -y -bd -bso0 -bsp0 -o"$work/out" "$work/$variant.7z"
}

# 7-Zip's own Windows extractor into a folder of the prefix that does not exist yet.
run_7zr() {
    local variant=$1 label=$2
    [ "$have_7zr" = 1 ] || return 0
    local out=$WINEPREFIX/drive_c/bench-7zr
    rm -rf "$out"
    measure "$label" "$loader" "$work/7zr/7zr.exe" x -y -bd -bso0 -bsp0 -o"C:\\bench-7zr" \
        "$(winepath -w "$work/$variant.7z")"
    local unpacked
    unpacked=$(find "$out" -type f | wc -l)
    [ "$unpacked" = "$client_files" ] || { echo "$label unpacked $unpacked of $client_files files" >&2; exit 1; }
}

archive_of() { [ "$1" = baseline ] && echo solid || echo "$1"; }

# The floor of each archive: threads and seconds.
for archive in "${archives[@]}"; do
    "$loader" "$work/unpack_floor.exe" "$(winepath -w "$work/$archive.7z")" "$(nproc)" | tr -d '\r' \
        >"$work/floor-$archive.txt"
done

echo "warming up (not counted)"
: >"$work/unpacking.txt"
for variant in "${variants[@]}"; do
    run_setup "$variant" warmup
    run_7zz "$(archive_of "$variant")" warmup
    run_7zr "$(archive_of "$variant")" warmup
done
: >"$results"
: >"$work/unpacking.txt"
for round in $(seq 1 "$rounds"); do
    echo "round $round of $rounds"
    for variant in "${variants[@]}"; do
        run_setup "$variant" "setup-$variant"
        run_7zz "$(archive_of "$variant")" "7zz-$(archive_of "$variant")"
        [ "$variant" = baseline ] || run_7zr "$variant" "7zr-$variant"
    done
done
kill "$load_sampler" 2>/dev/null || true

python3 - "$results" "$work" "$(nproc)" "${variants[@]}" <<'PYTHON'
import os, statistics, sys
results, work, cores, variants = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
rows = {}
for line in open(results):
    label, wall, user, system, rss, other = line.split()
    rows.setdefault(label, []).append((float(wall), float(user) + float(system), int(rss) / 1024, float(other)))
def median(label, column):
    return statistics.median(row[column] for row in rows[label])
loads = [float(x) for x in open(os.path.join(work, "load.txt")) if x.strip()]
print()
print("cores: %s; 1-minute load during the run: min %.2f, median %.2f, max %.2f"
      % (cores, min(loads), statistics.median(loads), max(loads)))
archives = [v for v in variants if v != "baseline"]
for name in archives:
    print("%s.7z: %.1f MB" % (name, os.path.getsize(os.path.join(work, name + ".7z")) / 1e6))
print()
print("%-16s %6s %9s %9s %12s %14s" % ("program", "runs", "wall s", "CPU s", "peak MiB", "other cores"))
for label in sorted(rows):
    print("%-16s %6d %9.2f %9.2f %12.1f %14.2f" % (label, len(rows[label]), median(label, 0), median(label, 1),
                                                    median(label, 2), median(label, 3)))
print()
unpacking = {}
for line in open(os.path.join(work, "unpacking.txt")):
    label, seconds = line.split()
    unpacking.setdefault(label, []).append(float(seconds))
print()
for variant in variants:
    archive = "solid" if variant == "baseline" else variant
    label = "setup-" + variant
    if label in unpacking:
        seconds = statistics.median(unpacking[label])
        print("%-8s the unpacking itself (the setup program's log) %.2f s = %.2f of 7zz x"
              % (variant, seconds, seconds / median("7zz-" + archive, 0)))
print()
floor = {}
for name in archives:
    threads, seconds = open(os.path.join(work, "floor-%s.txt" % name)).read().split()
    floor[name] = float(seconds)
    print("%s.7z: floor (decode, check and copy the files in memory) on %s threads %.2f s = %.2f of 7zz x"
          % (name, threads, floor[name], floor[name] / median("7zz-" + name, 0)))
print()
for variant in variants:
    archive = "solid" if variant == "baseline" else variant
    setup, seven, windows = "setup-" + variant, "7zz-" + archive, "7zr-" + archive
    size = os.path.getsize(os.path.join(work, "setup-%s.exe" % variant)) / 2**20
    ratios = "wall setup/7zz x %.2f" % (median(setup, 0) / median(seven, 0))
    if windows in rows:
        ratios += ", setup/7zr x under Wine %.2f" % (median(setup, 0) / median(windows, 0))
    ratios += ", setup/floor %.2f" % (median(setup, 0) / floor[archive])
    if setup in unpacking:
        ratios += " (the unpacking itself %.2f)" % (statistics.median(unpacking[setup]) / floor[archive])
    print("%-8s %s; CPU setup/7zz x %.2f; peak %.1f MiB = setup program %.1f MiB + %.1f MiB"
          % (variant, ratios, median(setup, 1) / median(seven, 1), median(setup, 2), size, median(setup, 2) - size))
PYTHON

# What a user downloads, beside the times: the programs' and the archives' sizes
# (bench/sizes.sh), for this build and for the shipped 32-bit one.
echo
"$root/bench/sizes.sh" "$build" "$work"
if [ "$build" != "$root/build/i686" ] && [ -f "$root/build/i686/setup/KestranoSetup.exe" ]; then
    "$root/bench/sizes.sh" "$root/build/i686" "$work" | sed -n '1,2p'
fi
