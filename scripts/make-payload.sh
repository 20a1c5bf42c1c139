#!/usr/bin/env bash
# Packs a client folder into the payload archive the setup program carries:
# a solid 7z archive, LZMA2 with a 16 MiB dictionary, the x86 BCJ filter in
# front for the executables (7-Zip picks it for them by itself).
#   scripts/make-payload.sh CLIENT_FOLDER OUTPUT.7z
set -euo pipefail
source_dir=$(cd "${1:?client folder}" && pwd)
output=${2:?output archive}
mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
rm -f "$output"
cd "$source_dir"
7zz a -t7z -m0=LZMA2:d=16m -mf=on -ms=on -bd -bso0 -bsp0 "$output" ./*
