#!/usr/bin/env python3
# Draws the bitmaps of Bomsheet's resources: help.bmp, the one 16 x 15 button of the style
# dialogs' tool bar (a question mark on the transparent grey 0xC0C0C0).
import struct

GLYPH = [
    "................",
    "......####......",
    ".....##..##.....",
    ".....##..##.....",
    ".........##.....",
    "........##......",
    ".......##.......",
    ".......##.......",
    ".......##.......",
    "................",
    ".......##.......",
    ".......##.......",
    "................",
    "................",
    "................",
]


def write_bmp(path, rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(b"\x80\x00\x00" if c == "#" else b"\xc0\xc0\xc0" for c in row)
        pixels += line + b"\x00" * (stride - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    write_bmp("help.bmp", GLYPH)
