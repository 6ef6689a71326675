#!/usr/bin/env python3
"""Writes PDMS pipeline files for the import's examples and benchmark.

    pdmsgen.py small OUT.xml             two short branches, every part type once
    pdmsgen.py plant OUT.xml [BRANCHES]  a plant: many branches of tubes, bends, valves, tees,
                                         caps, olets and reducers (default 150 branches)
    pdmsgen.py tubes OUT.xml BRANCHES [NAMES]
                                         branches of one tube each, one per 100 along Y, named
                                         B0, B1, ... (with NAMES, B0 to B<NAMES-1> over again)

Each branch walks through space in straight runs joined by 90 degree bends, so that every
part's ends meet the next part's; the plant is the same for the same arguments."""

import random
import sys

SIZES = [(57.0, 3.0), (89.0, 3.5), (108.0, 4.0), (159.0, 4.5), (219.0, 6.0)]
AXES = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (-1, 0, 0), (0, -1, 0), (0, 0, -1)]


def num(value, comma=False):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return text.replace(".", ",") if comma else text


def point(tag, p, comma=False):
    return f'<{tag} X="{num(p[0], comma)}" Y="{num(p[1], comma)}" Z="{num(p[2], comma)}"/>'


def add(p, d, length):
    return tuple(p[i] + d[i] * length for i in range(3))


class Branch:
    def __init__(self, name, start, direction, size):
        self.name, self.at, self.dir, self.size = name, start, direction, size
        self.lines = []

    def element(self, kind, start, end, children):
        self.lines.append(f'      <element type="{kind}">{point("start", start)}{point("end", end)}{children}</element>')

    def sizes(self):
        return f'<dia d="{num(self.size[0])}"/><thk s="{num(self.size[1])}"/>'

    def straight(self, kind, length):
        end = add(self.at, self.dir, length)
        self.element(kind, self.at, end, self.sizes())
        self.at = end

    def tube(self, length):
        self.straight("TUBI", length)

    def bend(self, direction, radius):
        corner = add(self.at, self.dir, radius)
        end = add(corner, direction, radius)
        self.element("BEND", self.at, end, point("Pos", corner) + self.sizes() + f'<radi R="{num(radius)}"/>')
        self.at, self.dir = end, direction

    def tee(self, length, outlet):
        end = add(self.at, self.dir, length)
        middle = add(self.at, self.dir, length / 2)
        out = add(middle, outlet, length / 2)
        children = self.sizes() + f'<diaOut d="{num(self.size[0])}"/><thkOut s="{num(self.size[1])}"/>' + point("PosOut", out)
        self.element("TEE", self.at, end, children)
        self.at = end

    def reducer(self, length, smaller):
        end = add(self.at, self.dir, length)
        children = f'<india d="{num(self.size[0])}"/><inthk s="{num(self.size[1])}"/><outthk s="{num(smaller[1])}"/>'
        self.element("REDU", self.at, end, children)
        self.at, self.size = end, smaller

    def cap(self):
        end = add(self.at, self.dir, self.size[0] / 2)
        self.element("CAP", self.at, end, f'<dia d="{num(self.size[0])}"/>')
        self.at = end

    def text(self):
        return [f'  <Branch name="{self.name}">'] + self.lines + ["  </Branch>"]


def turn(direction, rng):
    choices = [a for a in AXES if a != direction and a != tuple(-c for c in direction)]
    return rng.choice(choices)


def small():
    first = Branch("/PL-100/B1", (0.0, 0.0, 0.0), (1, 0, 0), SIZES[0])
    first.tube(1000)
    first.bend((0, 1, 0), 85.5)
    first.tube(600)
    first.straight("VALVE", 200)
    first.tube(400)
    first.tee(150, (0, 0, 1))
    first.tube(500)
    first.cap()
    second = Branch("/PL-100/B2", (0.0, 2000.0, 0.0), (0, 0, 1), SIZES[1])
    second.tube(800)
    second.straight("OLET", 60)
    second.tube(300)
    second.reducer(120, SIZES[0])
    second.tube(450)
    return [first, second]


def plant(count, seed=2026):
    rng = random.Random(seed)
    branches = []
    for index in range(count):
        size = rng.choice(SIZES)
        start = (rng.randrange(0, 200) * 500.0, rng.randrange(0, 200) * 500.0, rng.randrange(0, 20) * 500.0)
        branch = Branch(f"/PLANT/LINE-{index + 1:04d}", start, rng.choice(AXES), size)
        for step in range(rng.randrange(8, 16)):
            branch.tube(rng.randrange(5, 60) * 100.0)
            roll = rng.random()
            if roll < 0.15:
                branch.straight("VALVE", size[0] * 2)
            elif roll < 0.3:
                branch.tee(size[0] * 2, turn(branch.dir, rng))
            elif roll < 0.38:
                branch.straight("OLET", size[0])
            elif roll < 0.43 and branch.size != SIZES[0]:
                smaller = SIZES[SIZES.index(branch.size) - 1]
                branch.reducer(size[0] * 1.5, smaller)
            branch.tube(rng.randrange(3, 30) * 100.0)
            branch.bend(turn(branch.dir, rng), branch.size[0] * 1.5)
        branch.tube(1000)
        branch.cap()
        branches.append(branch)
    return branches


def tubes(count, names=0):
    branches = []
    for index in range(count):
        branch = Branch(f"B{index % names if names else index}", (0.0, 100.0 * index, 0.0), (1, 0, 0), SIZES[0])
        branch.tube(1000)
        branches.append(branch)
    return branches


def write(branches, path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Pipe>"]
    for branch in branches:
        lines += branch.text()
    lines.append("</Pipe>")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main(args):
    if len(args) < 2 or args[0] not in ("small", "plant", "tubes") or (args[0] == "tubes" and len(args) < 3):
        sys.stderr.write(__doc__)
        return 2
    if args[0] == "tubes":
        branches = tubes(int(args[2]), int(args[3]) if len(args) > 3 else 0)
    else:
        branches = small() if args[0] == "small" else plant(int(args[2]) if len(args) > 2 else 150)
    write(branches, args[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
