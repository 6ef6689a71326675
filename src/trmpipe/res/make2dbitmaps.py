#!/usr/bin/env python3
"""Draws the tool-bar strips of the 2D pipe dialog: the alignment buttons (vertical, horizontal,
perpendicular, parallel, parallel at a distance, undo), the previous and next segment arrows and
the main buttons (help, base parameters, copy to file, extend). 24-bit BMP files, 15 pixels high,
light grey (0xC0C0C0) where a button is transparent. Run it from this folder; it rewrites the
.bmp files beside it."""
import struct

GREY = (192, 192, 192)
BLACK = (0, 0, 0)
BLUE = (0, 0, 160)
RED = (200, 0, 0)
GREEN = (0, 128, 0)
HEIGHT = 15


class Strip:
    def __init__(self, width):
        self.width = width
        self.pixels = [[GREY] * width for _ in range(HEIGHT)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < HEIGHT:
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
        info = struct.pack("<IiiHHIIiiII", 40, self.width, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def alignment():
    s = Strip(16 * 6)
    s.line(8, 1, 8, 13, BLUE)                        # vertical
    s.line(16 + 2, 7, 16 + 14, 7, BLUE)              # horizontal
    s.line(32 + 2, 12, 32 + 14, 12, BLACK)           # perpendicular to a line
    s.line(32 + 8, 2, 32 + 8, 12, BLUE)
    s.line(48 + 2, 4, 48 + 14, 4, BLACK)             # parallel to a line
    s.line(48 + 2, 10, 48 + 14, 10, BLUE)
    s.line(64 + 2, 2, 64 + 14, 2, BLACK)             # parallel at a distance
    s.line(64 + 2, 12, 64 + 14, 12, BLUE)
    s.line(64 + 8, 3, 64 + 8, 11, RED)
    s.line(80 + 3, 7, 80 + 12, 7, GREEN)             # undo: an arrow back
    s.line(80 + 3, 7, 80 + 6, 4, GREEN)
    s.line(80 + 3, 7, 80 + 6, 10, GREEN)
    s.line(80 + 12, 7, 80 + 12, 11, GREEN)
    return s


def arrow(left):
    s = Strip(10)
    for i in range(5):
        x = 2 + i if left else 7 - i
        s.line(x, 7 - i, x, 7 + i, BLACK)
    return s


def main():
    s = Strip(16 * 4)
    s.line(6, 3, 9, 2, BLUE)                         # help: a question mark
    s.line(9, 2, 11, 4, BLUE)
    s.line(11, 4, 8, 8, BLUE)
    s.line(8, 8, 8, 9, BLUE)
    s.put(8, 12, BLUE)
    for y in (3, 7, 11):                             # base parameters: a list
        s.line(16 + 3, y, 16 + 12, y, BLACK)
    s.line(32 + 3, 2, 32 + 10, 2, BLACK)             # copy to file: a page
    s.line(32 + 3, 2, 32 + 3, 12, BLACK)
    s.line(32 + 3, 12, 32 + 12, 12, BLACK)
    s.line(32 + 12, 5, 32 + 12, 12, BLACK)
    s.line(32 + 10, 2, 32 + 12, 5, BLACK)
    s.line(48 + 2, 7, 48 + 9, 7, BLUE)               # extend: a pipe going on
    s.line(48 + 9, 7, 48 + 13, 7, RED)
    s.line(48 + 13, 7, 48 + 10, 4, RED)
    s.line(48 + 13, 7, 48 + 10, 10, RED)
    return s


if __name__ == "__main__":
    alignment().save("align2d.bmp")
    arrow(True).save("prev2d.bmp")
    arrow(False).save("next2d.bmp")
    main().save("main2d.bmp")
