#!/usr/bin/env python3
"""Draws the pictures of the route wizard's fitting pages: the 15 x 15 icons of the fitting tree
and the point menu (category, status and fitting kinds), the armature step's tool bar (16 x 15:
add, erase, edit, preview) and the place-fittings step's manual (13 buttons) and automatic
(2 buttons) tool bars (32 x 20), each with a grey copy for disabled buttons. 24-bit BMP files,
light grey (0xC0C0C0) where a picture is transparent. Run it from this folder; it rewrites the
.bmp files it names."""
from make3dbitmaps import Strip, BLACK, BLUE, RED, GREEN
from makewizardbitmaps import DISABLED, both

ORANGE = (220, 140, 0)


def box(strip, x0, colour):
    # A filled square in a 15 x 15 cell.
    for y in range(4, 11):
        strip.line(x0 + 4, y, x0 + 10, y, colour)


# Icons of the fitting tree and menus: 0 category, 1 category without a default, 2 reserved,
# 3 for exchange, 4 default, 5 not usable, then the fitting kinds 6 to 17.
KIND_GLYPHS = [
    [(0, 0.5, 1, 0.5), (0.5, 0.2, 0.5, 0.8)],                  # 6 adaptor
    [(0, 0.5, 0.6, 0.5), (0.6, 0.5, 1, 1)],                    # 7 90 angle
    [(0, 0.5, 0.6, 0.5), (0.6, 0.5, 1, 0.8)],                  # 8 135 angle
    [(0, 0.5, 1, 0.5), (0.5, 0.5, 0.5, 1)],                    # 9 tee
    [(0, 0.5, 1, 0.5), (0.5, 0, 0.5, 1)],                      # 10 cross
    [(0, 1, 0.3, 0.3), (0.3, 0.3, 1, 0)],                      # 11 bend
    [(0, 0.4, 1, 0.2), (0, 0.6, 1, 0.8)],                      # 12 increaser
    [(0, 0.5, 0.4, 0.5), (0.6, 0.5, 1, 0.5)],                  # 13 virtual break
    [(0, 1, 0.3, 0.6), (0.3, 0.6, 0.6, 0.3), (0.6, 0.3, 1, 0)],  # 14 assembled bend
    [(0, 0.5, 1, 0.5), (0.4, 0.3, 0.4, 0.7), (0.6, 0.3, 0.6, 0.7)],  # 15 joint of tubes
    [(0, 0.5, 1, 0.5), (0.5, 0, 0.5, 1), (0.4, 0, 0.4, 1)],    # 16 flange joint
    [(0, 0.7, 1, 0.7), (0.5, 0.7, 0.5, 0)],                    # 17 cutting-in
]


def tree_icons():
    strip = Strip(15 * 18, 15)
    box(strip, 0, BLUE)
    box(strip, 15, BLUE)
    strip.line(15 + 6, 5, 15 + 8, 9, RED)
    box(strip, 30, DISABLED)
    box(strip, 45, ORANGE)
    box(strip, 60, GREEN)
    strip.line(75 + 3, 3, 75 + 11, 11, RED)
    strip.line(75 + 11, 3, 75 + 3, 11, RED)
    for i, lines in enumerate(KIND_GLYPHS):
        x = (6 + i) * 15
        for x0, y0, x1, y1 in lines:
            strip.line(x + 2 + round(x0 * 10), 2 + round(y0 * 10), x + 2 + round(x1 * 10), 2 + round(y1 * 10), BLACK)
    strip.save("fittingicons.bmp")


ARMATURE = [
    [(0.5, 0, 0.5, 1), (0, 0.5, 1, 0.5)],                      # add reference
    [(0, 0.5, 1, 0.5)],                                        # erase reference
    [(0, 1, 0.2, 0.7), (0.2, 0.7, 0.9, 0), (0, 1, 0.3, 0.9)],  # edit parameters
    [(0, 0, 1, 0), (1, 0, 1, 1), (1, 1, 0, 1), (0, 1, 0, 0), (0.2, 0.8, 0.5, 0.4), (0.5, 0.4, 0.8, 0.8)],  # preview
]
ROUTE = [(0, 0.8, 0.5, 0.8), (0.5, 0.8, 0.5, 0.2), (0.5, 0.2, 1, 0.2)]
MANUAL = [
    ROUTE + [(0.45, 0.75, 0.55, 0.85), (0.55, 0.75, 0.45, 0.85)],  # update markers
    ROUTE + [(0.4, 0.7, 0.6, 0.7), (0.6, 0.7, 0.6, 0.9)],          # insert point fitting
    [(0, 1, 0.3, 0.6), (0.3, 0.6, 0.6, 0.3), (0.6, 0.3, 1, 0)],     # assembled bend
    [(0, 0.5, 1, 0.5), (0.4, 0.3, 0.4, 0.7), (0.6, 0.3, 0.6, 0.7)],  # joint of tubes
    [(0, 0.5, 1, 0.5), (0.5, 0, 0.5, 1), (0.4, 0, 0.4, 1)],        # flange joint
    [(0, 0.7, 1, 0.7), (0.5, 0.7, 0.5, 0)],                        # cutting-in
    ROUTE,                                                         # hide markers
    [(0, 0, 1, 1), (0, 1, 1, 0), (0.5, 0, 0.5, 1)],                # erase all fittings
    [(0, 0, 1, 1), (0, 1, 1, 0), (0, 0.5, 1, 0.5)],                # erase all tubes
    [(0.2, 0.2, 0.8, 0.8), (0.2, 0.2, 0.2, 0.6), (0.2, 0.2, 0.6, 0.2)],  # select point fitting
    [(0.2, 0.2, 0.8, 0.8), (0.2, 0.8, 0.8, 0.2)],                  # erase selected
    [(0, 0.5, 1, 0.5), (0.8, 0.3, 1, 0.5), (0.8, 0.7, 1, 0.5)],    # change placement
    [(0, 1, 0.2, 0.7), (0.2, 0.7, 0.9, 0), (0, 1, 0.3, 0.9)],      # edit selected
]
AUTO = [
    ROUTE + [(0.4, 0.7, 0.6, 0.7), (0.6, 0.7, 0.6, 0.9), (0.9, 0.9, 1, 1)],  # auto point fittings
    ROUTE + [(0, 0.6, 0.4, 0.6), (0.6, 0.3, 1, 0.3), (0.9, 0.9, 1, 1)],      # auto build all
]


if __name__ == "__main__":
    tree_icons()
    both("armaturebar.bmp", "armaturebaroff.bmp", 16, 15, ARMATURE)
    both("manualbar.bmp", "manualbaroff.bmp", 32, 20, MANUAL)
    both("autobar.bmp", "autobaroff.bmp", 32, 20, AUTO)
