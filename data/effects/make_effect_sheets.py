#!/usr/bin/env python3
"""Draws the two sprite sheets the game loads at start-up:

    Effects.txt + Effects0.png + Effects1.png   the effect sprites ("Effects.img"), two pages
        0, 1     IMAGE_DIRT0, IMAGE_DIRT1: 16 x 16 chips of dirt and stone (surface debris)
        2        IMAGE_GLOW: 32 x 32 soft round glow (the light set's glow image)
        3, 4     IMAGE_3RD_ASSAULT, IMAGE_3RD_AT: 24 x 24 crosshairs
        5        IMAGE_SPARK: 16 x 16 spark
        6..25    32 x 32 smoke puff, 20 frames from a dense young puff to a thin wide one
        26       60 x 60 the binocular mask's top-left quarter: black round two lenses side by side
                 that overlap at the screen's centre (the sprite's bottom-right corner)
        27..32   16 x 16 sparks, six streaks
        33       32 x 32 dust cloud
        34..49   32 x 32 explosion, 16 frames: white-hot core, orange fireball, dark smoke
        50       16 x 32 feather
        51..70   32 x 32 flame tongues, 20 frames of a flickering loop
        71       32 x 32 flash: a four-rayed glow
        72..75   16 x 16 leaves
        86       16 x 24 arrow: the software mouse pointer, its tip at (0, 0)
        87, 88   SUN 64 x 64 disc with its corona, MOON 48 x 48 (the sky's day and night sprites)
        89       SNOWFLAKE 48 x 48 (the weather's snow sprite, the flake where its triangle is)
        90       32 x 32 splash: a crown of droplets
        93       32 x 32 the weapon sight's wandering mark: a thin ring
        96, 98   24 x 24 the sight's centre marks: a ring round a dot, a cross open at the middle
        104      128 x 128 the scope mask's top-left quarter: black outside the lens, its centre at
                 the sprite's bottom-right corner (the sight mirrors it into the other three)
        106      48 x 48 the launcher's mark: four range ticks under a chevron
        107, 108 8 x 8 fire motes
        the other numbers up to 108: an 8 x 8 soft dot
    KeyHole.txt + KeyHole0.png   the key-hole overlay ("KeyHole.img")
    Noise.png   128 x 128 grey static, the "Noise" texture the night-vision view and the grey
        overlay tile the screen with (a fixed seed, so that the picture is the same every time)
        0  left half, 1 right half, each 64 x 128: black outside the key-hole's outline, with a
           black gutter two pixels wide below and right of the pair

    python3 make_effect_sheets.py [OUTDIR]      (default: the folder of this script)

"owimg build" turns each list into its ".img". Sprites drawn in white or grey take their colour
from the particle that shows them; flames, explosions, sparks and motes carry their own. Edges
are soft (alpha falls off) or smoothed by sampling every pixel 4 x 4 times; the noise is a fixed
hash, so the output is the same on every run. Only the standard library is used.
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


# ---- Noise: a hashed value noise, smooth and the same on every run ----

def hash01(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash01(ix, iy, seed), hash01(ix + 1, iy, seed)
    c, d = hash01(ix, iy + 1, seed), hash01(ix + 1, iy + 1, seed)
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy


def fbm(x, y, seed, octaves=3):
    total, scale, weight, norm = 0.0, 1.0, 1.0, 0.0
    for o in range(octaves):
        total += weight * value_noise(x * scale, y * scale, seed + 17 * o)
        norm += weight
        scale *= 2.0
        weight *= 0.5
    return total / norm


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def rgba(r, g, b, a):
    return (int(round(255 * clamp01(r))), int(round(255 * clamp01(g))), int(round(255 * clamp01(b))),
            int(round(255 * clamp01(a))))


def mix(c0, c1, t):
    return tuple(c0[k] + (c1[k] - c0[k]) * t for k in range(3))


def ramp(stops, t):
    """The colour at t of a list of (position, (r, g, b)) stops."""
    t = clamp01(t)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


def centred(size, x, y):
    """The pixel's centre relative to the sprite's centre, in units of half its size."""
    h = size / 2.0
    return (x + 0.5 - h) / h, (y + 0.5 - h) / h


# ---- The effect sprites ----

def smoke(frame):
    # A billowing puff that grows, loosens and thins out over its 20 frames.
    t = frame / 19.0
    radius = 0.7 + 0.25 * t
    seed = 11 + frame // 5

    def shade(x, y):
        u, v = centred(32, x, y)
        n = fbm(u * 1.8 + 5 + t * 1.5, v * 1.8 + 3 - t * 0.8, seed)
        d = math.hypot(u, v) / (radius * (0.8 + 0.4 * n))
        density = clamp01((1.0 - d) * 2.2)
        a = density * (0.55 + 0.45 * n) * (0.95 - 0.5 * t)
        grey = 0.72 + 0.26 * n
        return rgba(grey, grey, grey, a)
    return shade


def dust(x, y):
    u, v = centred(32, x, y)
    d = math.hypot(u, v * 1.35)
    n = fbm(u * 3 + 9, v * 3 + 1, 41)
    a = clamp01(1.0 - d + (n - 0.5) * 0.8) ** 1.6 * 0.85
    return rgba(0.85 + 0.1 * n, 0.78 + 0.1 * n, 0.66 + 0.08 * n, a)


FIRE = [(0.0, (1.0, 1.0, 0.85)), (0.25, (1.0, 0.85, 0.3)), (0.55, (1.0, 0.45, 0.08)), (0.8, (0.7, 0.15, 0.03)),
        (1.0, (0.3, 0.08, 0.02))]


def explosion(frame):
    # A lumpy fireball that swells and cools: white-hot and yellow at first, orange, then red
    # with dark smoke rolling in from its edge, thinning at the end.
    t = frame / 15.0
    radius = 0.55 + 0.4 * t

    def shade(x, y):
        u, v = centred(32, x, y)
        n = fbm(u * 2.2 + 3 + t * 0.7, v * 2.2 + 7 - t * 0.5, 23)
        d = math.hypot(u, v) / (radius * (0.75 + 0.5 * n))
        heat = clamp01(d * 0.55 + t * 0.7 + (0.5 - n) * 0.35)
        fire = ramp(FIRE, heat)
        smoke_share = clamp01((t - 0.35) * 1.6 + (d - 0.6) * 0.8)
        colour = mix(fire, (0.22, 0.2, 0.19), smoke_share)
        a = clamp01((1.0 - d) * 3.0) * (1.0 - 0.55 * t * t)
        return rgba(colour[0], colour[1], colour[2], a)
    return shade


def flame(frame):
    # A tongue of flame, wide and hot at its foot, narrowing and reddening towards its flickering
    # tip; the 20 frames loop (the noise runs round a circle).
    phase = 2 * math.pi * frame / 20.0

    def shade(x, y):
        u, v = centred(32, x, y)
        up = (1.0 - v) / 2.0                      # 0 at the foot, 1 at the top
        n = fbm(u * 2.0 + math.cos(phase) * 1.2, v * 1.5 + up * 1.5 - 2 * math.sin(phase), 31)
        sway = (n - 0.5) * 0.5 * up
        width = 0.75 * (1.0 - up) ** 0.7 + 0.05
        across = abs(u - sway) / width if width > 0 else 9
        body = clamp01(1.0 - across) * clamp01((0.95 - up) * 3.0 + (n - 0.5)) * clamp01((up + 0.05) * 6)
        heat = clamp01(0.15 + up * 0.9 + across * 0.35 + (n - 0.5) * 0.3)
        colour = ramp(FIRE, heat)
        return rgba(colour[0], colour[1], colour[2], body ** 0.8)
    return shade


def flash(x, y):
    u, v = centred(32, x, y)
    d = math.hypot(u, v)
    rays = max(0.0, 1.0 - abs(u) * 6) * max(0.0, 1.0 - abs(v)) + max(0.0, 1.0 - abs(v) * 6) * max(0.0, 1.0 - abs(u))
    a = clamp01((1.0 - d) ** 2 + 0.6 * rays)
    return rgba(1.0, 1.0, 1.0, a)


def splash(x, y):
    # A crown: a thin ring and droplets thrown out of it, pale blue-white.
    u, v = centred(32, x, y)
    d = math.hypot(u, v)
    ring = clamp01(1.0 - abs(d - 0.55) * 9)
    angle = math.atan2(v, u)
    drops = 0.0
    for k in range(9):
        a = 2 * math.pi * k / 9 + 0.3
        r = 0.8 + 0.1 * (k % 3) / 2
        drops = max(drops, clamp01(1.0 - math.hypot(u - r * math.cos(a), v - r * math.sin(a)) * 12))
    spray = clamp01(1.0 - d) * 0.25 * (0.5 + 0.5 * math.sin(angle * 9))
    return rgba(0.85, 0.93, 1.0, max(ring, drops, spray))


def glow(x, y):
    d = math.hypot(x + 0.5 - 16, y + 0.5 - 16) / 16
    return white(max(0.0, 1.0 - d) ** 2)


def dot(x, y):
    d = math.hypot(x + 0.5 - 4, y + 0.5 - 4) / 4
    return white(max(0.0, 1.0 - d) ** 1.5)


def mote(hot):
    def shade(x, y):
        d = math.hypot(x + 0.5 - 4, y + 0.5 - 4) / 4
        colour = (1.0, 0.85, 0.4) if hot else (1.0, 0.5, 0.1)
        return rgba(colour[0], colour[1], colour[2], max(0.0, 1.0 - d) ** 1.2)
    return shade


def spark(angle):
    # A short bright streak with a hot head, along the given angle.
    ca, sa = math.cos(angle), math.sin(angle)

    def shade(x, y):
        u, v = centred(16, x, y)
        along, across = u * ca + v * sa, -u * sa + v * ca
        body = clamp01(1.0 - abs(across) * 4.5) * clamp01(1.0 - abs(along)) * clamp01((along + 0.9) * 2)
        head = clamp01(1.3 - math.hypot(along - 0.55, across) * 3.0)
        a = max(body * 0.8, head)
        colour = mix((1.0, 0.6, 0.15), (1.0, 1.0, 0.8), clamp01(along * 0.5 + 0.5))
        return rgba(colour[0], colour[1], colour[2], a)
    return shade


def chip(seed, colour):
    points = []
    for k in range(6):
        a = 2 * math.pi * k / 6 + hash01(k, 1, seed) * 0.6
        r = 4.0 + 3.0 * hash01(k, 2, seed)
        points.append((8 + r * math.cos(a), 8 + r * math.sin(a)))

    def shade(x, y):
        inside = coverage(x, y, lambda px, py: inside_polygon(px, py, points))
        n = fbm(x * 0.4, y * 0.4, seed)
        return rgba(colour[0] * (0.8 + 0.4 * n), colour[1] * (0.8 + 0.4 * n), colour[2] * (0.8 + 0.4 * n), inside)
    return shade


def leaf(k):
    angle = 0.4 + k * 1.3
    colours = [(0.35, 0.55, 0.15), (0.55, 0.5, 0.12), (0.6, 0.3, 0.08), (0.3, 0.45, 0.12)]
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(px, py):
        u, v = (px - 8) / 7.0, (py - 8) / 7.0
        along, across = u * ca + v * sa, -u * sa + v * ca
        return along * along + (across * 2.2) ** 2 <= 1.0 - 0.3 * along

    def shade(x, y):
        c = colours[k]
        a = coverage(x, y, inside)
        return rgba(c[0], c[1], c[2], a)
    return shade


def feather(x, y):
    def vane(px, py):
        u, v = (px - 8) / 6.0, (py - 16) / 15.0
        return u * u + v * v <= 1.0 and not (abs(u) < 0.12)

    def shaft(px, py):
        return abs(px - 8) < 0.7 and 2 <= py <= 31

    a = coverage(x, y, lambda px, py: vane(px, py) or shaft(px, py))
    return rgba(0.95, 0.95, 0.92, a)


def snowflake(x, y):
    # Six arms with a branch on each, white with soft edges. The weather draws the sprite on a
    # triangle (the top middle and the two bottom corners of its rectangle), so the flake sits in
    # the triangle's inscribed circle: centred across, 0.69 of the way down, radius 0.3 of the size.
    size = 48
    scale = size * 0.3 / 7.0
    u, v = (x + 0.5 - size * 0.5) / scale, (y + 0.5 - size * 0.69) / scale
    best = 0.0
    for k in range(6):
        a = math.pi * k / 3
        ca, sa = math.cos(a), math.sin(a)
        along, across = u * ca + v * sa, -u * sa + v * ca
        if 0 <= along <= 7:
            best = max(best, clamp01(1.0 - abs(across) * scale / 2.0))
        for side in (-1, 1):
            # A branch from halfway out, at 60 degrees.
            bx, by = along - 4.0, across
            b_along = bx * 0.5 + side * by * 0.866
            b_across = -bx * side * 0.866 + by * 0.5
            if 0 <= b_along <= 2.5:
                best = max(best, clamp01(1.0 - abs(b_across) * scale / 2.0))
    centre = clamp01(2.0 - math.hypot(u, v))
    return rgba(1.0, 1.0, 1.0, max(best, centre))


def sun(x, y):
    u, v = centred(64, x, y)
    d = math.hypot(u, v)
    disc = clamp01((0.42 - d) * 30)
    corona = clamp01(1.0 - d) ** 2.5
    return rgba(1.0, 1.0, 0.95, max(disc, corona * 0.8))


def moon(x, y):
    u, v = centred(48, x, y)
    d = math.hypot(u, v)
    disc = clamp01((0.8 - d) * 20)
    craters = 0.0
    for cx, cy, r in ((-0.25, -0.2, 0.18), (0.2, 0.25, 0.13), (0.3, -0.3, 0.09), (-0.1, 0.35, 0.08)):
        craters = max(craters, clamp01(1.0 - math.hypot(u - cx, v - cy) / r))
    grey = 0.92 - 0.2 * craters
    halo = clamp01(1.0 - d) ** 3 * 0.3
    return rgba(grey, grey, grey * 1.02, max(disc, halo))


def scope_quarter(x, y):
    # Black beyond a lens of radius 124 round the bottom-right corner, with a soft dark rim.
    d = math.hypot(128 - (x + 0.5), 128 - (y + 0.5))
    return (0, 0, 0, int(round(255 * clamp01((d - 112) / 12.0))))


def binocular_quarter(x, y):
    # The quarter is stretched over a quarter of a 4:3 screen, so the lenses are drawn as
    # ellipses 4/3 as tall (in sprite units) as they are wide to look round. Centres a quarter
    # and three quarters across the screen, on its middle line.
    u, v = (x + 0.5) / 60.0, (y + 0.5) / 60.0
    d = min(math.hypot((u - c) / 0.58, (v - 1.0) / 0.77) for c in (0.5, 1.5))
    return (0, 0, 0, int(round(255 * clamp01((d - 0.96) / 0.04))))


def sight_mark(kind):
    def inside(px, py):
        u, v = px - 12, py - 12
        if kind == "ring":
            return 6.5 <= math.hypot(u, v) <= 8.5 or u * u + v * v <= 2.25
        return (abs(u) < 1 and 3 <= abs(v) <= 11) or (abs(v) < 1 and 3 <= abs(u) <= 11)

    return lambda x, y: white(coverage(x, y, inside))


def wander_mark(x, y):
    return white(coverage(x, y, ring(16, 16, 12, 14)))


def launcher_mark(x, y):
    def inside(px, py):
        chevron = 8 <= py <= 24 and abs(abs(px - 24) - (24 - py)) < 1.2
        ticks = any(abs(py - (28 + 5 * k)) < 1 and abs(px - 24) <= 10 - 2 * k for k in range(4))
        return chevron or ticks

    return white(coverage(x, y, inside))


def effects():
    pages = [[[(0, 0, 0, 0)] * PAGE for _ in range(PAGE)] for _ in range(2)]
    sprites = {}

    def put(index, page, left, top, width, height, shade, name=None, offset=None):
        paint(pages[page], left, top, width, height, shade)
        ox, oy = offset if offset is not None else (-(width // 2), -(height // 2))
        sprites[index] = "sprite %d %d %d %d %d %d %d%s" % (page, left, top, width, height, ox, oy,
                                                            " " + name if name else "")

    # Page 0: the 32 x 32 sprites, eight to a row.
    def cell(n):
        return (n % 8) * 32, (n // 8) * 32

    for i in range(20):
        put(6 + i, 0, *cell(i), 32, 32, smoke(i))
    for i in range(16):
        put(34 + i, 0, *cell(20 + i), 32, 32, explosion(i))
    for i in range(20):
        put(51 + i, 0, *cell(36 + i), 32, 32, flame(i))
    put(2, 0, *cell(56), 32, 32, glow, "IMAGE_GLOW")
    put(33, 0, *cell(57), 32, 32, dust)
    put(71, 0, *cell(58), 32, 32, flash)
    put(90, 0, *cell(59), 32, 32, splash)

    # Page 1: the sky's sprites, the interface's, and the small ones.
    put(87, 1, 0, 0, 64, 64, sun, "SUN")
    put(88, 1, 64, 0, 48, 48, moon, "MOON")
    put(3, 1, 128, 0, 24, 24, crosshair(False), "IMAGE_3RD_ASSAULT")
    put(4, 1, 160, 0, 24, 24, crosshair(True), "IMAGE_3RD_AT")
    put(86, 1, 192, 0, 16, 24, arrow, "POINTER", (0, 0))
    put(89, 1, 208, 0, 48, 48, snowflake, "SNOWFLAKE")
    small = [(0, chip(3, (0.55, 0.45, 0.3)), "IMAGE_DIRT0"), (1, chip(7, (0.6, 0.6, 0.58)), "IMAGE_DIRT1"),
             (5, spark(-0.6), "IMAGE_SPARK")]
    # The first streak's cell stays empty: number 26 is the binocular mask.
    small += [(26 + k if k else None, spark(-math.pi / 2 + k * 0.45), None) for k in range(7)]
    small += [(72 + k, leaf(k), None) for k in range(4)]
    for n, (index, shade, name) in enumerate(small):
        if index is not None:
            put(index, 1, 16 * n, 64, 16, 16, shade, name)
    put(50, 1, 0, 80, 16, 32, feather)
    put(107, 1, 16, 80, 8, 8, mote(True))
    put(108, 1, 24, 80, 8, 8, mote(False))
    paint(pages[1], 32, 80, 8, 8, dot)
    # The weapon sight's marks and scope mask.
    put(104, 1, 0, 112, 128, 128, scope_quarter, "SCOPE_MASK", (0, 0))
    # A gutter right of and below the mask quarter repeating its edge: where the four mirrored
    # quarters meet, a stretched quarter's edge pixel can sample just past the sprite, which must
    # read as the edge does (black outside the lens, clear inside).
    paint(pages[1], 128, 112, 2, 128, lambda x, y: scope_quarter(127, y))
    paint(pages[1], 0, 240, 130, 2, lambda x, y: scope_quarter(min(x, 127), 127))
    put(96, 1, 132, 112, 24, 24, sight_mark("ring"), "SIGHT_CENTRE")
    put(98, 1, 156, 112, 24, 24, sight_mark("cross"), "SIGHT_CENTRE_ALT")
    put(93, 1, 180, 112, 32, 32, wander_mark, "SIGHT_WANDER")
    put(106, 1, 208, 144, 48, 48, launcher_mark, "SIGHT_LAUNCHER")
    put(26, 1, 132, 192, 60, 60, binocular_quarter, "BINOCULAR_MASK", (0, 0))
    # Its gutter, as the scope mask's.
    paint(pages[1], 192, 192, 2, 60, lambda x, y: binocular_quarter(59, y))
    paint(pages[1], 132, 252, 62, 2, lambda x, y: binocular_quarter(min(x, 59), 59))

    lines = ["# The effect sprites (Effects.img), drawn by make_effect_sheets.py.", "version 2", "page Effects0",
             "page Effects1"]
    for index in range(max(sprites) + 1):
        lines.append(sprites.get(index, "sprite 1 32 80 8 8 -4 -4"))
    return pages, lines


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


def noise():
    # A small linear congruential generator of our own: the same static on every machine.
    state = 0x2545F491
    page = []
    for _ in range(128):
        row = []
        for _ in range(128):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            grey = 64 + (state >> 16) % 192
            row.append((grey, grey, grey, 255))
        page.append(row)
    return page


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out, "Noise.png"), "wb") as f:
        f.write(png_bytes(noise()))
    key_page, key_lines = keyholes()
    for name, (pages, lines) in (("Effects", effects()), ("KeyHole", ([key_page], key_lines))):
        for number, page in enumerate(pages):
            with open(os.path.join(out, "%s%d.png" % (name, number)), "wb") as f:
                f.write(png_bytes(page))
        with open(os.path.join(out, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
