#!/usr/bin/env python3
"""Draws the second tool-bar strip of the point-fitting dialogs (the first is the route wizard's
help and warning): the sectional view (a tube cut open along its axis) and the view at plane XY
(the X and Y axes), 16 x 16 each. A 24-bit BMP file, light grey (0xC0C0C0) where a button is
transparent. Run it from this folder; it rewrites pointfit.bmp."""
from make3dbitmaps import Strip, BLACK, BLUE, RED, GREEN


def pointfit_strip():
    strip = Strip(32, 16)
    # The tube's upper wall, cut open: two long edges and the wall between them, the axis below.
    for y in (3, 6):
        strip.line(1, y, 14, y, BLUE)
    for x in (1, 14):
        strip.line(x, 3, x, 6, BLUE)
    for x in range(3, 13, 3):
        strip.line(x, 4, x + 1, 5, BLUE)
    strip.line(1, 10, 14, 10, BLACK)
    for x in range(1, 15, 3):
        strip.put(x, 12, BLACK)
    # X to the right in red, Y upwards in green, from the origin at the lower left.
    strip.line(19, 13, 30, 13, RED)
    strip.line(30, 13, 28, 11, RED)
    strip.line(30, 13, 28, 15, RED)
    strip.line(19, 13, 19, 2, GREEN)
    strip.line(19, 2, 17, 4, GREEN)
    strip.line(19, 2, 21, 4, GREEN)
    strip.save("pointfit.bmp")


if __name__ == "__main__":
    pointfit_strip()
