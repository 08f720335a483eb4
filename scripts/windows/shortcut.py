#!/usr/bin/env python3
"""Prints the icon a Windows shortcut (.lnk) names, as "<path>,<index>", or nothing when it names
none (then Windows shows the target's own first icon).
   shortcut.py <file.lnk>"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON, UNICODE = (
    1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80)

data = open(sys.argv[1], "rb").read()
if struct.unpack_from("<I", data, 0)[0] != 0x4C:
    sys.exit("not a shell link")
flags = struct.unpack_from("<I", data, 0x14)[0]
index = struct.unpack_from("<i", data, 0x38)[0]
at = 0x4C
if flags & HAS_ID_LIST:
    at += 2 + struct.unpack_from("<H", data, at)[0]
if flags & HAS_LINK_INFO:
    at += struct.unpack_from("<I", data, at)[0]
for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON):
    if not flags & flag:
        continue
    count = struct.unpack_from("<H", data, at)[0]
    width = 2 if flags & UNICODE else 1
    text = data[at + 2:at + 2 + count * width].decode("utf-16-le" if width == 2 else "cp1252")
    at += 2 + count * width
    if flag == HAS_ICON:
        print(f"{text.rstrip(chr(0))},{index}")
