#!/usr/bin/env bash
# Lays out the sample client the way the payload holds it:
#   Launch.exe, uninst.exe (when given) at the root,
#   VERSION/Kestrano.exe and the companion programs (no Hallkit_Vast.exe, as shipped),
#   VERSION/html, VERSION/res ... from the sample data folder.
#   scripts/stage-sample-payload.sh CLIENT_BIN_DIR DATA_DIR VERSION OUTPUT_DIR [UNINSTALLER_EXE]
set -euo pipefail
bin=${1:?}; data=${2:?}; version=${3:?}; out=${4:?}; uninstaller=${5:-}
rm -rf "$out"
mkdir -p "$out/$version"
cp "$bin/Launch.exe" "$out/"
[ -n "$uninstaller" ] && cp "$uninstaller" "$out/uninst.exe"
for program in Kestrano Update Report PxScreenRec HallkitMedia rdwk34 HallkitScreenShare; do
    cp "$bin/$program.exe" "$out/$version/"
done
cp -r "$data"/. "$out/$version/"
chmod a-w "$out/$version/res/readonly.dat"
