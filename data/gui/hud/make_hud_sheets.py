#!/usr/bin/env python3
"""Draws the demo HUD sprite sheets: for each, its 256 x 256 page (8 bits per channel and alpha) as
<name>0.png and <name>0.dds and its sprite list <name>.txt, which "owimg build" turns into
Gui/<name>.img. Sheets the game finds by id have file names that hash to that id.

    python3 make_hud_sheets.py OUTDIR

The sheets:
  hudbar (the bar sheet, id 0x258CD7B1; file name in BAR_SHEET):
    0 compass dial 48 x 48       1 compass needle 48 x 48 (pointing up, turned by the control)
    2 lamp 16 x 16 (white, tinted by the lamp's colour)            3 direction arrow 24 x 24
    4 proximity groove 12 x 64 (a light rim)                      5 proximity marker 16 x 6
    6 timer dial 48 x 48
    7 timer hand 48 x 48         8 item panel plate 48 x 48        9 action ring 32 x 32
    10 to 12 spare (a small dot) 13 the bar 128 x 16, light so that the bar's colour tints it
  HudIcons (found by name by the layouts): 96 icons of 24 x 24 in rows of ten:
    5 to 14 the action icons (a ring around a polygon of index - 2 corners; 13 a filled square);
    17 the stand-in weapon; 92 the restricted item (a crossed circle); every other number an item
    icon (a rounded tile whose hue follows its number), so any item's sprite index shows a tile.
  hudpair (the sprite-pair sheet, id 0x211A4472; file name in PAIR_SHEET): 0 a title plate
    96 x 24, 1 an emblem 24 x 24.
  DemoMap (a demo mission map): 0 a 128 x 128 plan: grass, a blue river down the left third, a
    grey road across the lower half and a dark red building in the top right quarter.
Nothing is random; the output is the same on every run. Only the standard library is used.
"""

import colorsys
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sheet"))
import make_demo_gui as gui_sheet  # noqa: E402  (shares the sampler and the page writers)

# File names solved by "owhash solve" so that they hash to the ids the game looks up.
BAR_SHEET = "hudbarzyhrxzya"
PAIR_SHEET = "hudpairdbqrzwhb"
ICON_SHEET = "HudIcons"
MAP_SHEET = "DemoMap"

CLEAR = (0, 0, 0, 0)


def coverage(distance):
    """Alpha of a sample at a signed distance from an outline: 1 inside, 0 outside."""
    return 1.0 if distance <= 0.0 else 0.0


def disc(size, radius, colour, ring=None):
    c = size / 2.0

    def shade(x, y):
        d = math.hypot(x - c, y - c)
        if ring is not None and ring[0] <= d <= ring[1]:
            return ring[2]
        return colour if d <= radius else CLEAR
    return gui_sheet.render(size, size, shade)


def shape(width, height, points, colour, ring=None):
    cx, cy = width / 2.0, height / 2.0

    def shade(x, y):
        if ring is not None:
            d = math.hypot(x - cx, y - cy)
            if ring[0] <= d <= ring[1]:
                return ring[2]
        return colour if gui_sheet.polygon_distance(x, y, points) <= 0.0 else CLEAR
    return gui_sheet.render(width, height, shade)


def shapes(width, height, pieces, colour):
    """The union of convex polygons (each clockwise on the screen), for outlines that are not convex."""
    def shade(x, y):
        inside = any(gui_sheet.polygon_distance(x, y, points) <= 0.0 for points in pieces)
        return colour if inside else CLEAR
    return gui_sheet.render(width, height, shade)


def box(width, height, colour, radius=2.0):
    def shade(x, y):
        d = gui_sheet.rounded_box_distance(x, y, 0.5, 0.5, width - 0.5, height - 0.5, radius)
        return colour if d <= 0.0 else CLEAR
    return gui_sheet.render(width, height, shade)


