#!/usr/bin/env python3
"""Lists what Windows reads from an executable's resources, as plain lines a test can check:
   icon <width>x<height>          one per image of the first icon group
   version <name> <value>         the fixed file and product version, and each version string
   manifest <xml>                 the application manifest, on one line
   resources.py <file.exe>"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def sections(pe):
    offset = struct.unpack_from("<I", pe, 0x3C)[0]
    if pe[offset:offset + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    count = struct.unpack_from("<H", pe, offset + 6)[0]
    optional = struct.unpack_from("<H", pe, offset + 20)[0]
    magic = struct.unpack_from("<H", pe, offset + 24)[0]
    directories = offset + 24 + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", pe, directories + 2 * 8)[0]
    table = offset + 24 + optional
    result = []
    for i in range(count):
        _, vsize, rva, rsize, raw = struct.unpack_from("<8sIIII", pe, table + 40 * i)
        result.append((rva, max(vsize, rsize), raw))
    return rsrc_rva, result


def file_offset(secs, rva):
    for start, size, raw in secs:
        if start <= rva < start + size:
            return raw + rva - start
    sys.exit("address outside every section")


def entries(pe, base, directory):
    named, ids = struct.unpack_from("<HH", pe, base + directory + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
        yield name, target


def resources(pe):
    """{type: {id: bytes}} of the first language of each resource."""
    rsrc_rva, secs = sections(pe)
    base = file_offset(secs, rsrc_rva)
    found = {}
    for rtype, tdir in entries(pe, base, 0):
        for rid, ldir in entries(pe, base, tdir & 0x7FFFFFFF):
            for _, leaf in entries(pe, base, ldir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", pe, base + leaf)
                at = file_offset(secs, rva)
                found.setdefault(rtype, {}).setdefault(rid, pe[at:at + size])
                break
    return found


def version_strings(data):
    def walk(at, end, out):
        while at + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", data, at)
            if length == 0:
                break
            key_end = at + 6
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO":
                ms, ls, pms, pls = struct.unpack_from("<IIII", data, value_at + 8)
                out.append(("FixedFileVersion", f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"))
                out.append(("FixedProductVersion", f"{pms >> 16}.{pms & 0xFFFF}.{pls >> 16}.{pls & 0xFFFF}"))
                walk((value_at + value_length + 3) & ~3, at + length, out)
            elif kind == 1 and value_length and key not in ("StringFileInfo", "VarFileInfo"):
                text = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
                out.append((key, text))
            elif key in ("StringFileInfo",) or (len(key) == 8 and value_length == 0):
                walk(value_at, at + length, out)
            at = (at + length + 3) & ~3
    out = []
    walk(0, len(data), out)
    return out


def main():
    pe = open(sys.argv[1], "rb").read()
    found = resources(pe)
    groups = found.get(RT_GROUP_ICON, {})
    if groups:
        group = groups[sorted(groups)[0]]
        count = struct.unpack_from("<H", group, 4)[0]
        for i in range(count):
            width, height = group[6 + 14 * i], group[7 + 14 * i]
            print(f"icon {width or 256}x{height or 256}")
    for data in found.get(RT_VERSION, {}).values():
        for key, value in version_strings(data):
            print(f"version {key} {value}")
    for data in found.get(RT_MANIFEST, {}).values():
        print("manifest " + " ".join(data.decode("utf-8", "replace").split()))


main()
