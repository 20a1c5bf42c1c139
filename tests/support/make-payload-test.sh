#!/usr/bin/env bash
# Packing a client folder (scripts/make-payload.sh): a folder without its own
# "uninst.exe" gets the given uninstaller under that name at the archive's
# root; a folder with one keeps it; dot-files at the folder's top are packed;
# a folder that 7-Zip would pack with another method than LZMA2 (with or
# without BCJ) fails the packing and leaves no archive; the files are cut into
# blocks of a quarter of their total, no smaller than the least block size.
#   make-payload-test.sh MAKE_PAYLOAD_SH UNINSTALLER_EXE WORK_DIR
set -euo pipefail
make_payload=${1:?} uninstaller=${2:?} work=${3:?}
rm -rf "$work"
mkdir -p "$work/without/1.27.0.786" "$work/with"
echo launcher >"$work/without/Launch.exe"
echo client >"$work/without/1.27.0.786/Kestrano.exe"
echo launcher >"$work/with/Launch.exe"
echo settings >"$work/without/.settings"
mkdir -p "$work/without/.hidden" && echo inner >"$work/without/.hidden/inner.txt"
echo "the client's own uninstaller" >"$work/with/uninst.exe"

fail=0
"$make_payload" "$work/without" "$work/without.7z" "$uninstaller"
if ! 7zz e -so "$work/without.7z" uninst.exe | cmp -s - "$uninstaller"; then
    echo "FAIL: a folder without uninst.exe does not get the uninstaller as uninst.exe"; fail=1
fi
if ! 7zz l -slt "$work/without.7z" | grep -qx 'Path = 1.27.0.786/Kestrano.exe'; then
    echo "FAIL: the folder's own files are not packed as they are"; fail=1
fi
for dotted in .settings .hidden/inner.txt; do
    if ! 7zz l -slt "$work/without.7z" | grep -qx "Path = $dotted"; then
        echo "FAIL: the dot-file $dotted at the folder's top is not packed"; fail=1
    fi
done
"$make_payload" "$work/with" "$work/with.7z" "$uninstaller"
if ! 7zz e -so "$work/with.7z" uninst.exe | cmp -s - "$work/with/uninst.exe"; then
    echo "FAIL: a folder's own uninst.exe is replaced"; fail=1
fi
if [ "$(7zz l -slt "$work/with.7z" | grep -c '^Path = uninst.exe$')" != 1 ]; then
    echo "FAIL: the archive does not hold exactly one uninst.exe"; fail=1
fi
# Blocks: eight files of 512 KiB stay one block under the least block size
# (32 MiB), and make four blocks of two files each with a floor of 1 MiB.
blocks_of() { 7zz l -slt "$1" | sed -n 's/^Blocks = //p'; }
mkdir -p "$work/quarters"
for part in 1 2 3 4 5 6 7 8; do head -c 524288 /dev/urandom >"$work/quarters/part$part.bin"; done
for case in "quarter 1" "quarter:1m 4"; do
    read -r setting expected <<<"$case"
    "$make_payload" "$work/quarters" "$work/quarters.7z" "" "$setting"
    if [ "$(blocks_of "$work/quarters.7z")" != "$expected" ]; then
        echo "FAIL: 4 MiB packed with $setting make $(blocks_of "$work/quarters.7z") blocks, not $expected"; fail=1
    fi
done
# PCM sound: 7-Zip puts its Delta filter in front of LZMA2 for it.
mkdir -p "$work/sound"
python3 -c "
import struct, sys
data = bytes(range(256)) * 400
fmt = struct.pack('<IHHIIHH', 16, 1, 2, 44100, 44100 * 4, 4, 16)
sys.stdout.buffer.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + fmt + b'data' +
                        struct.pack('<I', len(data)) + data)" >"$work/sound/chime.wav"
if "$make_payload" "$work/sound" "$work/sound.7z" "$uninstaller" 2>"$work/sound.err"; then
    echo "FAIL: a file packed with the Delta filter does not fail the packing"; fail=1
elif ! grep -q 'Delta' "$work/sound.err" || [ -e "$work/sound.7z" ]; then
    echo "FAIL: the refused packing does not name the method or leaves its archive"; cat "$work/sound.err"; fail=1
fi
rm -rf "$work"
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
