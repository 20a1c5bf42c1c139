#!/usr/bin/env bash
# The DLLs the shipped programs import at load time. Windows looks for a DLL
# that it does not keep among its KnownDLLs first in the program's own folder,
# before the program runs and can stop it; both programs run with
# administrator rights from folders others can write (Downloads, a per-user
# install folder). So only the DLLs below may be imported at load time; every
# other DLL is delay-loaded from the system folder (cmake/DelayImports.cmake,
# foundation/system_libraries.h).
# The programs are the setup program, the uninstaller, the folder picker, the
# sample client's launcher, and what the payload archive carries: the
# "uninst.exe" and "Launch.exe" that an installation actually places
# (--payload ARCHIVE.7z, unpacked with the host's 7-Zip).
#
# The programs that run with administrator rights (--elevated PROGRAM.exe,
# and the payload's "uninst.exe") show no shell UI: no folder browser, no
# open or save dialog, no properties sheet or shell context menu, whose menus
# would hand whoever sits at the window the shell with those rights. They
# neither import such an entry point (at load time or delayed) nor name one
# to look it up, nor carry the class id of a shell dialog to create it
# through COM. The folder picker, which shows the browser as the signed-in
# user, is named with --shows-shell-ui: it must import SHBrowseForFolderW, so
# that the check is known to read the names it looks for.
#   check-imports.sh OBJDUMP [--payload ARCHIVE.7z] [--elevated PROGRAM.exe] [--shows-shell-ui PROGRAM.exe] PROGRAM.exe...
set -uo pipefail
objdump=${1:?objdump} && shift
programs=() elevated=() shell_ui=()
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
        elevated+=("$work/payload/uninst.exe")
    elif [ "$1" = --elevated ]; then
        programs+=("${2:?program}"); elevated+=("$2"); shift 2
    elif [ "$1" = --shows-shell-ui ]; then
        programs+=("${2:?program}"); shell_ui+=("$2"); shift 2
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

# The shell-UI entry points, by name (exports of shell32 and comdlg32), and
# the class ids of the shell's dialogs and browser that COM would create.
shell_ui_names() {
    cat <<'LIST'
SHBrowseForFolder SHBrowseForFolderA SHBrowseForFolderW
GetOpenFileNameA GetOpenFileNameW GetSaveFileNameA GetSaveFileNameW
SHObjectProperties SHMultiFileProperties SHOpenFolderAndSelectItems SHOpenWithDialog
SHCreateDefaultContextMenu CDefFolderMenu_Create2 SHCreateShellFolderView SHCreateShellFolderViewEx
ShellAboutA ShellAboutW SHRunControlPanel PickIconDlg SHFormatDrive RestartDialog RestartDialogEx
LIST
}
shell_ui_class_ids() {
    cat <<'LIST'
DC1C5A9C-E88A-4DDE-A5A1-60F82A20AEF7 FileOpenDialog
C0B4E2F3-BA21-4773-8DBA-335EC946EB8B FileSaveDialog
71F96385-DDD6-48D3-A0C1-AE06E8B055FB ExplorerBrowser
LIST
}

# The functions a program imports at load time, one "DLL FUNCTION" a line.
imported_functions() {
    "$objdump" -p "$1" | awk '
        /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
        dll != "" && /^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/ { print dll, $3; next }
        /^[[:space:]]*$/ { dll = "" }'
}

# Shell UI named anywhere in a program's sections but its resources: an
# import's or a delayed import's name ("NAME\0" after a non-name byte), a
# name for GetProcAddress, a class id in its binary form. One line per find.
# The resources are data the program never runs (the setup program carries
# the folder picker there, which it only writes out for the user to run).
shell_ui_in_bytes() {
    python3 - "$1" <(shell_ui_names) <(shell_ui_class_ids) <<'PY'
import re, struct, sys, uuid
image = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", image, 0x3C)[0]
count, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
table = pe + 24 + optional_size
data = b""
for i in range(count):
    name = image[table + 40 * i:table + 40 * i + 8].rstrip(b"\0")
    raw_size, raw = struct.unpack_from("<II", image, table + 40 * i + 16)
    if name != b".rsrc":
        data += image[raw:raw + raw_size] + b"\0"
for name in open(sys.argv[2]).read().split():
    if re.search(rb"(?<![A-Za-z0-9_])" + re.escape(name.encode()) + rb"\0", data):
        print("names " + name)
for line in open(sys.argv[3]):
    clsid, what = line.split()
    if uuid.UUID(clsid).bytes_le in data:
        print("carries the class id of " + what)
PY
}

fail=0
for program in "${elevated[@]}"; do
    functions=$(imported_functions "$program")
    if [ -z "$functions" ]; then
        echo "FAIL: no imported functions read from $program"; fail=1; continue
    fi
    clean=1
    for name in $(shell_ui_names); do
        if awk -v name="$name" '$2 == name { found = 1 } END { exit !found }' <<<"$functions"; then
            echo "FAIL: $(basename "$program") runs with administrator rights and imports $name (shell UI)"; clean=0
        fi
    done
    while IFS= read -r found; do
        [ -n "$found" ] || continue
        echo "FAIL: $(basename "$program") runs with administrator rights and $found (shell UI)"; clean=0
    done < <(shell_ui_in_bytes "$program")
    if [ "$clean" = 1 ]; then echo "$(basename "$program"): no shell UI"; else fail=1; fi
done
for program in "${shell_ui[@]}"; do
    if imported_functions "$program" | grep -qx "shell32.dll SHBrowseForFolderW" &&
       shell_ui_in_bytes "$program" | grep -qx "names SHBrowseForFolderW"; then
        echo "$(basename "$program"): shows the folder browser (SHBrowseForFolderW seen)"
    else
        echo "FAIL: SHBrowseForFolderW not seen in $(basename "$program"): the shell-UI check does not read what it looks for"
        fail=1
    fi
done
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
