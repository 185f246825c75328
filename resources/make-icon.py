#!/usr/bin/env python3
"""Draws the saver's icon, a 32 x 32 picture in 16 colours, and writes it as
a Windows .ico file: a small perfect maze of white walls on black, with the
cyan trail of the solution from the entrance on the left to the exit on the
right and the yellow walker just leaving through the exit.

    resources/make-icon.py [output.ico]   (default: resources/mazesaver.ico)

The maze comes from a fixed-seed generator, so the file is the same on every
run; the committed .ico was written by this script."""
import os
import struct
import sys

SIZE = 32
PITCH = 5           # 4-pixel corridors, 1-pixel walls
ORIGIN = 1          # first wall line: columns and rows 1, 6, ..., 31
CELLS = 6

# The 16 standard colours, index -> (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, YELLOW, CYAN, WHITE = 0, 8, 11, 14, 15


class Lcg:
    """A small linear congruential generator, so the picture does not depend
    on the Python version's random module."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 16) % n


def carve_maze(rng):
    """Depth-first carving; returns the set of open passages between cells."""
    open_ = set()
    seen = {(0, 0)}
    stack = [(0, 0)]
    while stack:
        cx, cy = stack[-1]
        around = [(cx + dx, cy + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                  if 0 <= cx + dx < CELLS and 0 <= cy + dy < CELLS
                  and (cx + dx, cy + dy) not in seen]
        if not around:
            stack.pop()
            continue
        nxt = around[rng.below(len(around))]
        open_.add(frozenset(((cx, cy), nxt)))
        seen.add(nxt)
        stack.append(nxt)
    return open_


def solve(open_):
    """The cells from the top-left cell to the bottom-right one."""
    start, goal = (0, 0), (CELLS - 1, CELLS - 1)
    came = {start: None}
    queue = [start]
    while queue:
        cell = queue.pop(0)
        for other in [tuple(c) for p in open_ if cell in p for c in p if c != cell]:
            if other not in came:
                came[other] = cell
                queue.append(other)
    path = [goal]
    while came[path[-1]] is not None:
        path.append(came[path[-1]])
    return path[::-1]


def draw():
    pixels = [[BLACK] * SIZE for _ in range(SIZE)]
    open_ = carve_maze(Lcg(1041))
    last = ORIGIN + CELLS * PITCH
    for i in range(CELLS + 1):               # the full lattice of wall lines
        line = ORIGIN + i * PITCH
        for t in range(ORIGIN, last + 1):
            pixels[line][t] = WHITE
            pixels[t][line] = WHITE
    for passage in open_:                     # knock out the open walls
        (ax, ay), (bx, by) = sorted(passage)
        if ax != bx:                          # horizontal neighbours
            x = ORIGIN + bx * PITCH
            for y in range(ORIGIN + ay * PITCH + 1, ORIGIN + (ay + 1) * PITCH):
                pixels[y][x] = BLACK
        else:
            y = ORIGIN + by * PITCH
            for x in range(ORIGIN + ax * PITCH + 1, ORIGIN + (ax + 1) * PITCH):
                pixels[y][x] = BLACK
    # Entrance beside the top-left cell, exit beside the bottom-right one.
    for t in range(1, PITCH):
        pixels[ORIGIN + t][ORIGIN] = BLACK
        pixels[last - PITCH + t][last] = BLACK
    # The trail through the centres of the solution's cells.
    def centre(cell):
        return ORIGIN + cell[0] * PITCH + 2, ORIGIN + cell[1] * PITCH + 2
    path = solve(open_)
    x0, y0 = centre(path[0])
    for x in range(0, x0 + 1):
        pixels[y0][x] = CYAN
    for a, b in zip(path, path[1:]):
        (xa, ya), (xb, yb) = centre(a), centre(b)
        for x in range(min(xa, xb), max(xa, xb) + 1):
            for y in range(min(ya, yb), max(ya, yb) + 1):
                pixels[y][x] = CYAN
    # The walker with its glow, in the exit.
    wx, wy = centre(path[-1])
    wx = last
    for y in range(wy - 1, wy + 2):
        for x in range(wx - 1, min(wx + 2, SIZE)):
            pixels[y][x] = GREY if (x, y) != (wx, wy) else YELLOW
    pixels[wy][wx] = YELLOW
    return pixels


def ico_bytes(pixels):
    """One 4-bit image: header, palette, colour rows and mask rows, both
    stored bottom-up; the mask is all zero, so every pixel is opaque."""
    colour_rows = b"".join(
        bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2))
        for row in reversed(pixels))
    mask_rows = bytes(SIZE * 4)               # 32 bits a row, already 4-byte aligned
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colour_rows) + len(mask_rows), 0, 0, 0, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + colour_rows + mask_rows
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "mazesaver.ico")
    data = ico_bytes(draw())
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