def regular(n, cx, cy, radius, turn=0.0):
    """A clockwise polygon of n corners on the screen (y down)."""
    return [(cx + radius * math.sin(turn + 2.0 * math.pi * i / n), cy - radius * math.cos(turn + 2.0 * math.pi * i / n))
            for i in range(n)]


def dial(size, rim, face):
    c = size / 2.0

    def shade(x, y):
        d = math.hypot(x - c, y - c)
        if d > c - 0.5:
            return CLEAR
        if d > c - 3.0:
            return rim
        # Four ticks at the quarters.
        a = math.degrees(math.atan2(x - c, c - y)) % 90.0
        if d > c - 8.0 and (a < 4.0 or a > 86.0):
            return rim
        return face
    return gui_sheet.render(size, size, shade)


def hand(size, colour, length, half_width):
    c = size / 2.0
    return shape(size, size, [(c - half_width, c), (c, c - length), (c + half_width, c), (c, c + 3.0)], colour)


def groove(width, height):
    """The proximity bar's groove: dark, with a light rim so that it shows on a dark scene."""
    def shade(x, y):
        d = gui_sheet.rounded_box_distance(x, y, 0.5, 0.5, width - 0.5, height - 0.5, 3.0)
        if d > 0.0:
            return CLEAR
        return (170, 180, 190, 255) if d > -1.5 else (40, 50, 60, 200)
    return gui_sheet.render(width, height, shade)


def bar():
    def shade(x, y):
        # Light at the top edge, a little darker below, so that the tint keeps some shading.
        v = 255 - int(60 * y / 16.0)
        edge = y < 1.0 or y > 15.0
        return (v, v, v, 255) if not edge else (120, 120, 120, 255)
    return gui_sheet.render(128, 16, shade)


def bar_sheet():
    white = (255, 255, 255, 255)
    sprites = [
        dial(48, (220, 220, 200, 255), (30, 40, 50, 200)),
        hand(48, (230, 60, 40, 255), 21.0, 3.5),
        disc(16, 7.0, white),
        # The arrow's two halves: as one outline the notch cut its tails off.
        shapes(24, 24, [[(12.0, 2.0), (12.0, 15.0), (2.0, 20.0)], [(12.0, 2.0), (22.0, 20.0), (12.0, 15.0)]], white),
        groove(12, 64),
        box(16, 6, (250, 220, 80, 255), 1.5),
        dial(48, (200, 200, 200, 255), (20, 20, 20, 160)),
        hand(48, (240, 240, 240, 255), 20.0, 2.0),
        box(48, 48, (20, 30, 40, 170), 6.0),
        disc(32, 0.0, CLEAR, ring=(12.0, 15.5, (240, 240, 240, 255))),
        disc(8, 2.0, white), disc(8, 2.0, white), disc(8, 2.0, white),
        bar(),
    ]
    return pack(sprites)


def icon(index):
    if 5 <= index <= 14:
        ring = (9.0, 11.5, (240, 240, 240, 255))
        if index == 13:
            return shape(24, 24, [(8.0, 8.0), (16.0, 8.0), (16.0, 16.0), (8.0, 16.0)], (250, 210, 60, 255), ring)
        return shape(24, 24, regular(index - 2, 12.0, 12.0, 7.0), (250, 210, 60, 255), ring)
    if index == 17:
        # A pistol side on: barrel, front sight and grip, each convex (the outline test takes
        # convex polygons only; the gun as one outline came out empty).
        return shapes(24, 24, [[(3.0, 10.0), (21.0, 10.0), (21.0, 14.0), (3.0, 14.0)],
                               [(17.0, 10.0), (20.0, 7.5), (21.0, 10.0)],
                               [(3.0, 14.0), (9.0, 14.0), (7.0, 20.0), (3.0, 20.0)]], (190, 190, 200, 255))
    if index == 92:
        def shade(x, y):
            d = math.hypot(x - 12.0, y - 12.0)
            on_bar = abs((x - 12.0) + (y - 12.0)) < 2.0 * math.sqrt(2.0) and d < 10.0
            return (230, 40, 40, 255) if 8.0 <= d <= 10.5 or on_bar else CLEAR
        return gui_sheet.render(24, 24, shade)
    r, g, b = colorsys.hsv_to_rgb((index * 0.137) % 1.0, 0.6, 0.9)
    return box(24, 24, (int(r * 255), int(g * 255), int(b * 255), 255), 5.0)


