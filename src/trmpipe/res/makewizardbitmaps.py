#!/usr/bin/env python3
"""Draws the tool-bar strips of the route wizard: the master window's help and warning (16 x 16
each) and navigation buttons Back, Next, OK and Cancel (32 x 16 each); the routing page's modes
(32 x 20), tools (24 x 20), with grey copies for disabled buttons, also of the base planes and axes that
it shares with the create-pipe dialog. 24-bit BMP files, light grey (0xC0C0C0) where a
button is transparent. Run it from this folder; it rewrites the .bmp files it names."""
from make3dbitmaps import Strip, BLACK, BLUE, RED, GREEN


def arrow(strip, x0, pointing_right, colour):
    # A shaft and a head across the middle of a 32 x 16 cell.
    for y in (7, 8):
        strip.line(x0 + 6, y, x0 + 25, y, colour)
    tip = x0 + 26 if pointing_right else x0 + 5
    step = -1 if pointing_right else 1
    for i in range(6):
        strip.line(tip + step * i, 7 - i, tip + step * i, 8 + i, colour)


def help_strip():
    strip = Strip(32, 16)
    # A question mark, then a warning triangle with its mark.
    for x0, y0, x1, y1 in ((5, 3, 10, 3), (10, 3, 11, 7), (11, 7, 8, 9), (8, 9, 8, 11)):
        strip.line(x0, y0, x1, y1, BLUE)
    strip.put(8, 13, BLUE)
    strip.line(24, 2, 17, 14, RED)
    strip.line(24, 2, 31, 14, RED)
    strip.line(17, 14, 31, 14, RED)
    strip.line(24, 6, 24, 10, BLACK)
    strip.put(24, 12, BLACK)
    strip.save("wizhelp.bmp")


def navigation_strip():
    strip = Strip(128, 16)
    arrow(strip, 0, False, BLUE)
    arrow(strip, 32, True, BLUE)
    # OK: a tick; Cancel: a cross.
    strip.line(74, 8, 78, 12, GREEN)
    strip.line(78, 12, 86, 3, GREEN)
    strip.line(75, 8, 78, 11, GREEN)
    strip.line(106, 3, 116, 13, RED)
    strip.line(116, 3, 106, 13, RED)
    strip.line(107, 3, 117, 13, RED)
    strip.line(117, 3, 107, 13, RED)
    strip.save("wiznav.bmp")


DISABLED = (128, 128, 128)


def glyph_strip(name, width, height, glyphs, colour):
    # Each glyph is a list of lines in a unit square, scaled into its cell with a margin.
    strip = Strip(width * len(glyphs), height)
    for i, lines in enumerate(glyphs):
        for x0, y0, x1, y1 in lines:
            sx = lambda v: i * width + 2 + round(v * (width - 5))
            sy = lambda v: 2 + round(v * (height - 5))
            strip.line(sx(x0), sy(y0), sx(x1), sy(y1), colour)
    strip.save(name)


def both(name, disabled_name, width, height, glyphs):
    glyph_strip(name, width, height, glyphs, BLUE)
    if disabled_name:
        glyph_strip(disabled_name, width, height, glyphs, DISABLED)


ROUTE = [(0, 1, 0.4, 1), (0.4, 1, 0.4, 0.3), (0.4, 0.3, 1, 0.3)]
MODES = [
    ROUTE,                                                     # serial building
    ROUTE + [(0.9, 0, 1, 0.1), (0.9, 0.1, 1, 0)],             # to a point
    ROUTE + [(0.7, 0, 1, 0), (1, 0, 1, 0.6)],                  # to a plane
    [(0, 0.5, 0.5, 0.5), (0.5, 0.5, 0.5, 0), (0.5, 0, 1, 0)],  # turning by 180
    ROUTE + [(0.4, 0.6, 0, 0.6)],                              # new branch
    ROUTE + [(1, 0.3, 1, 0)],                                  # continue from a point
    [(0, 1, 1, 1), (0, 1, 0, 0), (0, 1, 0.7, 0.3)],            # change UCS
    [(0.5, 0.5, 1, 0.5), (0.5, 0.5, 0.5, 0), (0, 1, 0.5, 0.5)],  # UCS from a point
    [(0, 1, 0.3, 0.4), (0.3, 0.4, 1, 0.2)],                    # make bending
    [(0, 1, 0, 0.2), (0, 0.2, 1, 0.2)],                        # remove bending
    [(0, 0.5, 0.45, 0.5), (0.55, 0.5, 1, 0.5)],                # combine collinear
    [(0, 0.5, 1, 0.5), (0.5, 0.2, 0.5, 0.8)],                  # separate
    [(0, 0.8, 1, 0.8), (0, 0.6, 0, 1), (1, 0.6, 1, 1)],        # edit dimensions
    ROUTE + [(0.7, 0.5, 1, 0.5), (0.7, 0.5, 0.7, 0.8)],        # lock subroute
    ROUTE + [(0.7, 0.5, 0.9, 0.5)],                            # unlock subroute
    ROUTE + [(0.6, 0.5, 1, 0.9), (1, 0.5, 0.6, 0.9)],          # erase subroute
    [(0, 0, 1, 1), (0, 1, 1, 0), (0, 0.5, 1, 0.5)],            # import sketch
]
TOOLS = [
    [(0, 1, 1, 1), (0, 1, 0, 0), (0.5, 1, 0.5, 0.4)],          # show all UCSs
    [(0, 0.8, 1, 0.8), (0, 0.4, 0, 1), (1, 0.4, 1, 1)],        # show all dimensions
    [(0.2, 0.2, 0.8, 0.8), (0.2, 0.8, 0.8, 0.2)],              # settings
    ROUTE,                                                     # generate 3D sketch
    [(0.2, 0.5, 1, 0.5), (0.2, 0.5, 0.5, 0.2), (0.2, 0.5, 0.5, 0.8)],  # undo
    [(0, 0.5, 0.8, 0.5), (0.8, 0.5, 0.5, 0.2), (0.8, 0.5, 0.5, 0.8)],  # redo
]


def greyed(source, target):
    # The disabled copy of a strip the pipe dialogs share: every drawn pixel in grey.
    with open(source, "rb") as f:
        data = bytearray(f.read())
    offset = int.from_bytes(data[10:14], "little")
    for i in range(offset, len(data) - 2, 3):
        if tuple(data[i:i + 3]) != (192, 192, 192) and any(data[i:i + 3]):
            data[i:i + 3] = bytes(DISABLED)
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    help_strip()
    navigation_strip()
    both("wizmodes.bmp", "wizmodesoff.bmp", 32, 20, MODES)
    both("wiztools.bmp", None, 24, 20, TOOLS)
    greyed("plane3d.bmp", "wizplanesoff.bmp")
    greyed("axis3d.bmp", "wizaxesoff.bmp")
