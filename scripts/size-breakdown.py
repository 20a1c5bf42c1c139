#!/usr/bin/env python3
"""Where the bytes of a Windows program go: its sections as the file holds them,
and, from the linker's map, how much each library (or object file of our own)
put into them.

    scripts/size-breakdown.py PROGRAM.exe [LINKER.map]

Without a map the program's own map is looked for beside it as PROGRAM.map and
in the build folder (the shipped programs are linked with one, see
cmake/ShippedProgram.cmake). Sizes are bytes in the file (section sizes rounded
to the file alignment, as the loader sees them); the library table counts the
input sections the linker kept, by the output section they went into.
"""
import collections
import os
import re
import struct
import sys

DEBUG_PREFIX = ".debug"


def read_sections(path):
    """(name, raw size in the file, virtual size) of every section, and the
    size of the COFF symbol and string tables at the end of the file."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE program")
    count = struct.unpack_from("<H", data, pe + 6)[0]
    symbols_at, symbol_count = struct.unpack_from("<II", data, pe + 12)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    strings_at = symbols_at + 18 * symbol_count
    sections = []
    for i in range(count):
        raw_name, virtual_size, _, raw_size = struct.unpack_from("<8sIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and symbols_at:
            # A long name: its offset in the string table.
            start = strings_at + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        sections.append((name, raw_size, virtual_size))
    symbol_bytes = len(data) - symbols_at if symbols_at else 0
    return len(data), sections, symbol_count, symbol_bytes


def library_of(origin):
    """The library (archive name) or object file an input section came from."""
    match = re.match(r"(.*?)\((.*)\)$", origin)
    if match:
        return os.path.basename(match.group(1))
    if ".res" in origin or ".rc." in origin:
        return "(resources)"
    if "/" not in origin and not origin.endswith(".o") and not origin.endswith(".obj"):
        return "(linker)"
    return os.path.basename(origin)


def read_map(path):
    """bytes[library][output section] of the input sections the linker kept."""
    totals = collections.defaultdict(collections.Counter)
    in_layout = False
    output = None
    pending = None  # an input section name on a line of its own
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not in_layout:
                in_layout = line.startswith("Linker script and memory map")
                continue
            if not line.strip():
                continue
            top = re.match(r"^(\.\S+|/\d+)\s*(0x[0-9a-f]+)?\s*(0x[0-9a-f]+)?", line)
            if top and not line.startswith(" "):
                output = top.group(1)
                continue
            if output is None:
                continue
            fields = line.split()
            if pending is not None and len(fields) >= 3 and fields[0].startswith("0x") and fields[1].startswith("0x"):
                size, origin = int(fields[1], 16), " ".join(fields[2:])
                pending = None
            elif (len(fields) >= 4 and line.startswith(" ") and not line.startswith("  ")
                  and fields[1].startswith("0x") and fields[2].startswith("0x")):
                size, origin = int(fields[2], 16), " ".join(fields[3:])
            elif len(fields) == 1 and line.startswith(" ") and not line.startswith("  "):
                pending = fields[0]
                continue
            else:
                continue
            if size and not origin.startswith("load address"):
                totals[library_of(origin)][output] += size
    return totals


def kind_of(section):
    if section.startswith(DEBUG_PREFIX):
        return "debug"
    if section in (".text",):
        return "code"
    if section in (".rdata", ".eh_frame", ".pdata", ".xdata"):
        return "read-only"
    if section in (".rsrc",):
        return "resources"
    return "other"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    map_path = sys.argv[2] if len(sys.argv) > 2 else None
    if not map_path:
        guess = os.path.splitext(program)[0] + ".map"
        map_path = guess if os.path.exists(guess) else None

    size, sections, symbol_count, symbol_bytes = read_sections(program)
    print(f"{program}: {size:,} bytes")
    print(f"{'section':<20}{'in file':>12}{'in memory':>12}")
    for name, raw, virtual in sections:
        print(f"{name:<20}{raw:>12,}{virtual:>12,}")
    debug = sum(raw for name, raw, _ in sections if name.startswith(DEBUG_PREFIX))
    print(f"{'debug sections':<20}{debug:>12,}")
    print(f"{'symbol table':<20}{symbol_bytes:>12,}  ({symbol_count:,} symbols, with the string table)")

    if not map_path:
        print("\n(no linker map: no breakdown by library)")
        return
    totals = read_map(map_path)
    kinds = ["code", "read-only", "other", "resources", "debug"]
    rows = []
    for library, by_section in totals.items():
        by_kind = collections.Counter()
        for section, count in by_section.items():
            by_kind[kind_of(section)] += count
        rows.append((sum(by_kind[k] for k in kinds if k != "debug"), library, by_kind))
    rows.sort(reverse=True)
    print(f"\nby library ({map_path}; bytes before file alignment)")
    print(f"{'library':<32}{'loaded':>11}" + "".join(f"{k:>11}" for k in kinds))
    grand = collections.Counter()
    for loaded, library, by_kind in rows:
        if loaded == 0 and by_kind["debug"] < 1024:
            continue
        grand.update(by_kind)
        print(f"{library[:31]:<32}{loaded:>11,}" + "".join(f"{by_kind[k]:>11,}" for k in kinds))
    total_loaded = sum(grand[k] for k in kinds if k != "debug")
    print(f"{'total':<32}{total_loaded:>11,}" + "".join(f"{grand[k]:>11,}" for k in kinds))


if __name__ == "__main__":
    main()
