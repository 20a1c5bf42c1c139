#!/usr/bin/env bash
# The DLLs the shipped programs import at load time. Windows looks for a DLL
# that it does not keep among its KnownDLLs first in the program's own folder,
# before the program runs and can stop it; both programs run with
# administrator rights from folders others can write (Downloads, a per-user
# install folder). So only the DLLs below may be imported at load time; every
# other DLL is delay-loaded from the system folder (cmake/DelayImports.cmake,
# foundation/system_libraries.h).
#   check-imports.sh OBJDUMP PROGRAM.exe...
set -uo pipefail
objdump=${1:?objdump} && shift

# The allowed list, one DLL a line (lower case) with the reason.
allowed() {
    cat <<'LIST'
kernel32.dll  KnownDLL
user32.dll    KnownDLL
gdi32.dll     KnownDLL
advapi32.dll  KnownDLL
shell32.dll   KnownDLL
shlwapi.dll   KnownDLL
ole32.dll     KnownDLL
oleaut32.dll  KnownDLL
ws2_32.dll    KnownDLL
msvcrt.dll    KnownDLL
comctl32.dll  side-by-side: the manifest's dependency on Microsoft.Windows.Common-Controls 6 binds it to the system's copy
LIST
}

fail=0
for program in "$@"; do
    imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    if [ -z "$imports" ]; then
        echo "FAIL: no import table read from $program"; fail=1; continue
    fi
    for dll in $imports; do
        reason=$(allowed | awk -v dll="$dll" '$1 == dll { $1 = ""; print substr($0, 2) }')
        if [ -z "$reason" ]; then
            echo "FAIL: $(basename "$program") imports $dll at load time; not on the allowed list: delay-load it"; fail=1
        elif [ "$dll" = comctl32.dll ] && ! grep -aq 'Microsoft.Windows.Common-Controls' "$program"; then
            echo "FAIL: $(basename "$program") imports comctl32.dll without the manifest's common-controls dependency"
            fail=1
        else
            echo "$(basename "$program"): $dll ($reason)"
        fi
    done
done
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
