#!/usr/bin/env python3
"""Draws the demo screens' full-screen pictures as RGB PNG files: the title background, one
loading picture for each loading screen of the stage table, and the open notebook; and the
front end's searchlight spot as a BMP texture page. Everything is
computed here from shapes and gradients; the build runs it (data/CMakeLists.txt).

    python3 make_pictures.py OUTPUT_FOLDER

The names must match the bitmaps that data/gui/make_layouts.py gives the screens.
"""

import math
import os
import struct
import sys
import zlib

# The loading screens' pictures, in the order of make_layouts.LOADING_SCREENS.
LOADING_PICTURES = ["Load%02d" % i for i in range(21)]


def write_png(path, width, height, pixel):
    """Writes pixel(x, y) -> (r, g, b) as an 8-bit RGB PNG."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            r, g, b = pixel(x, y)
            raw += bytes((max(0, min(255, int(r))), max(0, min(255, int(g))), max(0, min(255, int(b)))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path, width, height, pixel):
    """Writes pixel(x, y) -> (r, g, b) as a 24-bit bottom-up BMP (texture pages read BMP)."""
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((max(0, min(255, int(b))), max(0, min(255, int(g))), max(0, min(255, int(r)))))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def searchlight(size=128):
    """The searchlight beam's spot: white at the centre, a soft edge, black outside."""
    def pixel(x, y):
        d = math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) / (size / 2)
        v = 0.0 if d >= 1.0 else (1.0 - d * d) ** 1.5
        return (255 * v, 250 * v, 215 * v)

    return size, size, pixel


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def noise(x, y, seed):
    """A repeatable hash of a cell, 0..1."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def tower_centres(seed, width, towers):
    return [(i + 0.5 + (noise(i, 1, seed) - 0.5) * 0.6) * width / towers for i in range(towers)]


def skyline(seed, width, base, towers):
    """The heights (pixels from the bottom) of a wall with watchtowers, one a column."""
    heights = []
    centres = tower_centres(seed, width, towers)
    half = width * 0.018
    for x in range(width):
        height = base
        for i, centre in enumerate(centres):
            top = base * 2.6 + noise(i, 2, seed) * base
            if abs(x - centre) < half:
                height = max(height, top)
            elif abs(x - centre) < half * 1.9:
                height = max(height, top - (abs(x - centre) - half) * 1.2)
        heights.append(height)
    return heights


def title(width=640, height=480):
    """A night sky over a camp wall with towers, two searchlight beams crossing above it."""
    top, horizon = (6, 10, 28), (40, 52, 86)
    wall = skyline(3, width, height * 0.12, 5)
    centres = tower_centres(3, width, 5)
    # Beams from the second and fourth towers' tops, leaning towards each other.
    beams = [(centres[1], height - wall[int(centres[1])], 0.55), (centres[3], height - wall[int(centres[3])], -0.45)]

    def pixel(x, y):
        t = y / height
        colour = mix(top, horizon, t * t)
        if noise(x, y, 7) > 0.9985 and y < height * 0.6:
            colour = (200, 205, 220)
        # Searchlight beams from the towers' tops.
        for fx, fy, slope in beams:
            if y < fy:
                along = fy - y
                across = abs((x - fx) - slope * along)
                spread = 4 + along * 0.09
                if across < spread:
                    glow = (1.0 - across / spread) * 0.55 * (1.0 - along / (height * 1.2))
                    colour = mix(colour, (230, 226, 170), max(0.0, glow))
        if height - y < wall[x]:
            colour = (12, 14, 20)
            # Lit windows in the wall.
            if (x // 6) % 9 == 4 and (y // 5) % 7 == 3 and noise(x // 6, y // 5, 11) > 0.6:
                colour = (150, 120, 60)
        return colour

    return width, height, pixel


def loading(index, width=320, height=240):
    """A loading picture of its own for each stage: a hue, a skyline and a dusk band of the stage."""
    hue = (index * 0.173) % 1.0
    tint = tuple(128 + 100 * math.cos(2 * math.pi * (hue + k / 3.0)) for k in range(3))
    dark = tuple(c * 0.18 for c in tint)
    band = tuple(c * 0.7 for c in tint)
    wall = skyline(index + 20, width, height * (0.10 + 0.02 * (index % 3)), 3 + index % 4)

    def pixel(x, y):
        t = y / height
        colour = mix(dark, band, max(0.0, 1.0 - abs(t - 0.62) * 3.0))
        # Diagonal rain streaks, thinner on later stages.
        if (x + y * 2 + index * 5) % (11 + index % 5) == 0 and noise(x, y, index) > 0.5:
            colour = mix(colour, (200, 200, 210), 0.18)
        if height - y < wall[x]:
            colour = tuple(c * 0.25 for c in dark)
        # A thin frame, as the interface sheet's frames.
        if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
            colour = mix(tint, (255, 255, 255), 0.3)
        return colour

    return width, height, pixel


def notebook(width=640, height=480):
    """An open leather notebook on a desk: two slate pages with faint rules and a dark spine."""
    desk, leather, page = (46, 30, 20), (70, 36, 24), (44, 54, 70)

    def pixel(x, y):
        grain = noise(x // 3, y, 5) * 10
        colour = (desk[0] + grain, desk[1] + grain * 0.6, desk[2] + grain * 0.4)
        # The cover (30, 30)-(610, 450), the pages inside it, the spine at the centre.
        if 30 <= x < 610 and 30 <= y < 450:
            colour = leather
            if 44 <= x < 596 and 42 <= y < 438:
                colour = page
                if (y - 42) % 24 == 23:
                    colour = mix(page, (120, 140, 170), 0.35)
                spine = abs(x - 320)
                if spine < 14:
                    colour = mix(page, (10, 12, 16), 1.0 - spine / 14.0)
        return colour

    return width, height, pixel


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = [("Title", title()), ("Notebook", notebook())]
    pictures += [(name, loading(i)) for i, name in enumerate(LOADING_PICTURES)]
    for name, (width, height, pixel) in pictures:
        write_png(os.path.join(out, name + ".png"), width, height, pixel)
    width, height, pixel = searchlight()
    write_bmp(os.path.join(out, "SearchlightProjected.bmp"), width, height, pixel)


if __name__ == "__main__":
    main()
