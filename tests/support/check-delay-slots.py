#!/usr/bin/env python3
"""Every delay-loaded function of a shipped program can be called.

A delay-loaded function is called through its slot in the delay-import
address table; until its first call the slot holds the address of the
function's thunk, which loads the DLL from the system folder and fills the
slot. A slot that holds anything else (0, when the linker dropped the thunk)
makes the first call jump there and the program crash. The slots are found
in the program's linker map, as the delay-import libraries put them in
(cmake/DelayImports.cmake), and read from the program file itself.

    check-delay-slots.py PROGRAM.exe LINKER.map [PROGRAM.exe LINKER.map ...]
"""
import re
import struct
import sys

IMAGE_SCN_CNT_CODE = 0x20


def sections_of(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    wide = magic == 0x20B
    base = struct.unpack_from("<Q", data, optional + 24)[0] if wide else struct.unpack_from("<I", data, optional + 28)[0]
    table = optional + optional_size
    sections = []
    for i in range(count):
        size, address, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
        sections.append((base + address, max(size, raw_size), raw, raw_size, flags))
    return wide, sections


def slots_in_map(text):
    """(address, symbol, library) of every delay-import slot the map places."""
    memory_map = text.split("Linker script and memory map", 1)[-1]
    slot = re.compile(r"^ \.idata\$5\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+\S*delay-imports/lib(\w+)\.a\(\S+_s\d+\.o\)$")
    symbol = re.compile(r"^\s+0x[0-9a-fA-F]+\s+(\S+)$")
    lines = memory_map.splitlines()
    found = []
    for i, line in enumerate(lines):
        match = slot.match(line)
        if not match or int(match.group(2), 16) == 0:
            continue
        name = "(unnamed)"
        if i + 1 < len(lines) and symbol.match(lines[i + 1]):
            name = symbol.match(lines[i + 1]).group(1)
        found.append((int(match.group(1), 16), name, match.group(3) + ".dll"))
    return found


def check(program, linker_map):
    data = open(program, "rb").read()
    wide, sections = sections_of(data)
    slots = slots_in_map(open(linker_map, encoding="utf-8", errors="replace").read())
    if not slots:
        print(f"FAIL: {linker_map} places no delay-import slot")
        return 1
    failures = 0
    for address, name, dll in slots:
        where = next((s for s in sections if s[0] <= address < s[0] + s[1]), None)
        if where is None or address - where[0] >= where[3]:
            print(f"FAIL: {program}: the slot of {name} ({dll}) at 0x{address:x} is not in the file")
            failures += 1
            continue
        offset = where[2] + address - where[0]
        value = struct.unpack_from("<Q" if wide else "<I", data, offset)[0]
        target = next((s for s in sections if s[0] <= value < s[0] + s[1]), None)
        if target is None or not target[4] & IMAGE_SCN_CNT_CODE:
            print(f"FAIL: {program}: the slot of {name} ({dll}) holds 0x{value:x}, not the address of its thunk:"
                  " the first call jumps there")
            failures += 1
    if not failures:
        print(f"{program}: {len(slots)} delay-loaded functions, every slot leads to its thunk")
    return failures


def main(arguments):
    if not arguments or len(arguments) % 2:
        print(__doc__)
        return 2
    failures = sum(check(arguments[i], arguments[i + 1]) for i in range(0, len(arguments), 2))
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
