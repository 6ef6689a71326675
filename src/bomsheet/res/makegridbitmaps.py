#!/usr/bin/env python3
# Draws the bitmaps of the specification editor: spcgrid.bmp, the 12 x 12 row images of the grid
# (closed, open and empty headers, records, standard parts, linked files, PDM items, column
# symbols); spcedtb.bmp and spcedtbdis.bmp, the 16 x 15 buttons of its tool bar, coloured and
# greyed; spcmass.bmp, the mass symbol. Transparent colour: grey 0xC0C0C0.
import struct
import sys

GREY = (0xC0, 0xC0, 0xC0)


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = b""
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        data += line + b"\x00" * (stride - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def blank(width, height):
    return [[GREY] * width for _ in range(height)]


def box(img, x0, y0, size, colour, fill=None):
    for i in range(size):
        for j in range(size):
            edge = i in (0, size - 1) or j in (0, size - 1)
            if edge:
                img[y0 + i][x0 + j] = colour
            elif fill:
                img[y0 + i][x0 + j] = fill


def hline(img, x0, x1, y, colour):
    for x in range(x0, x1 + 1):
        img[y][x] = colour


def vline(img, x, y0, y1, colour):
    for y in range(y0, y1 + 1):
        img[y][x] = colour


def grid_strip():
    count, size = 27, 12
    img = blank(count * size, size)
    palette = [(0x80, 0, 0), (0, 0x80, 0), (0, 0, 0x80), (0x80, 0x80, 0), (0, 0x80, 0x80), (0x80, 0, 0x80)]
    for index in range(count):
        x = index * size
        colour = palette[index % len(palette)]
        if index == 12:  # closed header: a plus
            box(img, x + 1, 1, 10, (0, 0, 0), (255, 255, 255))
            hline(img, x + 3, x + 8, 5, (0, 0, 0))
            vline(img, x + 5, 3, 8, (0, 0, 0))
        elif index == 13:  # open header: a minus
            box(img, x + 1, 1, 10, (0, 0, 0), (255, 255, 255))
            hline(img, x + 3, x + 8, 5, (0, 0, 0))
        elif index == 14:  # empty partition
            box(img, x + 1, 1, 10, (0x80, 0x80, 0x80), (255, 255, 255))
        elif index in (15, 16, 18, 25):  # records: a sheet in the record's colour
            tint = {15: (0, 0, 0x80), 16: (0, 0x80, 0), 18: (0x80, 0, 0x80), 25: (0x80, 0x40, 0)}[index]
            box(img, x + 2, 1, 9, tint, (255, 255, 255))
            hline(img, x + 4, x + 8, 4, tint)
            hline(img, x + 4, x + 8, 7, tint)
        else:  # column symbols: a small coloured mark
            box(img, x + 3, 3, 6, colour, colour)
    return img


def toolbar_strip(grey):
    count, width, height = 20, 16, 15
    img = blank(count * width, height)
    for index in range(count):
        x = index * width
        colour = (0x80, 0x80, 0x80) if grey else [(0, 0, 0x80), (0, 0x80, 0), (0x80, 0, 0), (0x80, 0x80, 0)][index % 4]
        box(img, x + 2, 2, 11, colour)
        for k in range(index % 5 + 1):
            hline(img, x + 4, x + 10, 4 + k * 2, colour)
    return img


def mass_symbol():
    img = blank(16, 16)
    box(img, 3, 5, 10, (0, 0, 0), (0x80, 0x80, 0x80))
    hline(img, 6, 9, 3, (0, 0, 0))
    vline(img, 6, 3, 5, (0, 0, 0))
    vline(img, 9, 3, 5, (0, 0, 0))
    return img


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_bmp(f"{folder}/spcgrid.bmp", grid_strip())
    write_bmp(f"{folder}/spcedtb.bmp", toolbar_strip(False))
    write_bmp(f"{folder}/spcedtbdis.bmp", toolbar_strip(True))
    write_bmp(f"{folder}/spcmass.bmp", mass_symbol())
