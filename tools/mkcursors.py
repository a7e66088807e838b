#!/usr/bin/env python3
"""Draws the workspace's nine tool cursors as 32x32 monochrome .cur files.

Each cursor is a set of black pixels with a one-pixel white rim, so that it reads on light and
dark images alike. Usage: tools/mkcursors.py [output folder]
(default: src/workspace/win32/cursors beside this script's repository root).
"""

import os
import struct
import sys

SIZE = 32

# 5x7 letters for the region crosses.
FONT = {
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
}

HAND = [
    "......##........",
    ".....#..#.......",
    ".....#..#.##....",
    ".....#..##..#...",
    ".....#..#...#.##",
    ".....#..#...##..#",
    ".##..#..#...#...#",
    "#..#.#..........#",
    "#...##..........#",
    ".#..............#",
    "..#.............#",
    "..#............#.",
    "...#...........#.",
    "...#..........#..",
    "....#.........#..",
    ".....#.......#...",
    ".....#########...",
]


class Canvas:
    def __init__(self):
        self.black = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.black.add((x, y))

    def line(self, x0, y0, x1, y1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))

    def rect(self, x0, y0, x1, y1, fill=False):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y)

    def circle(self, cx, cy, r):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if abs(d - r) < 0.6:
                    self.dot(x, y)

    def art(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    self.dot(x0 + dx, y0 + dy)

    def crosshair(self, cx=15, cy=15):
        # Open in the middle so the pixel under the hot spot stays visible.
        self.line(cx, cy - 11, cx, cy - 3)
        self.line(cx, cy + 3, cx, cy + 11)
        self.line(cx - 11, cy, cx - 3, cy)
        self.line(cx + 3, cy, cx + 11, cy)

    def pixels(self):
        """Rows of 'b' black, 'w' white, '.' transparent."""
        white = set()
        for (x, y) in self.black:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p not in self.black and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                        white.add(p)
        rows = []
        for y in range(SIZE):
            rows.append("".join("b" if (x, y) in self.black else "w" if (x, y) in white else "." for x in range(SIZE)))
        return rows


def cross_with(letter=None, box=False):
    c = Canvas()
    c.crosshair()
    if letter:
        c.art(20, 20, FONT[letter])
    if box:
        c.rect(20, 21, 28, 27)
    return c, (15, 15)


def hand():
    c = Canvas()
    c.art(7, 6, HAND)
    return c, (15, 15)


def from_image():
    c = Canvas()
    c.crosshair()
    c.rect(19, 20, 28, 28)
    c.rect(21, 22, 26, 26, fill=True)
    return c, (15, 15)


def eyedropper():
    c = Canvas()
    # Tip at the bottom left (the hot spot), glass tube up to the right, bulb at the end.
    c.line(1, 30, 4, 27)
    for off in (-2, 2):
        c.line(4 + off, 27 + off, 17 + off, 14 + off)
    c.line(4 - 2, 27 - 2, 4 + 2, 27 + 2)
    c.line(15, 10, 21, 16)  # collar
    c.line(16, 10, 22, 16)
    c.circle(24, 7, 4)
    for y in range(4, 11):
        for x in range(21, 28):
            if ((x - 24) ** 2 + (y - 7) ** 2) <= 10:
                c.dot(x, y)
    return c, (1, 30)


def magnifier(plus):
    c = Canvas()
    c.circle(12, 12, 8)
    c.circle(12, 12, 9)
    for i in range(8):
        c.line(18 + i, 19 + i, 19 + i, 18 + i)
        c.line(19 + i, 19 + i, 19 + i, 19 + i)
    c.line(8, 12, 16, 12)
    if plus:
        c.line(12, 8, 12, 16)
    return c, (12, 12)


CURSORS = {
    "HANDPHS": hand,
    "CROSSRECT": lambda: cross_with(box=True),
    "CROSSW": lambda: cross_with("W"),
    "CROSSB": lambda: cross_with("B"),
    "CROSSG": lambda: cross_with("G"),
    "FROMIMAGE": from_image,
    "PEPETKA": eyedropper,
    "ZOOMIN": lambda: magnifier(True),
    "ZOOMOUT": lambda: magnifier(False),
}


def mask_rows(rows, bit):
    """Packed 1-bit rows, bottom-up, each 4 bytes (32 pixels)."""
    out = b""
    for row in reversed(rows):
        value = 0
        for x, ch in enumerate(row):
            if bit(ch):
                value |= 1 << (31 - x)
        out += struct.pack(">I", value)
    return out


def cur_file(rows, hotspot):
    # AND 1 / XOR 0 is transparent, AND 0 / XOR 0 black, AND 0 / XOR 1 white.
    xor = mask_rows(rows, lambda ch: ch == "w")
    and_ = mask_rows(rows, lambda ch: ch == ".")
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, len(xor) + len(and_), 0, 0, 2, 0)
    palette = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = header + palette + xor + and_
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src", "workspace", "win32", "cursors")
    os.makedirs(out, exist_ok=True)
    for name, draw in CURSORS.items():
        canvas, hotspot = draw()
        with open(os.path.join(out, name.lower() + ".cur"), "wb") as f:
            f.write(cur_file(canvas.pixels(), hotspot))


if __name__ == "__main__":
    main()
