#!/usr/bin/env bash
# Strips a linked Windows program in place for shipping: its debug sections
# and symbol table go into a separate debug file, and the program keeps only a
# debug link (the file's name and checksum) to it, so that a crash address
# from the field can still be turned into a function and line with the debug
# file. The build runs it right after linking, before any signing.
#   scripts/strip-program.sh OBJCOPY PROGRAM.exe DEBUG_FILE
set -euo pipefail
objcopy=${1:?objcopy} program=${2:?program} debug_file=${3:?debug file}
mkdir -p "$(dirname "$debug_file")"
partial="$program.stripping"
trap 'rm -f "$partial"' EXIT
"$objcopy" --only-keep-debug "$program" "$debug_file"
# The debug link is looked for by its name beside the program or in a debug folder.
"$objcopy" --strip-all --add-gnu-debuglink="$debug_file" "$program" "$partial"
mv -f "$partial" "$program"
