#!/usr/bin/env python3
"""Writes the demo level's world description, levels/Demo.env.txt, which `owenv build` turns into
Demo.env at build time. The layout is written here once; the crate and pillar rows, the heights
on the landscape tile and the waypoint directions are computed, so the description stays
consistent when a piece moves. Run it again after changing this script and commit both.

    python3 make_demo_world.py [OUT]      (default: Demo.env.txt beside this script)

Axes: y is up; rooms stand on y = 0. Along z, from south to north: room A, the corridor, room B,
the yard (the landscape tile, centred on the origin) and room C. Everything is deterministic.
"""

import math
import os
import sys

# ---- The landscape tile: the height the object tool gives its grid (terrain 16 2000 40) ----
CELLS, SIZE, AMPLITUDE = 16, 2000.0, 40.0
YARD_CENTRE = (0.0, 0.0, 0.0)


def vertex_height(i, j):
    return AMPLITUDE * math.sin(i * 0.7) * math.cos(j * 0.5)


def ground(x, z):
    """The tile's surface height at world (x, z), on the triangle of the cell that holds it."""
    step = SIZE / CELLS
    u = (x - YARD_CENTRE[0] + SIZE / 2) / step
    v = (z - YARD_CENTRE[2] + SIZE / 2) / step
    i, j = min(int(math.floor(u)), CELLS - 1), min(int(math.floor(v)), CELLS - 1)
    fu, fv = u - i, v - j
    a, b = vertex_height(i, j), vertex_height(i + 1, j)
    c, d = vertex_height(i, j + 1), vertex_height(i + 1, j + 1)
    if fv >= fu:  # triangle a c d
        return a + fv * (c - a) + fu * (d - c)
    return a + fu * (b - a) + fv * (d - b)


def num(value):
    """Fixed-point text: the environment scanner reads no exponents."""
    text = "%.2f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def vec(*values):
    return " ".join(num(v) for v in values)


out = []
notes = []


def line(text=""):
    out.append(text)


def comment(text):
    for part in text.split("\n"):
        out.append("# " + part if part else "#")


def note(text):
    notes.extend(text.split("\n"))


def instance(name, model, parent=None, at=(0, 0, 0), turn=None, extra=""):
    text = "instance %s %s at %s" % (name, model, vec(*at))
    if turn:
        text += " turn " + vec(*turn)
    if parent:
        text += " parent " + parent
    if extra:
        text += " " + extra
    line(text)


# ---- Layout (every figure the tests and later work rely on is named here) ----
ROOM_A = (0.0, 0.0, -2500.0)      # RoomShell 600 x 600, turned round: door north at z -2200
CORRIDOR = (0.0, 0.0, -1800.0)    # CorridorLong 200 x 800: doors at z -2200 and -1400
ROOM_B = (0.0, 0.0, -1200.0)      # RoomWindowed 400 x 400: door at z -1400, window at z -1000
ROOM_C = (0.0, 0.0, 1300.0)       # RoomShell 600 x 600: door at z 1000 (the yard's north edge)
DOOR_HALF, DOOR_TOP = 60.0, 220.0
WINDOW_HALF, WINDOW_BOTTOM, WINDOW_TOP = 80.0, 100.0, 200.0
# The ledge stands where the ground is nearly level from its foot to its far end, so the ladder
# against its far face reaches the top.
LEDGE_FOOT = (-800.0, -525.0)     # x, z of the stairs' foot; the stairs climb northwards
LEDGE_BASE = ground(*LEDGE_FOOT)
LEDGE_TOP = LEDGE_BASE + 300.0    # the ledge: 100 wide, 300 long at this height
LEDGE_TOP_Z = (LEDGE_FOOT[1] + 300.0, LEDGE_FOOT[1] + 600.0)
LADDER_AT = (LEDGE_FOOT[0], LEDGE_FOOT[1] + 603.0)   # against the ledge's north face
LADDER_BASE = ground(*LADDER_AT)
TRACER_AT = (-500.0, 700.0)


