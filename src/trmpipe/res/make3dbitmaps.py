#!/usr/bin/env python3
"""Draws the tool-bar strips of the 3D pipe dialogs. The modify dialog: the segment arrows, the alignment
modes (perpendicular to a face, parallel to a face, parallel at a distance, parallel to an
edge), help and base parameters, the moved end (end point, start point), the tools (change UCS,
bending-machine export) and the pipe-length picture; the create dialog: the working planes,
the axes, the main tools (insert, connect, extend along an axis, change UCS, distance to a
face, delete the last segment, compass, compass settings, export), the point frames and the
pictures of the input fields (length, angle; x, y, z, radius, distance). 24-bit BMP files, light grey (0xC0C0C0)
where a button is transparent. Run it from this folder; it rewrites the .bmp files it names."""
import struct

GREY = (192, 192, 192)
BLACK = (0, 0, 0)
BLUE = (0, 0, 160)
RED = (200, 0, 0)
GREEN = (0, 128, 0)


class Strip:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[GREY] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def save(self, path):
        row_size = (self.width * 3 + 3) & ~3
        data = bytearray()
        for row in reversed(self.pixels):
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            line += b"\0" * (row_size - len(line))
            data += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def arrow(left):
    s = Strip(16, 15)
    for i in range(5):
        x = 5 + i if left else 10 - i
        s.line(x, 7 - i, x, 7 + i, BLACK)
    return s


def face(s, x):
    s.line(x + 2, 16, x + 17, 16, BLACK)
    s.line(x + 2, 17, x + 17, 17, BLACK)


def modes():
    s = Strip(80, 20)
    face(s, 0)                                   # perpendicular to a face
    s.line(10, 3, 10, 15, BLUE)
    face(s, 20)                                  # parallel to a face
    s.line(22, 10, 37, 10, BLUE)
    face(s, 40)                                  # parallel at a distance
    s.line(42, 4, 57, 4, BLUE)
    s.line(50, 6, 50, 14, RED)
    s.line(62, 16, 77, 3, BLACK)                 # parallel to an edge
    s.line(62, 12, 72, 3, BLUE)
    return s


def help_bar():
    s = Strip(32, 15)
    s.line(6, 3, 9, 2, BLUE)                     # help: a question mark
    s.line(9, 2, 11, 4, BLUE)
    s.line(11, 4, 8, 8, BLUE)
    s.put(8, 12, BLUE)
    for y in (3, 7, 11):                         # base parameters: a list
        s.line(16 + 3, y, 16 + 12, y, BLACK)
    return s


def moved_end():
    s = Strip(40, 20)
    s.line(2, 10, 15, 10, BLUE)                  # the end point moves
    s.line(15, 6, 15, 14, RED)
    s.line(25, 10, 38, 10, BLUE)                 # the start point moves
    s.line(25, 6, 25, 14, RED)
    return s


def tools():
    s = Strip(40, 20)
    s.line(4, 16, 16, 16, RED)                   # change UCS: two axes
    s.line(4, 16, 4, 4, GREEN)
    s.line(22, 4, 30, 4, BLACK)                  # export: a page
    s.line(22, 4, 22, 16, BLACK)
    s.line(22, 16, 34, 16, BLACK)
    s.line(34, 8, 34, 16, BLACK)
    s.line(30, 4, 34, 8, BLACK)
    return s


def length():
    s = Strip(20, 16)
    s.line(2, 8, 17, 8, BLUE)                    # a dimension along a pipe
    s.line(2, 4, 2, 12, BLACK)
    s.line(17, 4, 17, 12, BLACK)
    return s


def axes_strip(width, height, count, pairs):
    s = Strip(width * count, height)
    for i, (a, b) in enumerate(pairs):
        x = i * width
        s.line(x + 3, height - 3, x + width - 4, height - 3, a)
        s.line(x + 3, height - 3, x + 3, 2, b)
    return s


def main_tools():
    s = Strip(20 * 9, 20)
    glyphs = [
        [(4, 10, 16, 10, BLUE), (10, 4, 10, 16, BLUE)],            # insert a point
        [(2, 10, 12, 10, BLUE), (12, 5, 12, 15, BLACK)],           # connect to a fitting
        [(2, 10, 17, 10, BLUE), (10, 4, 10, 16, RED)],             # extend along an axis
        [(4, 16, 16, 16, RED), (4, 16, 4, 4, GREEN)],              # change UCS
        [(3, 16, 17, 16, BLACK), (10, 4, 10, 14, RED)],            # distance to a face
        [(3, 10, 12, 10, BLUE), (13, 6, 17, 14, RED)],             # delete the last segment
        [(4, 4, 16, 16, BLACK), (4, 16, 16, 4, BLACK)],            # compass
        [(4, 6, 16, 6, BLACK), (4, 14, 16, 14, BLACK)],            # compass settings
        [(4, 4, 4, 16, BLACK), (4, 16, 16, 16, BLACK)],            # export
    ]
    for i, lines in enumerate(glyphs):
        for x0, y0, x1, y1, colour in lines:
            s.line(i * 20 + x0, y0, i * 20 + x1, y1, colour)
    return s


def fields(count, height=16):
    s = Strip(16 * count, height)
    for i in range(count):
        s.line(i * 16 + 3, 12, i * 16 + 12, 3, BLUE)
        s.line(i * 16 + 3, 12, i * 16 + 12, 12, BLACK)
    return s


if __name__ == "__main__":
    axes_strip(24, 15, 3, [(RED, GREEN), (RED, BLUE), (GREEN, BLUE)]).save("plane3d.bmp")
    axes_strip(24, 15, 3, [(RED, RED), (GREEN, GREEN), (BLUE, BLUE)]).save("axis3d.bmp")
    main_tools().save("main3d.bmp")
    axes_strip(18, 18, 2, [(RED, GREEN), (BLUE, BLUE)]).save("ucs3d.bmp")
    fields(2).save("polar3d.bmp")
    fields(5).save("fields3d.bmp")
    arrow(True).save("prev3d.bmp")
    arrow(False).save("next3d.bmp")
    modes().save("mode3d.bmp")
    help_bar().save("help3d.bmp")
    moved_end().save("end3d.bmp")
    tools().save("tools3d.bmp")
    length().save("length3d.bmp")
