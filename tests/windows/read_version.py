#!/usr/bin/env python3
"""Prints the version block of an executable, as extracted raw by
`wrestool -x --type=16`, one "name: value" line per entry:

    FileVersion: 5.1.0.0          (the fixed part)
    ProductVersion: 5.1.0.0
    Translation: 0419/04E3        (language/code page pairs)
    041904E3/FileDescription: ... (the string tables)

Usage: read_version.py VERSION.bin
"""
import struct
import sys

SIGNATURE = 0xFEEF04BD


def align4(offset):
    return (offset + 3) & ~3


def read_node(data, offset):
    """One node of the version tree: (key, value bytes, value type, children
    offsets, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    # A text value's length counts UTF-16 units, a binary one's bytes.
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[value_start : value_start + value_size]
    children = []
    child = align4(value_start + value_size)
    while child < end:
        children.append(child)
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, value, value_type, children, end


def version(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def main():
    data = open(sys.argv[1], "rb").read()
    key, value, _, children, _ = read_node(data, 0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        sys.exit("not a version block")
    fields = struct.unpack_from("<13I", value)
    if fields[0] != SIGNATURE:
        sys.exit("no fixed file information")
    print(f"FileVersion: {version(fields[2], fields[3])}")
    print(f"ProductVersion: {version(fields[4], fields[5])}")
    for child in children:
        name, _, _, blocks, _ = read_node(data, child)
        for block in blocks:
            block_key, block_value, _, entries, _ = read_node(data, block)
            if name == "VarFileInfo":
                pairs = struct.unpack_from(f"<{len(block_value) // 2}H", block_value)
                text = " ".join(f"{pairs[i]:04X}/{pairs[i + 1]:04X}" for i in range(0, len(pairs) - 1, 2))
                print(f"{block_key}: {text}")
            else:
                for entry in entries:
                    entry_key, entry_value, _, _, _ = read_node(data, entry)
                    text = entry_value.decode("utf-16-le").rstrip("\0")
                    print(f"{block_key}/{entry_key}: {text}")


if __name__ == "__main__":
    main()
