#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) points at, one field a line:
target=, working_dir=, arguments=, icon=, icon_index=.

Reads the file itself (the Shell Link Binary File Format), so that a test
sees what Explorer would follow, not what Wine makes of it."""
import struct
import sys

HAS_TARGET_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80
HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def read(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE or data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    icon_index, = struct.unpack_from("<i", data, 0x38)
    offset = HEADER_SIZE
    if flags & HAS_TARGET_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]

    fields = {"target": "", "working_dir": "", "arguments": "", "icon": "", "icon_index": str(icon_index)}
    if flags & HAS_LINK_INFO:
        size, header_size, _, _, local_base_path = struct.unpack_from("<5I", data, offset)
        if header_size >= 0x24:
            unicode_path, = struct.unpack_from("<I", data, offset + 0x1C)
            fields["target"] = c_string(data, offset + unicode_path, True)
        elif local_base_path:
            fields["target"] = c_string(data, offset + local_base_path, False)
        offset += size

    wide = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, None), (HAS_RELATIVE_PATH, None), (HAS_WORKING_DIR, "working_dir"),
                       (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon")):
        if not flags & flag:
            continue
        count, = struct.unpack_from("<H", data, offset)
        offset += 2
        length = count * (2 if wide else 1)
        # Wine counts the terminating null in, Windows does not.
        text = data[offset:offset + length].decode("utf-16-le" if wide else "latin-1").rstrip("\0")
        offset += length
        if name:
            fields[name] = text
    return fields


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        for key, value in read(link.read()).items():
            print(f"{key}={value}")
