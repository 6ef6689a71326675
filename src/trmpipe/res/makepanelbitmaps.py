#!/usr/bin/env python3
"""Draws the strips of the route value panel and the pipeline settings page. The panel's strip
(16 x 16 cells) holds its images 1 to 14: set a length, change the side of a linear and of a
radial dimension, set an angle, change the side of an angle, then one picture per dimension edit
choice (point, segment, branch, centre point, terminal point, symmetrical, dynamical, terminal
branch, one-sided). The settings page: the tube list's state images (15 x 15: reserved, for
exchange, default) and the tube tool bar (16 x 15: add, erase, edit) with its disabled copy.
24-bit BMP files, light grey (0xC0C0C0) where a picture is transparent. Run it from this folder;
it rewrites the .bmp files it names."""
from make3dbitmaps import Strip, BLACK, BLUE, RED, GREEN

DISABLED = (128, 128, 128)


def cells(name, width, height, glyphs, colour):
    # Each glyph is a list of lines in a unit square, scaled into its cell with a margin.
    strip = Strip(width * len(glyphs), height)
    for i, lines in enumerate(glyphs):
        for line in lines:
            x0, y0, x1, y1 = line[:4]
            c = line[4] if len(line) > 4 else colour
            sx = lambda v: i * width + 2 + round(v * (width - 5))
            sy = lambda v: 2 + round(v * (height - 5))
            strip.line(sx(x0), sy(y0), sx(x1), sy(y1), c)
    strip.save(name)


DIM = [(0, 0.3, 0, 1), (1, 0.3, 1, 1), (0, 0.6, 1, 0.6)]
TICK = [(0.1, 0.5, 0.4, 0.9, GREEN), (0.4, 0.9, 1, 0.1, GREEN)]
SIDE = [(0, 0.5, 1, 0.5), (0.2, 0.3, 0, 0.5), (0.2, 0.7, 0, 0.5), (0.8, 0.3, 1, 0.5), (0.8, 0.7, 1, 0.5)]
ANGLE = [(0, 1, 1, 1), (0, 1, 0.8, 0.2)]
PANEL = [
    DIM + TICK,                                               # 1 set a length
    DIM + [(0.2, 0.1, 0.8, 0.1, RED)],                        # 2 side of a linear dimension
    [(0, 1, 0.5, 0.3), (0.5, 0.3, 1, 1)] + SIDE,              # 3 side of a radial dimension
    ANGLE + TICK,                                             # 4 set an angle
    ANGLE + [(0.6, 1, 0.5, 0.6, RED)],                        # 5 side of an angle
    [(0, 0.5, 1, 0.5), (1, 0.5, 0.8, 0.3), (1, 0.5, 0.8, 0.7)],  # 6 point
    [(0, 0.2, 1, 0.2), (0, 0.8, 1, 0.8)],                     # 7 segment
    [(0, 0.5, 1, 0.5), (0.5, 0.5, 0.5, 0)],                   # 8 branch
    ANGLE + [(0.5, 0.5, 0.5, 0.5, RED)],                      # 9 centre point
    ANGLE + [(0.8, 0.2, 0.8, 0.2, RED)],                      # 10 terminal point
    [(0, 1, 0.5, 0), (0.5, 0, 1, 1)],                         # 11 symmetrical radius
    DIM + [(0.5, 0, 0.5, 1, RED)],                            # 12 dynamical
    ANGLE + [(0.8, 0.2, 1, 0)],                               # 13 terminal branch
    [(0, 1, 0, 0), (0, 0, 1, 1)],                             # 14 one-sided radius
]

STATES = [
    [(0, 0.5, 1, 0.5)],                                       # 0..1 unused
    [(0, 0.5, 1, 0.5)],
    [(0.1, 0.1, 0.9, 0.9, DISABLED), (0.1, 0.9, 0.9, 0.1, DISABLED)],  # 2 reserved
    [(0, 0.3, 1, 0.3), (1, 0.3, 0.7, 0), (1, 0.7, 0, 0.7), (0, 0.7, 0.3, 1)],  # 3 for exchange
    TICK,                                                     # 4 default
]
TUBE_TOOLS = [
    [(0.5, 0, 0.5, 1), (0, 0.5, 1, 0.5)],                     # add
    [(0, 0, 1, 1), (0, 1, 1, 0)],                             # erase
    [(0, 1, 0.2, 0.6), (0.2, 0.6, 0.8, 0), (0, 1, 0.4, 0.8)],  # edit
]

if __name__ == "__main__":
    cells("valuepanel.bmp", 16, 16, PANEL, BLUE)
    cells("tubestates.bmp", 15, 15, STATES, BLUE)
    cells("tubetools.bmp", 16, 15, TUBE_TOOLS, BLUE)
    cells("tubetoolsoff.bmp", 16, 15, TUBE_TOOLS, DISABLED)
