#!/usr/bin/env python3
"""Draws the textures of the demo world's models, 64 x 64 RGB PNG pages: Stone, Wood, Metal,
Glass, Grass, Cloth, the sky's Clouds and CloudsHigh, the yard's detail page GrassDetail, the
chimney's normal map Bumps, the level's shared decal pages and the uniforms' body pages and their
normal maps. Each is a plain colour with a pattern made from sines, so nothing is
random and the output is the same on every run. Only the standard library is used.

    python3 make_textures.py [OUTDIR]      (default: the textures folder beside this script)
"""

import math
import os
import struct
import sys
import zlib

SIZE = 64


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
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
    # The four decal pages every level start loads: a test mark, two footprints and a pool.
    "TestDecal": ((255, 0, 255), lambda x, y: 1.0 if (x // 8 + y // 8) % 2 else 0.5),
    "LeftPrintDecal": ((60, 50, 40), lambda x, y: 0.4 if abs(x - 24) < 10 and 8 < y < 56 else 1.0),
    "RightPrintDecal": ((60, 50, 40), lambda x, y: 0.4 if abs(x - 40) < 10 and 8 < y < 56 else 1.0),
    "BloodPool": ((120, 10, 10), lambda x, y: 0.6 + 0.4 * math.cos(math.hypot(x - 32, y - 32) * 0.1)),
    # The marks a shot leaves on a surface (the surface decals, by surface and weapon class): a
    # dark hole ringed by the surface's own colour, and a soot scorch for what explodes. Impact is
    # the weapons' impact page.
    "Impact": ((30, 30, 30), lambda x, y: 0.3 if math.hypot(x - 32, y - 32) < 10 else 1.0),
    "Decal_Stone": ((128, 128, 128), lambda x, y: 0.2 if math.hypot(x - 32, y - 32) < 12 else 0.8),
    "Decal_Wood": ((139, 90, 43), lambda x, y: 0.2 if math.hypot(x - 32, y - 32) < 12 else 0.7),
    "Decal_Metal": ((144, 154, 160), lambda x, y: 0.3 if math.hypot(x - 32, y - 32) < 10 else 0.9),
    "Decal_Glass": ((200, 220, 255), lambda x, y: 0.4 if abs(x - y) < 3 or abs(x + y - 63) < 3 else 1.0),
    "Decal_Dirt": ((80, 60, 40), lambda x, y: 0.3 if math.hypot(x - 32, y - 32) < 14 else 0.8),
    "Decal_Scorch": ((40, 35, 30), lambda x, y: 0.2 + 0.8 * min(1.0, math.hypot(x - 32, y - 32) / 32.0)),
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


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "textures")
    os.makedirs(outdir, exist_ok=True)
    for name, (base, shade) in PAGES.items():
        png(os.path.join(outdir, name + ".png"), page(base, shade))


if __name__ == "__main__":
    main()