def main():
    comment("The demo level's world (owenv build description; see tools/owenv/EnvDescription.h).\n"
            "Written by make_demo_world.py: edit the script, not this file.\n"
            "Rooms A, B and C and the corridor are zone roots joined by portals; the yard is the\n"
            "landscape tile. Key points (also in docs/DESIGN.md):\n"
            "  room A  x -300..300 z -2800..-2200, door into the corridor at z -2200\n"
            "  corridor x -100..100 z -2200..-1400, doors at both ends (x -60..60, y 0..220)\n"
            "  room B  x -200..200 z -1400..-1000, window onto the yard at z -1000\n"
            "          (x -80..80, y 100..200, glazed: the pane for blasts)\n"
            "  yard    x -1000..1000 z -1000..1000, ground within +-40 of y 0\n"
            "  room C  x -300..300 z 1000..1600, door from the yard at z 1000, glazed window at z 1600\n"
            "  the windows of rooms A and C have portals into the yard's zone, the open air\n"
            "  ledge   top y %s, x %s..%s z %s..%s; stairs up from z %s; ladder on its north face\n"
            "          at x %s z %s from y %s (foot on its north side, head at the top)\n"
            % (num(LEDGE_TOP), num(LEDGE_FOOT[0] - 50), num(LEDGE_FOOT[0] + 50), num(LEDGE_TOP_Z[0]), num(LEDGE_TOP_Z[1]),
               num(LEDGE_FOOT[1]), num(LADDER_AT[0]), num(LADDER_AT[1]), num(LADDER_BASE)))
    line("title \"Demo\"")
    line("total 40")
    line("flags 0")
    line()

    comment("---- Zone roots: the rooms, the corridor and the yard (a landscape tile) ----")
    instance("RoomA", "RoomShell", at=ROOM_A, turn=(0, 180, 0))
    instance("Corridor", "CorridorLong", at=CORRIDOR)
    instance("RoomB", "RoomWindowed", at=ROOM_B)
    instance("Yard", "Yard", at=YARD_CENTRE, extra="type 5 shrubs 0")
    instance("RoomC", "RoomShell", at=ROOM_C)
    line()

    count = 0
    comment("---- Room A: sixteen pillars and two rows of crates along each side wall; the crates\n"
            "are lit by the room's lamp (light 1) ----")
    for ix, x in enumerate((-130, -50, 50, 130)):
        for iz, z in enumerate((-2700, -2580, -2460, -2340)):
            instance("PillarA_%d%d" % (ix, iz), "Pillar", "RoomA", (x, 0, z))
            count += 1
    for side, x in (("W", -265), ("E", 265)):
        for row, dx in enumerate((0, 65)):
            for k in range(9):
                z = -2760 + 65 * k
                instance("CrateA%s%d_%d" % (side, row, k), "Crate", "RoomA",
                         (x - dx if side == "E" else x + dx, 0, z), extra="lights 1 1")
                count += 1
    line()

    comment("---- Room B: a crate in each corner, clear of the door and the window ----")
    for k, (x, z) in enumerate(((-160, -1360), (160, -1360), (-160, -1040), (160, -1040))):
        instance("CrateB_%d" % k, "Crate", "RoomB", (x, 0, z))
        count += 1
    line()

    comment("---- Room C: a block of crates either side of the middle aisle, the outer columns\n"
            "stacked two high ----")
    for side, xs in (("W", (-260, -195, -130)), ("E", (130, 195, 260))):
        for ix, x in enumerate(xs):
            for k in range(8):
                z = 1080 + 65 * k
                instance("CrateC%s%d_%d" % (side, ix, k), "Crate", "RoomC", (x, 0, z))
                count += 1
                if abs(x) == 260:
                    instance("CrateC%s%d_%dUp" % (side, ix, k), "Crate", "RoomC", (x, 60, z))
                    count += 1
    line()

    comment("---- The yard: a field of crates on the ground (some stacked), a row of pillars along\n"
            "its west edge, the ledge with its stairs and ladder, the tracer gun ----")
    for ix in range(8):
        for iz in range(8):
            x, z = 300 + 75 * ix, -800 + 75 * iz
            h = ground(x, z)
            instance("CrateY_%d_%d" % (ix, iz), "Crate", "Yard", (x, h, z))
            count += 1
            if ix % 3 == 0 and iz % 2 == 0:
                instance("CrateY_%d_%dUp" % (ix, iz), "CrateTall", "Yard", (x, h + 60, z))
                count += 1
    for k in range(8):
        z = -600 + 170 * k
        instance("PillarY_%d" % k, "Pillar", "Yard", (-950, ground(-950, z), z))
        count += 1
    instance("Ledge", "LedgeHigh", "Yard", (LEDGE_FOOT[0], LEDGE_BASE, LEDGE_FOOT[1]), extra="shrubs 1")
    instance("LadderLedge", "Ladder", "Yard", (LADDER_AT[0], LADDER_BASE, LADDER_AT[1]), turn=(0, 180, 0))
    instance("TracerGun", "AAGun", "Yard", (TRACER_AT[0], ground(*TRACER_AT), TRACER_AT[1]))
    line()
    comment("---- The yard: the outside of the buildings. The rooms' walls and ceilings face inwards\n"
            "only, so the yard's zone gets closed slabs 1 unit outside them and on their roofs (room A\n"
            "lies beyond them all); the chimney on room C's roof is the yard's too ----")
    for name, model, at in (("OutsideC_W", "SlabDoorSide", (-185, 0, 994)), ("OutsideC_E", "SlabDoorSide", (185, 0, 994)),
                            ("OutsideC_Lintel", "SlabLintel", (0, 220, 994)), ("OutsideC_SideE", "SlabSideC", (306, 0, 1300)),
                            ("OutsideC_SideW", "SlabSideC", (-306, 0, 1300)), ("OutsideC_BackW", "SlabWindowSideC", (-195.5, 0, 1606)),
                            ("OutsideC_BackE", "SlabWindowSideC", (195.5, 0, 1606)),
                            ("OutsideC_Sill", "SlabSill", (0, 0, 1606)), ("OutsideC_BackLintel", "SlabSill", (0, 200, 1606)),
                            ("OutsideB_W", "SlabWindowSide", (-145.5, 0, -994)),
                            ("OutsideB_E", "SlabWindowSide", (145.5, 0, -994)), ("OutsideB_Sill", "SlabSill", (0, 0, -994)),
                            ("OutsideB_Lintel", "SlabSill", (0, 200, -994)), ("OutsideB_SideE", "SlabSideB", (206, 0, -1199.5)),
                            ("OutsideB_SideW", "SlabSideB", (-206, 0, -1199.5)),
                            ("OutsideCorridorE", "SlabSideCorridor", (106, 0, -1800)),
                            ("OutsideCorridorW", "SlabSideCorridor", (-106, 0, -1800)),
                            ("RoofC", "SlabRoofC", (0, 301, 1300)), ("RoofB", "SlabRoofB", (0, 301, -1194.5)),
                            ("RoofCorridor", "SlabRoofCorridor", (0, 301, -1800))):
        instance(name, model, "Yard", at)
    comment("The chimney on room C's roof carries the smoke emitter.")
    instance("ChimneyC", "Chimney", "Yard", (200, 311, 1500))
    instance("YardFlag", "Flag", "Yard", (-900, ground(-900, 900), 900), extra="type 3")
    line()
    comment("%d crates and pillars" % count)
    line()

    comment("---- Portals: one each way through every opening; a portal's plane faces its owner ----")

    def portal(name, ident, owner, target, z, owner_south, points):
        normal_z, d = (-1, z) if owner_south else (1, -z)
        if not owner_south:
            points = list(reversed(points))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        centre = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2, z)
        radius = math.hypot(max(xs) - centre[0], max(ys) - centre[1])
        line("portal %s %d %s %s 0 0 %s %s %d %s sphere %s 0 expand 1" %
             (name, ident, owner, target, num(normal_z), num(d), len(points),
              " ".join(vec(*p) for p in points), vec(*centre, radius)))

    def door(z):
        return [(-DOOR_HALF, 0, z), (DOOR_HALF, 0, z), (DOOR_HALF, DOOR_TOP, z), (-DOOR_HALF, DOOR_TOP, z)]

    def window(z):
        return [(-WINDOW_HALF, WINDOW_BOTTOM, z), (WINDOW_HALF, WINDOW_BOTTOM, z), (WINDOW_HALF, WINDOW_TOP, z),
                (-WINDOW_HALF, WINDOW_TOP, z)]

    portal("DoorA", 1, "RoomA", "Corridor", -2200, True, door(-2200))
    portal("DoorA_Back", 2, "Corridor", "RoomA", -2200, False, door(-2200))
    portal("DoorB", 3, "Corridor", "RoomB", -1400, True, door(-1400))
    portal("DoorB_Back", 4, "RoomB", "Corridor", -1400, False, door(-1400))
    portal("WindowB", 5, "RoomB", "Yard", -1000, True, window(-1000))
    portal("WindowB_Back", 6, "Yard", "RoomB", -1000, False, window(-1000))
    portal("DoorC", 7, "Yard", "RoomC", 1000, True, door(1000))
    portal("DoorC_Back", 8, "RoomC", "Yard", 1000, False, door(1000))
    comment("The windows of rooms A and C look out into the open, which is the yard's zone (it holds\n"
            "the outside of the buildings).")
    portal("WindowC", 9, "RoomC", "Yard", 1600, True, window(1600))
    portal("WindowC_Back", 10, "Yard", "RoomC", 1600, False, window(1600))
    portal("WindowA", 11, "RoomA", "Yard", -2800, False, window(-2800))
    portal("WindowA_Back", 12, "Yard", "RoomA", -2800, True, window(-2800))
    line()

    # The text after "sections" goes into the file as it stands, so its notes come first.
    sections_at = len(out)
    line("sections")
    note("Lights: the sun, then a lamp in each room and one in the yard.")
    line("DLGT 0 Sun 0 0.25 0.25 0.3 1 1 0.95 0.85 1 -50 30 0 0 3000 0 0 IMAGE_GLOW 1 0 0")
    for slot, (name, x, y, z, r, g, b) in enumerate((("LampA", 0, 250, -2500, 1, 0.85, 0.6),
                                                      ("LampB", 0, 250, -1200, 1, 0.9, 0.7),
                                                      ("LampC", 0, 250, 1300, 0.9, 0.9, 1),
                                                      ("LampYard", 200, 300, 200, 1, 1, 0.8)), start=1):
        line("PLGT %d %s 0 0 0 0 1 %s 1 %s 800 20 IMAGE_GLOW 1 1 0" % (slot, name, vec(r, g, b), vec(x, y, z)))
    line("ENDL")
    note("Environment sounds: the yard's (sound/DemoYard.txt; their samples are in Demo.sch).")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound", "DemoYard.txt")) as sounds:
        for text in sounds.read().splitlines():
            line(text)

    note("Waypoints: capacity, then a patrol loop round the yard (Y0 Y1 Y2 Y3) with a branch\n"
            "at Y2: 70 in 100 on to Y3, otherwise through room C's door (Y4, Y5) and back to Y3.")
    line("64")
    points = [("Y0", -300, -600, 1), ("Y1", 200, -600, 2), ("Y2", 200, 600, 3), ("Y3", -300, 600, 0),
              ("Y4", 0, 900, 5), ("Y5", 0, 1300, 3)]
    branch_alternative, branch_percentage = 4, 70
    for index, (name, x, z, nxt) in enumerate(points):
        nx, nz = points[nxt][1], points[nxt][2]
        length = math.hypot(nx - x, nz - z) or 1.0
        y = ground(x, z) if abs(z) <= 1000 else 0.0
        link, percentage = nxt, 0
        if name == "Y2":
            link, percentage = nxt | (branch_alternative << 16), branch_percentage
        line('NEWENVWAYPT %d 0 "%s" %s %s 1000 %d 0 0 %d 0' %
             (index, name, vec(x, y, z), vec((nx - x) / length, 0, (nz - z) / length), link, percentage))
    line("ENDWAYPTS")
    line("NAV 80 1")
    note("Route markers (read and passed over): one in each room.")
    for index, (x, z) in enumerate(((0, -2500), (0, -1200), (0, 1300))):
        line("NEWENVMARKER %d %s 0 %s Marker%d" % (index, vec(x, 0, z), " ".join(["-1 0 0 0"] * 5), index))
    line("ENDMARKERS")

    note("Regions: the switch's box, the yard's box, a sphere in the corridor and one at room C's door.")
    line("4")
    line('REGION "LeverBox" 0 0 0 0 %s -60 0 -60 60 200 60' % vec(250, 0, -2740))
    line('REGION "YardBox" 0 0 0 0 0 0 0 -1000 -100 -1000 1000 400 1000')
    line('REGION "CorridorSphere" 1 %s 150' % vec(0, 100, -1800))
    line('REGION "DoorCSphere" 1 %s 120' % vec(0, 100, 1000))
    line("ENDREGIONS")
    note("Switches: the demo lever on room A's far wall, operated from its box region.")
    line('NUMSWITCHES 1 SWITCH "LeverA" RoomA %s 0 0 0 DemoLever LeverBox -1 -1 0' % vec(250, 120, -2790))

    note("Sky: fog distances, two cloud layers, the 28 colours of the day, the start time,\n"
            "dimming on, the glare factor and cosine.")
    line("NEAR 3000 FAR 11000 NEAR2 2000 FAR2 9000")
    line("TEX Clouds REPEAT 2 PARAM 3 SCROLL 0.02 0 0.01 CURVE 0.5 HEIGHT 1500 FLAGS 0")
    line("TEX CloudsHigh REPEAT 4 PARAM 2 SCROLL 0.01 0 0.005 CURVE 0.3 HEIGHT 3000 FLAGS 0")
    for g in range(7):
        light = 0.3 + 0.1 * g
        line(" ".join("C%d%d %s 1" % (g, k, vec(light, light + 0.02 * k, min(1.0, light + 0.15))) for k in range(4)))
    line("START 9.5")
    line("DIM 1 GAPF 5 GAPT 6 CHF 1 CHT 2 STF 0.2 STT 0.4")
    line("30 0.8")

    note("Glass: room B's window (the pane for blasts) and room C's window, attached to room C.")
    line("<GLAZIER>")
    line("16")
    pane_values = "0.4 0.8 0.9 1.0  1 1 1 16  0 2  -100 -50  30 40  2  0 0 0 1"
    line("<PANE> %s 4 %s 1 2  0.7 NOTEXTURE 0 </PANE>" % (pane_values, " ".join(vec(*p) for p in window(-1000))))
    line("<PANE> %s 4 %s 1 3  0.7 NOTEXTURE 8 RoomC </PANE>" % (pane_values, " ".join(vec(*p) for p in window(1600))))
    line("</GLAZIER>")
    note("Emitters: chimney smoke from the top of room C's chimney (active from the start).")
    line("<EMIT>")
    line('*EMITTER 0  0 200 0 3  -5 40 -5  5 60 5  20 60 90  1.5 0  2 3  0  0.25 0.4 ChimneyC 129 "ChimneySmoke"'
         "  0.6 0.6 0.6 0.8")
    line("</EMIT>")

    note("Shrubbery: two kinds; list 0 (the yard's shrubs, still) and list 1 (grass at the\n"
            "ledge's foot, swaying).")
    line("GARDEN 2 2")
    line("Shrub 4000")
    line("GrassTuft 2500")
    shrubs = [(-900 + 60 * k, -900 + 45 * k) for k in range(12)]
    line(str(len(shrubs)))
    for k, (x, z) in enumerate(shrubs):
        line("%s 1073741824 0 %d 0 %s 0" % (vec(x, ground(x, z), z), (k * 37) % 360, num(0.8 + 0.05 * (k % 5))))
    grass = [(LEDGE_FOOT[0] - 80 + 40 * (k % 5), LEDGE_FOOT[1] - 170 + 30 * (k // 5)) for k in range(20)]
    line(str(len(grass)))
    for k, (x, z) in enumerate(grass):
        line("%s 0 0 %d 0 %s 1" % (vec(x, ground(x, z), z), (k * 53) % 360, num(0.9 + 0.1 * (k % 3))))
    line("ENDGARDEN PLACEHOLDER")
    note("Anti-aircraft tracers: one gun in the yard's north-west corner.")
    line("AAGUNS 1 %s" % vec(TRACER_AT[0], ground(*TRACER_AT) + 60, TRACER_AT[1]))
    note("Texture animation values, the 24 reserved values and the (empty) named list.")
    line("TEX 0 0 0 0 0 0 0 0 0 0")
    line(" ".join(["0"] * 24))
    line("NAMES 0")

    out[sections_at:sections_at] = ["# ---- The sections after the portals, in file order (written as they stand, at",
                                    "# version 99) ----"] + ["#   " + n for n in notes]
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "Demo.env.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
