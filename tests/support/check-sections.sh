#!/usr/bin/env bash
# The shipped programs carry no debug data: no debug section and no symbol
# table, only a debug link to their separate debug file, which the build keeps
# in the symbols folder and which matches the program's link (its checksum).
# They carry the run-time checks (cmake/Hardening.cmake): the linker map beside
# the debug file shows the canary's check and guard taken from the static
# libssp, every library of ours and of scripts/deps that the program holds code
# of calls the check (call instructions to it in the code that the map places
# in the library), and no libssp DLL is imported.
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
import bisect, collections, os, re, struct, sys, zlib
symbols, programs = sys.argv[1], sys.argv[2:]
failures = 0
def fail(message):
    global failures
    failures += 1
    print("FAIL: " + message)

# The libraries built with the checks: ours, and those of scripts/deps. The
# toolchain's own (libstdc++, libgcc, mingw-w64's) come prebuilt without them.
CHECKED_LIBRARIES = {"libfoundation.a", "libskinui.a", "libreporting.a", "libpayload.a", "libsetup_core.a",
                     "libuninstall_core.a", "libprotobuf.a", "libcurl.a", "libjsoncpp.a", "libjansson.a",
                     "libz.a", "libminizip.a", "libpugixml.a", "lib7zdec.a"}

def imported_dlls(data, optional, magic, sections):
    directories = optional + (96 if magic == 0x10B else 112)
    rva = struct.unpack_from("<I", data, directories + 8)[0]
    def offset(address):
        for _, virtual_size, virtual_at, raw_size, raw_at in sections:
            if virtual_at <= address < virtual_at + max(virtual_size, raw_size):
                return raw_at + address - virtual_at
        return None
    names, at = [], offset(rva) if rva else None
    while at is not None:
        lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", data, at)
        if not (lookup or name_rva or thunks):
            break
        start = offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii", "replace"))
        at += 20
    return names

def read_map(path):
    """The input sections of code that the map places (start, end, file) and
    the file and address of each symbol it lists."""
    placed, defined, current, code = [], {}, None, False
    lines = open(path, encoding="utf-8", errors="replace").read().split("Linker script and memory map", 1)[-1]
    pending = None  # a section name too long to share its line
    for line in lines.splitlines():
        section = re.match(r"^ (\.\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
        continued = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        symbol = re.match(r"^\s+0x([0-9a-f]+)\s+(\S+)$", line)
        if section and section.group(2) is None:
            pending = section.group(1); continue
        if section or (continued and pending):
            name, at, size, current = (section.groups() if section else (pending,) + continued.groups())
            code, pending = name.startswith(".text"), None
            if code and int(size, 16):
                placed.append((int(at, 16), int(at, 16) + int(size, 16), current))
        elif symbol and current:
            defined.setdefault(symbol.group(2).lstrip("_"), (current, int(symbol.group(1), 16)))
    return sorted(placed), defined

def check_run_time_checks(label, data, optional, magic, sections, code_sections, map_path):
    for dll in imported_dlls(data, optional, magic, sections):
        if dll.lower().startswith("libssp"):
            fail(f"{label} imports {dll}: the checks' library must be linked in")
    if not os.path.isfile(map_path):
        fail(f"{label}: no linker map {os.path.basename(map_path)} in the symbols folder"); return
    placed, defined = read_map(map_path)
    for name in ("stack_chk_fail", "stack_chk_guard"):
        found = defined.get(name, ("not in the map", None))[0]
        if "libssp.a(" not in found:
            fail(f"{label}: __{name} is not taken from the static libssp ({found})")
    check_at = defined.get("stack_chk_fail", (None, None))[1]
    if check_at is None:
        return
    image_base = struct.unpack_from("<I" if magic == 0x10B else "<Q", data, optional + (28 if magic == 0x10B else 24))[0]
    starts = [start for start, _, _ in placed]
    calls = collections.Counter()
    for _, virtual_size, virtual_at, raw_size, raw_at in code_sections:
        code = data[raw_at:raw_at + min(virtual_size, raw_size)]
        # call (and jmp) rel32 whose target is the check.
        for match in re.finditer(b"[\xe8\xe9]", code):
            i = match.start()
            if i + 5 > len(code):
                break
            at = image_base + virtual_at + i
            if at + 5 + struct.unpack_from("<i", code, i + 1)[0] != check_at:
                continue
            k = bisect.bisect_right(starts, at) - 1
            if k >= 0 and at < placed[k][1]:
                calls[os.path.basename(placed[k][2].split("(")[0])] += 1
    held = {os.path.basename(f.split("(")[0]) for _, _, f in placed} & CHECKED_LIBRARIES
    if "libfoundation.a" not in held:
        fail(f"{label}: the map places no code of libfoundation.a")
    unchecked = sorted(library for library in held if not calls[library])
    if unchecked:
        fail(f"{label}: no function checks its canary in {' '.join(unchecked)}")
    elif held:
        print(f"{label}: canary checks in " + ", ".join(f"{library} {calls[library]}" for library in sorted(held)))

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
    names, link, sections, code_sections = [], None, [], []
    for i in range(count):
        raw_name, virtual_size, virtual_at, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections.append((raw_name, virtual_size, virtual_at, raw_size, raw_at))
        if struct.unpack_from("<I", data, table + 40 * i + 36)[0] & 0x20:  # IMAGE_SCN_CNT_CODE
            code_sections.append(sections[-1])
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
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    map_path = os.path.join(symbols, debug_name.removesuffix(".exe.debug") + ".map")
    check_run_time_checks(label, data, optional, magic, sections, code_sections, map_path)
if failures == 0:
    print("ok")
sys.exit(1 if failures else 0)
PY
