#!/usr/bin/env bash
# Packs a client folder into the payload archive the setup program carries:
# a 7z archive, LZMA2 at level 9 (longest matches, literal and position
# settings for machine code) with a 64 MiB dictionary, the x86 BCJ filter
# in front for the executables (7-Zip picks it for them by itself), in
# independent solid blocks so that the setup program decodes them on every
# core at once. When the folder brings no "uninst.exe" of its own,
# UNINSTALLER_EXE is packed under that name at the archive's root.
#   scripts/make-payload.sh CLIENT_FOLDER OUTPUT.7z [UNINSTALLER_EXE] [BLOCK]
# Every file of the folder is packed, dot-files at its top included. The build
# fails when 7-Zip has packed any entry with a method other than LZMA2, with or
# without the x86 BCJ filter in front (it picks Delta for WAV sound, for
# example): the setup program decodes only those two in bounded memory.
# UNINSTALLER_EXE may be empty. BLOCK is how the files are cut into blocks:
#   quarter (the default)  blocks of a quarter of everything packed, at least
#                          32 MiB: a client of 128 MiB or more makes about four
#                          blocks, one per core of a 4-core PC, and every cut
#                          between blocks costs the archive some of its
#                          shared matches (README, "Download size and packing
#                          settings");
#   quarter:FLOOR          the same with another least block size (a 7-Zip
#                          size such as 1m);
#   solid                  one solid block per kind of file;
#   a 7-Zip size (64m)     blocks of at most that size.
# Each thread that decodes a block needs its dictionary (64 MiB, or the block
# when smaller), whatever the block's size.
set -euo pipefail
source_dir=$(cd "${1:?client folder}" && pwd)
output=${2:?output archive}
uninstaller=${3:-}
block=${4:-quarter}
mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
rm -f "$output"

extra=()
if [ -n "$uninstaller" ] && [ ! -e "$source_dir/uninst.exe" ]; then
    extra_dir=$(mktemp -d "${TMPDIR:-/tmp}/payload-uninst.XXXXXX")
    trap 'rm -rf "$extra_dir"' EXIT
    cp "$uninstaller" "$extra_dir/uninst.exe"
    extra=("$extra_dir/uninst.exe")
fi

# The block size: a quarter of the bytes packed (rounded up), at least the floor.
solid_setting() {
    local floor total bytes
    case "$block" in
        solid) echo on; return ;;
        quarter) floor=32m ;;
        quarter:*) floor=${block#quarter:} ;;
        *) echo "$block"; return ;;
    esac
    bytes=$(numfmt --from=iec "${floor^^}")
    total=$(find "$source_dir" ${extra[@]+"${extra[@]}"} -type f -printf '%s\n' | awk '{sum += $1} END {print sum + 0}')
    total=$(( (total + 3) / 4 ))
    echo "$(( total > bytes ? total : bytes ))b"
}
solid=$(solid_setting)

cd "$source_dir"
# 7-Zip's own wildcard, unlike the shell's, takes dot-files too. The settings
# are level 9's (64 MiB dictionary, binary-tree match finder over 4 bytes, the
# slower, better parser) with the longest matches it can look for (273 fast
# bytes instead of 64), given one by one: with -mx9 itself 7-Zip would put
# BCJ2 in front of the executables, which the setup program does not decode.
# Two bits of literal context and one position bit (lc=2, pb=1, in place of
# 3 and 2) suit machine code after BCJ: about 0.35% smaller on real programs.
7zz a -t7z -m0=LZMA2:d=64m:a=1:mf=bt4:fb=273:lc=2:pb=1 -mf=on -ms="$solid" -bd -bso0 -bsp0 "$output" '*' ${extra[@]+"${extra[@]}"}

# The entries' methods (the lines after the listing's separator; folders have none).
other_methods=$(7zz l -slt "$output" | sed -n '/^----------$/,$p' | sed -n 's/^Method = //p' |
    grep -Evx '(BCJ )?LZMA2:[0-9a-z]+' | grep -v '^$' | sort -u || true)
if [ -n "$other_methods" ]; then
    rm -f "$output"
    echo "make-payload.sh: entries packed with methods other than LZMA2 (with or without BCJ): $other_methods" >&2
    echo "make-payload.sh: the setup program cannot decode those in bounded memory; repack or remove those files" >&2
    exit 1
fi
