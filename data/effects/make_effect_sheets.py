#!/usr/bin/env python3
"""Draws the two sprite sheets the game loads at start-up, each with one 256 x 256 page:

    Effects.txt + Effects0.png   the effect sprites ("Effects.img")
        0  IMAGE_3RD_ASSAULT  24 x 24 crosshair ring
        1  IMAGE_3RD_AT       24 x 24 crosshair with a centre dot
        2  IMAGE_GLOW         32 x 32 soft round glow (the light set's glow image)
        3..85                 16 x 16 plain white squares (effects still to be drawn)
        86                    16 x 24 arrow: the software mouse pointer, its tip at (0, 0)
    KeyHole.txt + KeyHole0.png   the key-hole overlay ("KeyHole.img")
        0  left half, 1 right half, each 64 x 128: black outside the key-hole's outline, with a
           black gutter two pixels wide below and right of the pair

    python3 make_effect_sheets.py [OUTDIR]      (default: the folder of this script)

"owimg build" turns each list into its ".img". Edges are smoothed by sampling every pixel 4 x 4
times; nothing is random, so the output is the same on every run. Only the standard library is
used.
"""

import importlib.util
import math
import os
import sys

# The PNG writer of the interface sheet's script.
_SHEET_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui", "sheet", "make_demo_gui.py")
_spec = importlib.util.spec_from_file_location("make_demo_gui", _SHEET_SCRIPT)
_sheet = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_sheet)
png_bytes = _sheet.png_bytes

PAGE = 256
SAMPLES = 4


def coverage(x, y, inside):
    """The share of the pixel's 4 x 4 samples for which inside(px, py) holds."""
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def paint(page, left, top, width, height, shade):
    for y in range(height):
        for x in range(width):
            page[top + y][left + x] = shade(x, y)


def ring(cx, cy, inner, outer):
    return lambda px, py: inner * inner <= (px - cx) ** 2 + (py - cy) ** 2 <= outer * outer


def white(alpha):
    return (255, 255, 255, int(round(255 * alpha)))


def crosshair(dot):
    circle = ring(12, 12, 7, 9)

    def inside(px, py):
        cross = (abs(px - 12) < 1 and (py < 5 or py > 19)) or (abs(py - 12) < 1 and (px < 5 or px > 19))
        centre = dot and (px - 12) ** 2 + (py - 12) ** 2 <= 4
        return circle(px, py) or cross or centre

    return lambda x, y: white(coverage(x, y, inside))


def glow(x, y):
    d = math.hypot(x + 0.5 - 16, y + 0.5 - 16) / 16
    return white(max(0.0, 1.0 - d) ** 2)


ARROW = [(0, 0), (0, 19), (5, 14), (9, 23), (12, 22), (8, 13), (15, 13)]


def inside_polygon(px, py, points):
    inside = False
    for i in range(len(points)):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % len(points)]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def arrow(x, y):
    # A black outline one pixel wide around a white body.
    body = coverage(x, y, lambda px, py: inside_polygon(px, py, ARROW))
    near = max(coverage(x + dx, y + dy, lambda px, py: inside_polygon(px, py, ARROW))
               for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    if body >= 0.5:
        return (255, 255, 255, 255)
    return (0, 0, 0, int(round(255 * near)))


def keyhole(x, y, right):
    # The opening: a circle above a tapering slot, centred on the page's seam between the halves.
    px0 = x + (64 if right else 0)

    def opening(px, py):
        return (px - 64) ** 2 + (py - 48) ** 2 <= 26 ** 2 or (56 <= py <= 112 and abs(px - 64) <= 8 + (py - 56) * 0.25)

    open_share = coverage(px0, y, opening)
    return (0, 0, 0, int(round(255 * (1.0 - open_share))))


def effects():
    page = [[(0, 0, 0, 0)] * PAGE for _ in range(PAGE)]
    lines = ["# The effect sprites (Effects.img), drawn by make_effect_sheets.py.", "version 2", "page Effects0"]
    paint(page, 0, 0, 24, 24, crosshair(False))
    lines.append("sprite 0 0 0 24 24 -12 -12 IMAGE_3RD_ASSAULT")
    paint(page, 32, 0, 24, 24, crosshair(True))
    lines.append("sprite 0 32 0 24 24 -12 -12 IMAGE_3RD_AT")
    paint(page, 64, 0, 32, 32, glow)
    lines.append("sprite 0 64 0 32 32 -16 -16 IMAGE_GLOW")
    paint(page, 0, 64, 16, 16, lambda x, y: (255, 255, 255, 255))
    for _ in range(3, 86):
        lines.append("sprite 0 0 64 16 16 -8 -8")
    paint(page, 128, 0, 16, 24, arrow)
    lines.append("sprite 0 128 0 16 24 0 0 POINTER")
    return page, lines


def keyholes():
    page = [[(0, 0, 0, 0)] * PAGE for _ in range(PAGE)]
    paint(page, 0, 0, 64, 128, lambda x, y: keyhole(x, y, False))
    paint(page, 64, 0, 64, 128, lambda x, y: keyhole(x, y, True))
    # The halves' outer edges are black; a black gutter below and right of them keeps the smoothed
    # stretch at the viewport's bottom edge from blending in the empty page (a light seam).
    paint(page, 0, 128, 130, 2, lambda x, y: (0, 0, 0, 255))
    paint(page, 128, 0, 2, 128, lambda x, y: (0, 0, 0, 255))
    lines = ["# The key-hole overlay (KeyHole.img), drawn by make_effect_sheets.py.", "version 2", "page KeyHole0",
             "sprite 0 0 0 64 128 0 0 KEYHOLE_LEFT", "sprite 0 64 0 64 128 0 0 KEYHOLE_RIGHT"]
    return page, lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, (page, lines) in (("Effects", effects()), ("KeyHole", keyholes())):
        with open(os.path.join(out, name + "0.png"), "wb") as f:
            f.write(png_bytes(page))
        with open(os.path.join(out, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
