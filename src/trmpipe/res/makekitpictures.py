#!/usr/bin/env python3
"""Draws the four pictures of the kit chooser: a pipe end with its nipple, ring (for a spherical
head) and sleeve nut, in section, 205 by 205 pixels. Aggressive environments show the parts in
a stainless colour with hatching. GIF 89a files with a 16-colour palette. Run it from this
folder; it rewrites kit1620.gif to kit1623.gif beside it."""
import math
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DRED, DGREEN, OLIVE, NAVY, PURPLE, TEAL, GREY, DGREY, RED, GREEN, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)
SIZE = 205


class Picture:
    def __init__(self):
        self.pixels = [[WHITE] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = colour

    def fill(self, inside, colour, hatch=None):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x, y):
                    hatched = hatch is not None and (x + y) % 6 == 0
                    self.put(x, y, hatch if hatched else colour)

    def outline(self, inside, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x, y) and not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    self.put(x, y, colour)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def either(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def mirrored(shape, axis=102):
    """The shape above the axis and its mirror image below it."""
    return lambda x, y: shape(x, y if y <= axis else 2 * axis - y)


def draw(aggressive, spherical):
    picture = Picture()
    part, hatch = (TEAL, WHITE) if aggressive else (GREY, None)
    axis = 102
    # The pipe coming from the left, its wall in section.
    pipe = mirrored(box(0, 82, 120, 90))
    picture.fill(pipe, DGREY)
    picture.outline(pipe, BLACK)
    # The nipple on the pipe end; its head a sphere or a half sphere at the right.
    nipple = mirrored(box(60, 70, 140, 81))
    picture.fill(nipple, part, hatch)
    picture.outline(nipple, BLACK)
    if spherical:
        head = lambda x, y: (x - 150) ** 2 + (y - axis) ** 2 <= 24 ** 2 and abs(y - axis) >= 12
        ring = mirrored(box(120, 56, 136, 68))
        picture.fill(ring, OLIVE, hatch)
        picture.outline(ring, BLACK)
    else:
        head = lambda x, y: x >= 140 and (x - 140) ** 2 + (y - axis) ** 2 <= 24 ** 2 and abs(y - axis) >= 12
    picture.fill(head, part, hatch)
    picture.outline(head, BLACK)
    # The sleeve nut over the nipple.
    nut = mirrored(either(box(70, 40, 118, 54), box(100, 40, 118, 69)))
    picture.fill(nut, NAVY if not aggressive else BLUE)
    picture.outline(nut, BLACK)
    # The axis, dashed.
    for x in range(0, SIZE, 8):
        for dx in range(5):
            picture.put(x + dx, axis, RED)
    return picture


def lzw_codes(indices):
    """Literal codes only, a clear code before every dozen, so that the code width stays 5."""
    clear, end = 16, 17
    codes = []
    for start in range(0, len(indices), 12):
        codes.append(clear)
        codes.extend(indices[start:start + 12])
    codes.append(end)
    return codes


def pack(codes, width=5):
    data, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += width
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    return data


def write_gif(path, picture):
    indices = [colour for row in picture.pixels for colour in row]
    data = pack(lzw_codes(indices))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF3, 0, 0)
    for r, g, b in PALETTE:
        out += bytes((r, g, b))
    out += b","
    out += struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    out.append(4)
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00;"
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    for number, aggressive, spherical in ((1620, False, True), (1621, True, True), (1622, False, False),
                                          (1623, True, False)):
        write_gif("kit%d.gif" % number, draw(aggressive, spherical))
