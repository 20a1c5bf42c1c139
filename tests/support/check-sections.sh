#!/usr/bin/env bash
# The shipped programs carry no debug data: no debug section and no symbol
# table, only a debug link to their separate debug file, which the build keeps
# in the symbols folder and which matches the program's link (its checksum).
# The programs are the setup program, the uninstaller, and the "uninst.exe"
# that the payload archive carries (--payload ARCHIVE.7z, unpacked with the
# host's 7-Zip).
#   check-sections.sh SYMBOLS_DIR [--payload ARCHIVE.7z] PROGRAM.exe...
set -uo pipefail
symbols=${1:?symbols folder} && shift
programs=()
work=$(mktemp -d "${TMPDIR:-/tmp}/check-sections.XXXXXX")
trap 'rm -rf "$work"' EXIT
while [ $# -gt 0 ]; do
    if [ "$1" = --payload ]; then
        archive=${2:?payload archive}; shift 2
        7zz e -y -o"$work" "$archive" uninst.exe >/dev/null ||
            { echo "FAIL: could not unpack uninst.exe from $archive"; exit 1; }
        programs+=("$work/uninst.exe")
    else
        programs+=("$1"); shift
    fi
done

python3 - "$symbols" "${programs[@]}" <<'PY'
import os, struct, sys, zlib
symbols, programs = sys.argv[1], sys.argv[2:]
failures = 0
def fail(message):
    global failures
    failures += 1
    print("FAIL: " + message)
for program in programs:
    label = os.path.basename(program)
    data = open(program, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(f"{label} is not a PE program"); continue
    count = struct.unpack_from("<H", data, pe + 6)[0]
    symbols_at, symbol_count = struct.unpack_from("<II", data, pe + 12)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    strings_at = symbols_at + 18 * symbol_count
    names, link = [], None
    for i in range(count):
        raw_name, _, _, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/"):
            start = strings_at + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        names.append(name)
        if name == ".gnu_debuglink":
            link = data[raw_at:raw_at + raw_size]
    debug = [n for n in names if n.startswith((".debug", ".zdebug", ".stab"))]
    if debug:
        fail(f"{label} ships debug sections: {' '.join(debug)}")
    if symbol_count:
        fail(f"{label} ships a symbol table of {symbol_count} symbols")
    if link is None:
        fail(f"{label} has no debug link to its symbols")
        continue
    debug_name = link[:link.index(b"\0")].decode()
    crc = struct.unpack_from("<I", link, (len(debug_name) + 4) & ~3)[0]
    debug_path = os.path.join(symbols, debug_name)
    if not os.path.isfile(debug_path):
        fail(f"{label} links to {debug_name}, which the symbols folder does not hold")
    elif zlib.crc32(open(debug_path, "rb").read()) != crc:
        fail(f"{label}: {debug_name} is not the debug file of this link (checksum differs)")
    else:
        print(f"{label}: {len(names)} sections ({' '.join(names)}), no symbol table, symbols in {debug_name}")
if failures == 0:
    print("ok")
sys.exit(1 if failures else 0)
PY
