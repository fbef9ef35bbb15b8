#!/usr/bin/env python3
"""Draws the textures of the demo world's models, 64 x 64 RGB PNG pages: Stone, Wood, Metal,
Glass, Grass, Cloth, the sky's Clouds and CloudsHigh, the yard's detail page GrassDetail, the
chimney's normal map Bumps, the level's shared decal pages and the uniforms' body pages and their
normal maps. Each is a plain colour with a pattern made from sines, so nothing is
random and the output is the same on every run. The marks pressed onto the world (footprints, the
holes and scorches of shots) are RGBA pages: the mark's shape opaque, the rest clear, so the
surface shows round it. Only the standard library is used.

    python3 make_textures.py [OUTDIR]      (default: the textures folder beside this script)
"""

import math
import os
import struct
import sys
import zlib

SIZE = 64


def png(path, pixels, channels=3):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6 if channels == 4 else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(v)))


def page(base, shade):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            s = shade(x, y)
            row.extend(clamp(c * s) for c in base)
        rows.append(row)
    return rows


PAGES = {
    "Stone": ((128, 128, 128), lambda x, y: 0.85 + 0.15 * math.sin(x * 0.9) * math.cos(y * 1.3)
              - (0.25 if y % 16 == 0 or (x + (y // 16) * 8) % 32 == 0 else 0.0)),
    "Wood": ((139, 90, 43), lambda x, y: 0.8 + 0.2 * math.sin(x * 0.35 + 2.0 * math.sin(y * 0.1))),
    "Metal": ((144, 154, 160), lambda x, y: 0.9 + 0.1 * math.sin((x + y) * 0.5)),
    "Glass": ((192, 224, 255), lambda x, y: 0.9 + 0.1 * math.cos(x * 0.2)),
    "Grass": ((60, 140, 50), lambda x, y: 0.75 + 0.25 * math.sin(x * 1.7 + y * 0.3) * math.sin(y * 0.9)),
    "Cloth": ((180, 40, 40), lambda x, y: 0.85 + 0.15 * (1 if (x // 4 + y // 4) % 2 else -1)),
    # The demo sky's two cloud layers: soft bands, the high layer thinner and fainter.
    "Clouds": ((235, 240, 250), lambda x, y: 0.7 + 0.3 * math.sin(x * 0.2 + math.sin(y * 0.15) * 2.0)),
    "CloudsHigh": ((220, 228, 245), lambda x, y: 0.8 + 0.2 * math.sin(x * 0.1 + y * 0.05)),
    # The yard's detail page (modulated over the grass, so near white) and the chimney's normal
    # map (normals near straight out of the surface, (128, 128, 255), in courses like the stone).
    "GrassDetail": ((255, 255, 255), lambda x, y: 0.8 + 0.2 * math.sin(x * 2.1) * math.sin(y * 1.7)),
    "Bumps": ((128, 128, 255), lambda x, y: 0.9 + 0.1 * math.sin(y * 0.8) - (0.15 if y % 16 == 0 else 0.0)),
    # Two of the four decal pages every level start loads (the footprints are marks, below).
    "TestDecal": ((255, 0, 255), lambda x, y: 1.0 if (x // 8 + y // 8) % 2 else 0.5),
    "BloodPool": ((120, 10, 10), lambda x, y: 0.6 + 0.4 * math.cos(math.hypot(x - 32, y - 32) * 0.1)),
    # The weapons' impact page (the gate of a shot's effects; the marks themselves are below).
    "Impact": ((30, 30, 30), lambda x, y: 0.3 if math.hypot(x - 32, y - 32) < 10 else 1.0),
    # The proving ground's pond: blue water with slow ripples.
    "Water": ((64, 112, 160), lambda x, y: 0.85 + 0.15 * math.sin(math.hypot(x - 20, y - 44) * 0.6)),
    # LevelA's cabin: the fires' flames, bright at the root and darker toward their tips, and the
    # scorched panels the fire leaves, blackened with a few dull streaks.
    "Fire": ((255, 150, 40), lambda x, y: 1.0 - 0.35 * y / 64 + 0.1 * math.sin(x * 0.8 + y * 0.3)),
    "Scorched": ((60, 48, 40), lambda x, y: 0.7 + 0.3 * math.sin(x * 0.25) * math.cos(y * 0.4)),
}

# The uniforms' body pages, one per face and uniform ("<face>_<uniform>", as the uniform records
# name them): the guard's field grey and the officer's black, woven, with a belt across; each face
# a shade of its own. Their bump pages ("<face>_<uniform>BUMP") are normal maps of the weave.
UNIFORM_CLOTH = {"Guard": (112, 122, 92), "Officer": (48, 48, 58)}
FACE_SHADE = {"FaceA": 1.0, "FaceB": 0.9}
for face, tint in FACE_SHADE.items():
    for uniform, base in UNIFORM_CLOTH.items():
        PAGES[face + "_" + uniform] = (
            tuple(c * tint for c in base),
            lambda x, y: (0.55 if 40 <= y < 46 else 0.9 + 0.1 * math.sin(x * 1.6) * math.sin(y * 1.6)))
        PAGES[face + "_" + uniform + "BUMP"] = (
            (128, 128, 255), lambda x, y: 0.92 + 0.08 * math.sin(x * 1.6) * math.sin(y * 1.6))



def sole(x, y, mirror):
    """A boot's print on a page the length of the print: the sole's ball at the top, the heel at
    the bottom, the arch narrower between and bowed inward, 28 of the mark's 60 units wide (30
    pixels of 64). Cross treads darken it; the arch prints faintly. The alpha (0..1) at a pixel."""
    u = (63 - x) if mirror else x
    cx = 32 + 3 * math.sin((y - 8) / 48 * math.pi) - 1.5
    ball = ((u - cx) / 14.5) ** 2 + ((y - 20) / 15.0) ** 2
    heel = ((u - cx) / 11.0) ** 2 + ((y - 49) / 9.0) ** 2
    if ball <= 1.0 or heel <= 1.0:
        return 0.55 if y % 6 < 2 else 0.85
    arch = 33 <= y <= 42 and abs(u - cx + 3) < 6
    return 0.35 if arch else 0.0


def ring(x, y, inner, outer):
    """A hole: opaque within inner, fading out to clear at outer. The alpha and the shade."""
    r = math.hypot(x - 31.5, y - 31.5)
    if r <= inner:
        return 1.0, 0.2
    if r >= outer:
        return 0.0, 0.8
    return 1.0 - (r - inner) / (outer - inner), 0.7


# The marks: the base colour and a function of the pixel giving (alpha, shade).
MARKS = {
    "LeftPrintDecal": ((50, 38, 26), lambda x, y: (sole(x, y, False), 1.0)),
    "RightPrintDecal": ((50, 38, 26), lambda x, y: (sole(x, y, True), 1.0)),
    # The marks a shot leaves on a surface (by surface and weapon class): a dark hole ringed by
    # the surface's own colour, a cross of cracks on glass, and a soot scorch for what explodes.
    "Decal_Stone": ((128, 128, 128), lambda x, y: ring(x, y, 8, 20)),
    "Decal_Wood": ((139, 90, 43), lambda x, y: ring(x, y, 8, 18)),
    "Decal_Metal": ((144, 154, 160), lambda x, y: ring(x, y, 6, 14)),
    "Decal_Glass": ((200, 220, 255), lambda x, y: (0.8 if (abs(x - y) < 2 or abs(x + y - 63) < 2)
                                                   and math.hypot(x - 31.5, y - 31.5) < 28 else 0.0, 0.5)),
    "Decal_Dirt": ((80, 60, 40), lambda x, y: ring(x, y, 10, 24)),
    "Decal_Scorch": ((40, 35, 30), lambda x, y: (max(0.0, 1.0 - math.hypot(x - 31.5, y - 31.5) / 32.0) ** 0.7,
                                                 0.3 + 0.5 * math.hypot(x - 31.5, y - 31.5) / 45.0)),
}


def mark(base, shade):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            alpha, s = shade(x, y)
            row.extend(clamp(c * s) for c in base)
            row.append(clamp(255 * alpha))
        rows.append(row)
    return rows


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "textures")
    os.makedirs(outdir, exist_ok=True)
    for name, (base, shade) in PAGES.items():
        png(os.path.join(outdir, name + ".png"), page(base, shade))
    for name, (base, shade) in MARKS.items():
        png(os.path.join(outdir, name + ".png"), mark(base, shade), 4)


if __name__ == "__main__":
    main()
