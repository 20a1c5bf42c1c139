#!/usr/bin/env bash
# Packing a client folder (scripts/make-payload.sh): a folder without its own
# "uninst.exe" gets the given uninstaller under that name at the archive's
# root; a folder with one keeps it.
#   make-payload-test.sh MAKE_PAYLOAD_SH UNINSTALLER_EXE WORK_DIR
set -euo pipefail
make_payload=${1:?} uninstaller=${2:?} work=${3:?}
rm -rf "$work"
mkdir -p "$work/without/1.27.0.786" "$work/with"
echo launcher >"$work/without/Launch.exe"
echo client >"$work/without/1.27.0.786/Kestrano.exe"
echo launcher >"$work/with/Launch.exe"
echo "the client's own uninstaller" >"$work/with/uninst.exe"

fail=0
"$make_payload" "$work/without" "$work/without.7z" "$uninstaller"
if ! 7zz e -so "$work/without.7z" uninst.exe | cmp -s - "$uninstaller"; then
    echo "FAIL: a folder without uninst.exe does not get the uninstaller as uninst.exe"; fail=1
fi
if ! 7zz l -slt "$work/without.7z" | grep -qx 'Path = 1.27.0.786/Kestrano.exe'; then
    echo "FAIL: the folder's own files are not packed as they are"; fail=1
fi
"$make_payload" "$work/with" "$work/with.7z" "$uninstaller"
if ! 7zz e -so "$work/with.7z" uninst.exe | cmp -s - "$work/with/uninst.exe"; then
    echo "FAIL: a folder's own uninst.exe is replaced"; fail=1
fi
if [ "$(7zz l -slt "$work/with.7z" | grep -c '^Path = uninst.exe$')" != 1 ]; then
    echo "FAIL: the archive does not hold exactly one uninst.exe"; fail=1
fi
rm -rf "$work"
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
