#!/usr/bin/env bash
# The DLLs the shipped programs import at load time. Windows looks for a DLL
# that it does not keep among its KnownDLLs first in the program's own folder,
# before the program runs and can stop it; both programs run with
# administrator rights from folders others can write (Downloads, a per-user
# install folder). So only the DLLs below may be imported at load time; every
# other DLL is delay-loaded from the system folder (cmake/DelayImports.cmake,
# foundation/system_libraries.h).
# The programs are the setup program, the uninstaller, the sample client's
# launcher, and what the payload archive carries: the "uninst.exe" and
# "Launch.exe" that an installation actually places (--payload ARCHIVE.7z,
# unpacked with the host's 7-Zip).
#   check-imports.sh OBJDUMP [--payload ARCHIVE.7z] PROGRAM.exe...
set -uo pipefail
objdump=${1:?objdump} && shift
programs=()
work=$(mktemp -d "${TMPDIR:-/tmp}/check-imports.XXXXXX")
trap 'rm -rf "$work"' EXIT
while [ $# -gt 0 ]; do
    if [ "$1" = --payload ]; then
        archive=${2:?payload archive}; shift 2
        sevenzip=$(command -v 7zz || command -v 7z || true)
        [ -n "$sevenzip" ] || { echo "FAIL: no 7-Zip on the host to read $archive"; exit 1; }
        mkdir -p "$work/payload"
        "$sevenzip" e -y -o"$work/payload" "$archive" uninst.exe Launch.exe >/dev/null ||
            { echo "FAIL: could not unpack uninst.exe and Launch.exe from $archive"; exit 1; }
        for name in uninst.exe Launch.exe; do
            [ -f "$work/payload/$name" ] || { echo "FAIL: $archive holds no $name at its top"; exit 1; }
            programs+=("$work/payload/$name")
        done
    else
        programs+=("$1"); shift
    fi
done

# The manifest resource (RT_MANIFEST) of a program, read from its resource
# section; empty when it has none.
manifest_of() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
optional = pe + 24
magic = struct.unpack_from("<H", data, optional)[0]
directories = optional + (96 if magic == 0x10B else 112)
resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
table = optional + optional_size
spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]
def offset(rva):
    for size, address, raw_size, raw in spans:
        if address <= rva < address + max(size, raw_size):
            return raw + rva - address
    raise SystemExit(0)
if not resource_rva:
    raise SystemExit(0)
base = offset(resource_rva)
def entries(at):
    named, ids = struct.unpack_from("<HH", data, base + at + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
        yield name, target
for kind, target in entries(0):
    if kind != 24 or not target & 0x80000000:
        continue
    for _, names in entries(target & 0x7FFFFFFF):
        for _, language in entries(names & 0x7FFFFFFF):
            if language & 0x80000000:
                continue
            rva, size = struct.unpack_from("<II", data, base + language)
            sys.stdout.write(data[offset(rva):offset(rva) + size].decode("utf-8", "replace"))
PY
}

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
for program in "${programs[@]}"; do
    imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    if [ -z "$imports" ]; then
        echo "FAIL: no import table read from $program"; fail=1; continue
    fi
    for dll in $imports; do
        reason=$(allowed | awk -v dll="$dll" '$1 == dll { $1 = ""; print substr($0, 2) }')
        if [ -z "$reason" ]; then
            echo "FAIL: $(basename "$program") imports $dll at load time; not on the allowed list: delay-load it"; fail=1
        elif [ "$dll" = comctl32.dll ] &&
             ! manifest_of "$program" | tr -d '\r\n' |
                 grep -Eq '<dependency>.*name="Microsoft\.Windows\.Common-Controls".*version="6\.'; then
            echo "FAIL: $(basename "$program") imports comctl32.dll without its manifest's dependency on common controls 6"
            fail=1
        else
            echo "$(basename "$program"): $dll ($reason)"
        fi
    done
done
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
