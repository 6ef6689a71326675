#!/usr/bin/env python3
"""Draws the bitmaps of Involca's dialogs: the tool-bar strip, the two scheme strips and the
symbol pictures beside the material values. 16-colour BMP files, light grey (0xC0C0C0) where a
picture is transparent. Run it from this folder; it rewrites the .bmp files beside it."""
import math
import struct

# The 16 colours of the classic palette, as (r, g, b).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DRED, DGREEN, OLIVE, NAVY, PURPLE, TEAL, GREY, DGREY, RED, GREEN, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)

# A 5 by 7 font of the letters the symbols use; "s" stands for sigma.
FONT = {
    'H': ["X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    'K': ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    'F': ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."],
    'S': [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    'T': ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    'Y': ["X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."],
    '0': [".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."],
    'g': [".....", ".XXXX", "X...X", "X...X", ".XXXX", "....X", ".XXX."],
    'd': ["....X", "....X", ".XXXX", "X...X", "X...X", "X...X", ".XXXX"],
    'l': ["X....", "X....", "X....", "X....", "X....", "X....", ".X..."],
    'i': ["X....", ".....", "X....", "X....", "X....", "X....", "X...."],
    'm': [".....", ".....", "XX.X.", "X.X.X", "X.X.X", "X.X.X", "X.X.X"],
    'b': ["X....", "X....", "XXXX.", "X...X", "X...X", "X...X", "XXXX."],
    't': [".X...", ".X...", "XXX..", ".X...", ".X...", ".X...", "..XX."],
    's': [".....", ".XXXX", "X..X.", "X...X", "X...X", "X...X", ".XXX."],
    '?': [".XXX.", "X...X", "....X", "..XX.", "..X..", ".....", "..X.."],
    'A': [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    '1': ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    '2': [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    '3': ["XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."],
    '4': ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
    '5': ["XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."],
    '6': [".XXX.", "X....", "X....", "XXXX.", "X...X", "X...X", ".XXX."],
    '7': ["XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."],
    '8': [".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."],
    '9': [".XXX.", "X...X", "X...X", ".XXXX", "....X", "....X", ".XXX."],
    'p': [".....", ".....", "XXXX.", "X...X", "XXXX.", "X....", "X...."],
    '#': [".X.X.", ".X.X.", "XXXXX", ".X.X.", "XXXXX", ".X.X.", ".X.X."],
}


class Picture:
    def __init__(self, width, height, background=GREY):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.put(x, y, colour)
                elif fill is not None:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def circle(self, cx, cy, r, colour):
        for i in range(64):
            a = 2 * math.pi * i / 64
            self.put(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), colour)

    def text(self, x, y, letters, colour, sub=False):
        for ch in letters:
            glyph = FONT[ch]
            for gy, row in enumerate(glyph):
                for gx, cell in enumerate(row):
                    if cell == 'X':
                        self.put(x + gx, y + gy + (3 if sub else 0), colour)
            x += len(glyph[0]) + 1
        return x

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.put(x0 + x, y0 + y, other.pixels[y][x])

    def save(self, path):
        stride = ((self.width * 4 + 31) // 32) * 4
        rows = b''
        for y in reversed(range(self.height)):
            row = bytearray(stride)
            for x in range(self.width):
                value = self.pixels[y][x]
                row[x // 2] |= value << 4 if x % 2 == 0 else value
            rows += bytes(row)
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
        offset = 14 + 40 + len(palette)
        header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
        with open(path, 'wb') as out:
            out.write(header + info + palette + rows)


def page(p, x, colour=WHITE):
    p.rect(x + 3, 1, x + 12, 13, BLACK, colour)


def button_strip():
    """Bitmap 225: 14 tool-bar pictures of 16 by 15."""
    p = Picture(224, 15)
    # 0 help: a question mark in a speech bubble.
    p.rect(1, 1, 14, 10, NAVY, WHITE)
    p.line(4, 11, 2, 13, NAVY)
    p.text(6, 2, '?', BLUE)
    # 1 text page with a green arrow and a letter A.
    page(p, 16)
    p.text(21, 3, 'A', NAVY)
    p.line(17, 12, 24, 12, GREEN); p.line(22, 10, 24, 12, GREEN); p.line(22, 14, 24, 12, GREEN)
    # 2 sheet with a square-root sign (analysis).
    page(p, 32)
    p.line(37, 8, 38, 10, BLACK); p.line(38, 10, 40, 4, BLACK); p.line(40, 4, 44, 4, BLACK)
    # 3 blank page.
    page(p, 48)
    # 4 open folder.
    p.rect(65, 4, 77, 12, OLIVE, YELLOW)
    p.line(66, 3, 70, 3, OLIVE)
    # 5 floppy disk.
    p.rect(81, 1, 94, 13, BLACK, NAVY)
    p.rect(84, 2, 91, 6, BLACK, WHITE)
    p.rect(84, 9, 91, 13, BLACK, DGREY)
    # 6 sheet with a pen.
    page(p, 96)
    p.line(103, 11, 110, 3, DRED); p.line(104, 11, 111, 3, RED)
    # 7 red cross.
    for d in range(-1, 2):
        p.line(115 + d, 3, 124 + d, 12, RED); p.line(124 + d, 3, 115 + d, 12, RED)
    # 8 table with a green arrow; 9 table with a red cross; 11 the same over a yellow block.
    for x in (128, 144, 176):
        if x == 176:
            p.rect(x + 1, 8, x + 9, 14, OLIVE, YELLOW)
        p.rect(x + 4, 1, x + 14, 10, BLACK, WHITE)
        p.line(x + 4, 4, x + 14, 4, BLACK); p.line(x + 9, 1, x + 9, 10, BLACK)
    for x in (128, 176):
        p.line(x + 1, 12, x + 8, 12, GREEN); p.line(x + 6, 10, x + 8, 12, GREEN); p.line(x + 6, 14, x + 8, 12, GREEN)
    p.line(145, 9, 151, 14, RED); p.line(151, 9, 145, 14, RED)
    # 10 text page with a bracket.
    page(p, 160)
    p.line(167, 3, 166, 4, BLACK); p.line(166, 4, 166, 10, BLACK); p.line(166, 10, 167, 11, BLACK)
    # 12 two blue parts joined (gearing); 13 the same with a red cross.
    for x in (192, 208):
        p.circle(x + 5, 7, 4, BLUE); p.circle(x + 11, 7, 4, BLUE)
        p.rect(x + 4, 6, x + 12, 8, NAVY, BLUE)
    p.line(209, 1, 222, 14, RED); p.line(222, 1, 209, 14, RED)
    return p


def gear_pair(p, x, y, big, small, axis_vertical=True):
    """Two meshing wheels drawn as rectangles on their shafts (a kinematic scheme)."""
    p.rect(x, y, x + 4, y + big, BLACK, WHITE)
    p.rect(x + 5, y + big // 2 - small // 2, x + 9, y + big // 2 + small // 2, BLACK, WHITE)


def spur_schemes():
    """Bitmap 227: nine spur-transmission schemes of 45 by 45, the wheel placed differently."""
    p = Picture(405, 45, WHITE)
    for i in range(9):
        x0 = i * 45
        p.rect(x0 + 1, 1, x0 + 43, 43, DGREY)
        shaft = 8 + (i % 3) * 12
        p.line(x0 + 4, shaft, x0 + 40, shaft, BLACK)
        p.line(x0 + 4, 34, x0 + 40, 34, BLACK)
        wheel = x0 + 8 + (i // 3) * 12
        p.rect(wheel, shaft - 6, wheel + 4, shaft + 6, NAVY, CYAN)
        p.rect(wheel, 28, wheel + 4, 40, NAVY, CYAN)
        for bearing in (x0 + 5, x0 + 37):
            p.rect(bearing, shaft - 2, bearing + 2, shaft + 2, DRED, RED)
    return p


def bevel_schemes():
    """Bitmap 226: five bevel-transmission schemes of 75 by 50."""
    p = Picture(375, 50, WHITE)
    for i in range(5):
        x0 = i * 75
        p.rect(x0 + 1, 1, x0 + 73, 48, DGREY)
        p.line(x0 + 6, 14, x0 + 68, 14, BLACK)
        p.line(x0 + 20 + i * 8, 6, x0 + 20 + i * 8, 44, BLACK)
        p.line(x0 + 14 + i * 8, 20, x0 + 26 + i * 8, 8, NAVY)
        p.line(x0 + 26 + i * 8, 8, x0 + 32 + i * 8, 20, NAVY)
        for bearing in range(i % 3 + 1):
            p.rect(x0 + 40 + bearing * 9, 12, x0 + 43 + bearing * 9, 16, DRED, RED)
    return p


def symbol(name, main, sub):
    p = Picture(50, 22)
    x = p.text(4, 6, main, BLACK)
    p.text(x, 6, sub, BLACK, sub=True)
    p.save(name)


def marker(name, colour):
    p = Picture(16, 16)
    p.circle(7, 7, 6, colour)
    p.text(5, 4, '?' if colour == NAVY else 'A', colour)
    p.save(name)


# The symbol strips of the result parameters, in the order the results dialog appends them;
# image n of the whole list is picture n mod 40 of strip n div 40.
SYMBOL_STRIPS = [('symbols0.bmp', 0), ('symbols1.bmp', 1), ('symbols2.bmp', 2), ('symbols3.bmp', 3),
                 ('symbols4.bmp', 4), ('symbols5.bmp', 5), ('symbols6.bmp', 6)]


def symbol_strip(strip):
    """Bitmaps 142, 143, 144, 197, 205, 206, 210: 40 symbol pictures of 50 by 22 each, white
    transparent; each shows a small gear mark and the picture's index in the whole list."""
    p = Picture(2000, 22, WHITE)
    for i in range(40):
        x0 = i * 50
        p.circle(x0 + 8, 11, 5, NAVY)
        p.circle(x0 + 8, 11, 2, NAVY)
        p.text(x0 + 17, 7, 'p' + str(strip * 40 + i), BLACK)
    return p


def move_buttons():
    """Bitmap 228: the set editor's six buttons of 40 by 18 (add all, add, remove, remove all,
    up, down), light grey transparent."""
    p = Picture(240, 18)
    def arrow(x, tip, left):
        d = -1 if left else 1
        p.line(x, 9, x + d * 8, 9, NAVY)
        for k in range(5):
            p.line(x + d * (8 - k), 9 - k, x + d * (8 - k), 9 + k, NAVY)
    arrow(8, 0, False); arrow(18, 0, False)
    arrow(60, 0, False)
    arrow(100, 0, True)
    arrow(142, 0, True); arrow(132, 0, True)
    for x0, up in ((160, True), (200, False)):
        cx = x0 + 20
        for k in range(7):
            y = (3 + k) if up else (15 - k)
            p.line(cx - k, y, cx + k, y, NAVY)
    return p


if __name__ == '__main__':
    button_strip().save('buttons.bmp')
    spur_schemes().save('spurschemes.bmp')
    bevel_schemes().save('bevelschemes.bmp')
    symbol('h0.bmp', 'H', '0')
    symbol('hk.bmp', 'H', 'K')
    symbol('sigflimb.bmp', 's', 'Flimb')
    symbol('sf.bmp', 'S', 'F')
    symbol('sigfst.bmp', 's', 'FSt')
    symbol('sigt.bmp', 's', 'T')
    symbol('yg.bmp', 'Y', 'g')
    symbol('yd.bmp', 'Y', 'd')
    marker('hint.bmp', NAVY)
    marker('hintdark.bmp', DGREEN)
    for name, strip in SYMBOL_STRIPS:
        symbol_strip(strip).save(name)
    move_buttons().save('movebuttons.bmp')
