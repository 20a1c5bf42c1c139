"""Turns the Chinese licence (UTF-8 source) into the resource's form: UTF-16LE
with a byte-order mark and Windows line ends.

    make_licence.py IN OUT
"""
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
with open(sys.argv[2], "wb") as f:
    f.write(b"\xff\xfe" + text.encode("utf-16-le"))
