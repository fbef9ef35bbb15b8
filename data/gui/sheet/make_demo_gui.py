#!/usr/bin/env python3
"""Draws the demo interface sprite sheet: its page, 256 x 256 with 8 bits per channel and alpha,
as DemoGui0.png (to look at, and for owimg's page check) and DemoGui0.dds (what the game loads),
and its sprite list DemoGui.txt, which "owimg build" turns into Gui/DemoGui.img. The game makes a
PNG page into a 4-bit-per-channel texture, which bands the soft shading; a DDS page keeps its
own format.

    python3 make_demo_gui.py [OUTDIR]      (default: the folder of this script)

Sprites, in the order the demo layout numbers them:
    0 frame        24 x 24, 6-pixel margins: rim and translucent fill, cut into nine by a border
    1 button face  16 x 16, 4-pixel margins: grey, so that the state colour tints it
    2 slider bar  132 x 12: a groove with eleven ticks, drawn at its own size
    3 knob         12 x 16
    4 right arrow  16 x 16
    5 left arrow   16 x 16
Edges are smoothed by sampling every pixel 4 x 4 times. Nothing here is random, so the output is
the same on every run. Only the standard library is used.
"""

import math
import os
import struct
import sys
import zlib

PAGE = 256
SAMPLES = 4

# (x, y, width, height) of each sprite on the page, by sprite number.
PLACES = [
    (0, 0, 24, 24),
    (32, 0, 16, 16),
    (0, 32, 132, 12),
    (128, 0, 12, 16),
    (64, 0, 16, 16),
    (96, 0, 16, 16),
]


def rounded_box_distance(px, py, left, top, right, bottom, radius):
    """Signed distance from the point to a rounded rectangle's outline (negative inside)."""
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    hx, hy = (right - left) / 2.0 - radius, (bottom - top) / 2.0 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def polygon_distance(px, py, points):
    """Distance to a convex polygon's edges, clockwise on the screen (y down): the largest of the
    edge distances, negative inside; close enough to a true distance for one-pixel outlines."""
    worst = -1e9
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        # The outward normal of a clockwise edge when y grows downwards.
        nx, ny = ey / length, -ex / length
        worst = max(worst, (px - ax) * nx + (py - ay) * ny)
    return worst


def render(width, height, shade):
    """A sprite whose every pixel averages shade(x, y) -> (r, g, b, a) over 4 x 4 samples,
    mixed with premultiplied alpha so that edges do not darken."""
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    cr, cg, cb, ca = shade(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a > 0.0:
                row.append((round(r / a), round(g / a), round(b / a), round(a / (SAMPLES * SAMPLES))))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


CLEAR = (0, 0, 0, 0)


def frame():
    def shade(x, y):
        d = rounded_box_distance(x, y, 0, 0, 24, 24, 5)
        if d > 0:
            return CLEAR
        if d > -1:
            return (12, 16, 26, 255)       # outer dark line
        if d > -2:
            return (150, 178, 210, 255)    # light steel rim
        if d > -3:
            return (22, 30, 46, 255)       # inner dark line
        return (24, 34, 54, 216)           # translucent navy fill
    return render(24, 24, shade)


def button_face():
    def shade(x, y):
        d = rounded_box_distance(x, y, 0, 0, 16, 16, 3)
        if d > 0:
            return CLEAR
        if d > -1:
            return (70, 70, 70, 255)       # outline
        if d > -2:
            # A bevel: light above, darker below.
            level = 255 if y < 8 else 150
            return (level, level, level, 255)
        level = round(236 - (y - 2) * 48 / 12)
        return (level, level, level, 255)
    return render(16, 16, shade)


def slider_bar():
    def shade(x, y):
        d = rounded_box_distance(x, y, 0, 3, 132, 9, 3)
        if d <= 0:
            if d > -1:
                return (10, 14, 22, 255)
            if y > 7:
                return (120, 140, 170, 255)  # lower lip catches the light
            return (34, 46, 68, 235)
        # Ticks for 0, 10, ... 100 above and below the groove.
        for i in range(11):
            tx = 6 + i * 12
            if tx <= x < tx + 1 and (y < 2 or y >= 10):
                return (190, 205, 225, 210)
        return CLEAR
    return render(132, 12, shade)


def knob():
    def shade(x, y):
        d = rounded_box_distance(x, y, 0, 0, 12, 16, 3)
        if d > 0:
            return CLEAR
        if d > -1:
            return (40, 40, 44, 255)
        if 5.5 <= x <= 6.5 and 4 <= y <= 12:
            return (120, 120, 128, 255)    # grip groove
        level = round(250 - y * 70 / 16)
        return (level, level, level, 255)
    return render(12, 16, shade)


def arrow(points):
    def shade(x, y):
        d = polygon_distance(x, y, points)
        if d > 1.0:
            return CLEAR
        if d > 0:
            return (26, 30, 40, 255)       # outline
        level = round(255 - y * 60 / 16)
        return (level, level, level, 255)
    return render(16, 16, shade)


def png_bytes(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def dds_bytes(pixels):
    """An uncompressed A8R8G8B8 DDS file of one level (little-endian ARGB words)."""
    height, width = len(pixels), len(pixels[0])
    pixel_format = struct.pack("<8I", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header = struct.pack("<7I", 124, 0x100F, height, width, width * 4, 0, 0) + bytes(44) + pixel_format
    header += struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    return b"DDS " + header + bytes(body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    sprites = [
        frame(),
        button_face(),
        slider_bar(),
        knob(),
        arrow([(5.0, 2.5), (13.0, 8.0), (5.0, 13.5)]),
        arrow([(11.0, 13.5), (3.0, 8.0), (11.0, 2.5)]),
    ]
    page = [[CLEAR] * PAGE for _ in range(PAGE)]
    for (left, top, width, height), sprite in zip(PLACES, sprites):
        assert len(sprite) == height and len(sprite[0]) == width
        for y in range(height):
            page[top + y][left:left + width] = sprite[y]
    with open(os.path.join(out, "DemoGui0.png"), "wb") as file:
        file.write(png_bytes(page))
    with open(os.path.join(out, "DemoGui0.dds"), "wb") as file:
        file.write(dds_bytes(page))

    names = ["Frame", "ButtonFace", "SliderBar", "Knob", "ArrowRight", "ArrowLeft"]
    lines = [
        "# The demo interface sheet (Gui\\DemoGui.img): written by make_demo_gui.py with its page",
        "# DemoGui0.png; sprite numbers are those the demo layout uses.",
        "version 2",
        "page DemoGui0",
    ]
    for (left, top, width, height), name in zip(PLACES, names):
        lines.append("sprite 0 %d %d %d %d 0 0 %s" % (left, top, width, height, name))
    with open(os.path.join(out, "DemoGui.txt"), "w") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