def icon_sheet():
    page = [[CLEAR] * gui_sheet.PAGE for _ in range(gui_sheet.PAGE)]
    places = []
    for index in range(96):
        left, top = (index % 10) * 25, (index // 10) * 25
        blit(page, icon(index), left, top)
        places.append((left, top, 24, 24))
    return page, places


def pair_sheet():
    def plate(x, y):
        d = gui_sheet.rounded_box_distance(x, y, 0.5, 0.5, 95.5, 23.5, 6.0)
        if d > 0.0:
            return CLEAR
        return (240, 200, 90, 255) if d > -2.0 else (60, 40, 20, 230)
    return pack([gui_sheet.render(96, 24, plate),
                 shape(24, 24, regular(5, 12.0, 13.0, 10.0), (240, 200, 90, 255))])


def map_sheet():
    def plan(x, y):
        if 96.0 <= x <= 120.0 and 8.0 <= y <= 40.0:
            return (130, 40, 40, 255)
        if 80.0 <= y <= 92.0:
            return (150, 150, 150, 255)
        if abs(x - (36.0 + 6.0 * math.sin(y / 12.0))) < 7.0:
            return (50, 90, 210, 255)
        return (70, 140, 60, 255)
    return pack([gui_sheet.render(128, 128, plan)])


def blit(page, sprite, left, top):
    # A sprite with no covered pixel is a drawing mistake (an outline the tests cannot fill), and
    # would show as nothing in the game.
    assert any(pixel[3] for row in sprite for pixel in row), "an empty sprite"
    for y, row in enumerate(sprite):
        page[top + y][left:left + len(row)] = row


def pack(sprites):
    """Sprites in rows from the top left, one pixel apart."""
    page = [[CLEAR] * gui_sheet.PAGE for _ in range(gui_sheet.PAGE)]
    places = []
    x = y = row_height = 0
    for sprite in sprites:
        height, width = len(sprite), len(sprite[0])
        if x + width > gui_sheet.PAGE:
            x, y, row_height = 0, y + row_height + 1, 0
        assert y + height <= gui_sheet.PAGE
        blit(page, sprite, x, y)
        places.append((x, y, width, height))
        x += width + 1
        row_height = max(row_height, height)
    return page, places


def write_sheet(out, name, page, places, note):
    with open(os.path.join(out, name + "0.png"), "wb") as file:
        file.write(gui_sheet.png_bytes(page))
    with open(os.path.join(out, name + "0.dds"), "wb") as file:
        file.write(gui_sheet.dds_bytes(page))
    lines = ["# %s: written by make_hud_sheets.py with its page %s0." % (note, name), "version 2", "page %s0" % name]
    for index, (left, top, width, height) in enumerate(places):
        lines.append("sprite 0 %d %d %d %d 0 0 S%d" % (left, top, width, height, index))
    with open(os.path.join(out, name + ".txt"), "w") as file:
        file.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    write_sheet(out, BAR_SHEET, *bar_sheet(), "The HUD bar sheet (bar sprite 13, dials, lamp, arrows)")
    write_sheet(out, ICON_SHEET, *icon_sheet(), "The HUD item and action icons")
    write_sheet(out, PAIR_SHEET, *pair_sheet(), "The HUD sprite pair (a title plate and its emblem)")
    write_sheet(out, MAP_SHEET, *map_sheet(), "A demo mission map")


if __name__ == "__main__":
    main()
