#!/usr/bin/env bash
# Makes a delay-import library for one Windows DLL from the toolchain's own
# import library: every function that library names gets a thunk that loads
# the DLL at its first call, through the delay-load helper (which the programs
# point at the system folder, see foundation/system_libraries.h), instead of
# the Windows loader loading it at start-up from the program's own folder.
#   make-delay-import.sh TRIPLET DLL_NAME IMPORT_LIBRARY OUTPUT
set -euo pipefail
triplet=${1:?} dll=${2:?} import_library=${3:?} output=${4:?}
case "$triplet" in
    i686-*) machine=i386; prefix=__imp__ ;;
    x86_64-*) machine=i386:x86-64; prefix=__imp_ ;;
    *) echo "make-delay-import.sh: unknown target $triplet" >&2; exit 2 ;;
esac
def=$(mktemp "${TMPDIR:-/tmp}/delay-import.XXXXXX.def")
trap 'rm -f "$def" "$def.thunks"' EXIT
{
    echo "LIBRARY $dll"
    echo "EXPORTS"
    # The import symbols; on 32-bit Windows they keep their "@bytes" ending,
    # which -k drops again from the names the DLL is asked for.
    "$triplet-nm" "$import_library" | sed -n "s/^[0-9a-fA-F]* I ${prefix}//p" | sort -u
} >"$def"
[ "$(wc -l <"$def")" -gt 2 ] || { echo "make-delay-import.sh: no functions in $import_library" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
rm -f "$output"
"$triplet-dlltool" -m "$machine" -k --def "$def" --dllname "$dll" --output-delaylib "$output"

# The 32-bit linker drops a function's thunk when nothing names the thunk
# itself, only its "__imp_" slot, as every caller declared dllimport does. An
# ordinary import library can lose it, since the loader fills the slot; here
# the slot's first value is the thunk that loads the DLL, so the slot would
# be left holding 0 and the first call would jump there. Thunks the linker
# sees as local are never dropped; callers reach every function through its
# "__imp_" slot alone, and a call that names a thunk directly fails the link.
if [ "$machine" = i386 ]; then
    sed -n '3,$s/^/_/p' "$def" >"$def.thunks"
    "$triplet-objcopy" --localize-symbols="$def.thunks" "$output"
fi
