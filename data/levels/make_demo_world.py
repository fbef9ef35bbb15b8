#!/usr/bin/env python3
"""Writes the demo level's world description, levels/Demo.env.txt, which `owenv build` turns into
Demo.env at build time. The layout is written here once; the crate and pillar rows, the heights
on the landscape tile and the waypoints' facings are computed, so the description stays
consistent when a piece moves. Run it again after changing this script and commit both.

    python3 make_demo_world.py [OUT]      (default: Demo.env.txt beside this script)

Axes: y is up; rooms stand on y = 0. Along z, from south to north: room A, the corridor, room B,
the yard (the landscape tile, centred on the origin) and room C. Everything is deterministic.
"""

import math
import os
import sys

# ---- The landscape tile: the height the object tool gives its grid (terrain 16 2000 40
# leveleast): the east edge lies at 0, level with the proving ground that meets it ----
CELLS, SIZE, AMPLITUDE = 16, 2000.0, 40.0
YARD_CENTRE = (0.0, 0.0, 0.0)


def vertex_height(i, j):
    if i == CELLS:
        return 0.0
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


def heading(dx, dz):
    """The yaw in degrees of a way along the ground (0 faces +z, 90 faces +x): a waypoint's direction
    is its three angles (pitch, yaw, roll), of which the demo's use only the yaw."""
    return math.degrees(math.atan2(dx, dz)) if dx or dz else 0.0


out = []


def line(text=""):
    out.append(text)


def comment(text):
    for part in text.split("\n"):
        out.append("# " + part if part else "#")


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
ROOM_A = (0.0, 0.0, -2500.0)      # RoomSideDoor 600 x 600, turned round: doors north at z -2200
CORRIDOR = (0.0, 0.0, -1800.0)    # CorridorLong 200 x 800: doors at z -2200 and -1400
ROOM_B = (0.0, 0.0, -1200.0)      # RoomWindowed 400 x 400: door at z -1400, window at z -1000
ROOM_C = (0.0, 0.0, 1300.0)       # RoomShell 600 x 600: door at z 1000 (the yard's north edge)
DOOR_HALF, DOOR_TOP = 60.0, 220.0
# Room A's side door (x 140..260 in its north wall, the model's "sidedoor -200" turned round) opens
# onto a stone walkway outside the buildings, in the yard's zone, from the yard's south edge east of
# room B down to room A: the way in to the lever. Its top is the rooms' floor, y 0, a step down from
# the yard's ground. The walkway lies east of room B and of the corridor, clear of the yard's way
# out west of room B.
SIDE_DOOR_X = 200.0
WALKWAY_SOUTH = (120.0, 420.0, -2200.0, -1405.0)   # x0, x1, z0, z1: beside the corridor, to the door
WALKWAY_NORTH = (215.0, 420.0, -1405.0, -995.0)    # beside room B, up to the yard's south edge
WALKWAY_DEPTH = 100.0
# The stone ground south of the yard between the walkway and the proving ground, from the yard's
# south edge (under it, as the walkway is) down to room A's back wall: ground to walk, bleed and be
# tracked on (a wounded soldier's steps on stone leave blood, an unhurt one's no footprints), a
# step down from the yard's ground like the walkway. Its top is the walkway's and the field's, y 0.
SOUTH_GROUND = (420.0, 1000.0, -2800.0, -995.0)    # x0, x1, z0, z1
WINDOW_HALF, WINDOW_BOTTOM, WINDOW_TOP = 80.0, 100.0, 200.0
# The ledge stands on a level stone terrace: the yard's ground rises and falls by up to 40 round
# it, so without one a fall off the ledge would end anywhere from 280 to 340 below its top. The
# stairs' foot, the ladder and the ground east of the ledge, where a walk off its top lands, are
# all the terrace's top, 300 below the ledge's.
TERRACE = (-860.0, -450.0, -560.0, 90.0)   # x0, x1, z0, z1
TERRACE_TOP, TERRACE_BOTTOM = 5.0, -45.0
LEDGE_FOOT = (-800.0, -525.0)     # x, z of the stairs' foot; the stairs climb northwards
LEDGE_BASE = TERRACE_TOP
LEDGE_TOP = LEDGE_BASE + 300.0    # the ledge: 100 wide, 300 long at this height
LEDGE_TOP_Z = (LEDGE_FOOT[1] + 300.0, LEDGE_FOOT[1] + 600.0)
LADDER_AT = (LEDGE_FOOT[0], LEDGE_FOOT[1] + 603.0)   # against the ledge's north face


def on_terrace(x, z):
    return TERRACE[0] <= x <= TERRACE[1] and TERRACE[2] <= z <= TERRACE[3]


def yard_height(x, z):
    """The height of whatever a figure placed in the yard stands on: the terrace or the ground."""
    return TERRACE_TOP if on_terrace(x, z) else ground(x, z)


def check_terrace():
    """The terrace is level only if the ground never comes through it (sampled every 5 units, a
    margin of 1 for what falls between the samples) nor shows below it."""
    heights = [ground(x, z) for x in range(int(TERRACE[0]), int(TERRACE[1]) + 1, 5)
               for z in range(int(TERRACE[2]), int(TERRACE[3]) + 1, 5)]
    assert max(heights) < TERRACE_TOP - 1.0 and min(heights) > TERRACE_BOTTOM, (max(heights), min(heights))


LADDER_BASE = yard_height(*LADDER_AT)
TRACER_AT = (-500.0, 700.0)

# ---- The vehicle yard, in the yard's east part clear of the crate field (which ends at z -245):
# a level apron (its top 5 above the highest ground under it, like the terrace) carrying a lane
# to drive along northwards; beside the lane a
# 30-degree ramp rising northwards onto a deck, and a 50-degree slope falling from the deck's
# north edge back to the apron; a low wall along the apron's east edge; a breakable wooden fence
# across the deck, where a vehicle climbing the ramp meets it at speed with the slope beyond to
# run on. The apron's south part (z -100..300) is open for turning. The ramp and the slope are boxes tilted about x, their low
# ends 1 below the apron's top; their tops are the surfaces a vehicle drives on. ----
APRON = (350.0, 950.0, -200.0, 950.0)     # x0, x1, z0, z1
APRON_TOP, APRON_BOTTOM = 45.0, -45.0     # the Apron model is 90 high
APRON_LANE_X = 470.0                      # the lane's middle: nothing stands on x 370..570
TILT_X, TILT_THICKNESS = 750.0, 20.0      # the ramp, deck and slope lie on x 600..900; 20 thick
RAMP = (300.0, 30.0, 300.0)               # z of its low end, angle, length along it (Ramp model)
DECK_Z = (RAMP[0] + RAMP[2] * math.cos(math.radians(RAMP[1])), 760.0)
DECK_TOP = APRON_TOP - 1.0 + RAMP[2] * math.sin(math.radians(RAMP[1]))   # the RampDeck model: 150 high
SLOPE_ANGLE = 50.0
SLOPE_LENGTH = (DECK_TOP - APRON_TOP + 1.0) / math.sin(math.radians(SLOPE_ANGLE))   # the Slope model's
SLOPE_LOW_Z = DECK_Z[1] + SLOPE_LENGTH * math.cos(math.radians(SLOPE_ANGLE))
WALL_X, WALL_Z = 935.0, (-150.0, 650.0)   # the wall's middle x and its z range (the Wall model)
# The fence's three boards across the deck, each a damageable instance: a blow above its health
# breaks it into wooden pieces and takes it out of the world's collisions.
FENCE_Z, FENCE_X = 700.0, (652.5, 847.5)
FENCE_DAMAGE = "flags 0x400000 damage 50 3 Shard_wood_01 0 0 255 -1 -1"

# ---- The train track, on a level bed along the apron's west edge (the bed's top is the apron's):
# two rails on wooden sleepers running north along x TRACK_X, clear of the lane (x 370..570), of
# the crate field (which ends at z -245) and 50 east of the patrol's Y1-Y2 leg (x 100 to 160). The rails
# are 120 apart, the demo locomotive's wheel spacing. ----
TRACK_BED = (210.0, APRON[0], APRON[2], APRON[3])   # x0, x1, z0, z1: the bed joins the apron
TRACK_X = 285.0
TRACK_Z = (APRON[2] + 10.0, APRON[3] - 10.0)        # the rails' ends
RAIL_GAUGE, RAIL_WIDTH, RAIL_HEIGHT = 120.0, 12.0, 10.0
SLEEPER_LENGTH, SLEEPER_DEPTH, SLEEPER_HEIGHT, SLEEPER_STEP = 150.0, 20.0, 4.0, 60.0
RAIL_TOP = APRON_TOP + SLEEPER_HEIGHT + RAIL_HEIGHT


def check_track():
    heights = [ground(x, z) for x in range(int(TRACK_BED[0]), int(TRACK_BED[1]) + 1, 5)
               for z in range(int(TRACK_BED[2]), int(TRACK_BED[3]) + 1, 5)]
    assert max(heights) < APRON_TOP - 1.0 and min(heights) > APRON_BOTTOM, (max(heights), min(heights))
    west, east = TRACK_X - SLEEPER_LENGTH / 2, TRACK_X + SLEEPER_LENGTH / 2
    assert west >= TRACK_BED[0] and east < APRON_LANE_X - 100.0, (west, east)
    assert TRACK_X - RAIL_GAUGE / 2 - RAIL_WIDTH / 2 > west and TRACK_X + RAIL_GAUGE / 2 + RAIL_WIDTH / 2 < east


def check_apron():
    heights = [ground(x, z) for x in range(int(APRON[0]), int(APRON[1]) + 1, 5)
               for z in range(int(APRON[2]), int(APRON[3]) + 1, 5)]
    assert max(heights) < APRON_TOP - 1.0 and min(heights) > APRON_BOTTOM, (max(heights), min(heights))
    assert abs(DECK_TOP - APRON_TOP - 149.0) < 0.01 and abs(SLOPE_LENGTH - 196.0) < 0.5, (DECK_TOP, SLOPE_LENGTH)
    assert SLOPE_LOW_Z + TILT_THICKNESS < APRON[3]
    assert DECK_Z[0] < FENCE_Z < DECK_Z[1] and TILT_X - 150.0 < FENCE_X[0] < FENCE_X[1] < TILT_X + 150.0


def tilted(low_z, angle, length, northwards, x=TILT_X, top=APRON_TOP):
    """Where a tilted box's origin (the middle of its underside) goes and its turn about x, so
    that its top face starts 1 below the top it rises from (the apron's) at low_z and rises
    northwards or southwards."""
    a = math.radians(angle)
    half, t = length / 2, TILT_THICKNESS
    # The top face's low edge lies t cos a - half sin a above the origin and half cos a + t sin a
    # from it along z, toward the low end.
    y = top - 1.0 - (t * math.cos(a) - half * math.sin(a))
    along = half * math.cos(a) + t * math.sin(a)
    if northwards:
        # Turns are written as the dump gives them back, within 0..360.
        return (x, y, low_z + along), (360.0 - angle, 0, 0)
    return (x, y, low_z - along), (angle, 0, 0)


# ---- The proving ground east of the yard (in the yard's zone, the open air): flat ground 200 m
# square whose west edge meets the landscape tile's east edge, with a road on it: a straight of
# 100 m running east, a square pad where it turns north (a corner as tight as the demo car's
# full lock allows, a radius of some 10 m), a road north from the pad and a 30-degree ramp at its
# end rising 1.5 m onto a deck (the demo car's run-up from a stop on the road takes it up that far;
# twice the height stalls it halfway). The road is 2 above the field, the ramp's low edge 1 below the road's
# top, as on the apron. Nothing of the yard before it moves. ----
FIELD = (1000.0, 21000.0, -10000.0, 10000.0)   # x0, x1, z0, z1; top y 0
FIELD_DEPTH = 100.0
POND = (17000.0, 5000.0)                       # x, z of the pond's middle (it stands on the field)
ROAD_TOP, ROAD_WIDTH = 2.0, 800.0
LAP_STRAIGHT = (2000.0, 12000.0, -6000.0)      # x from, x to, z of its middle
LAP_CORNER = (12000.0, 15000.0, -6800.0, -3800.0)   # the pad: x0, x1, z0, z1
LAP_EXIT = (13000.0, -3800.0, 0.0)             # x of its middle, z from, z to
LAP_RAMP = (0.0, 30.0, 300.0, 600.0)           # z of its low end, angle, length along it, width
LAP_DECK_LENGTH = 1000.0
LAP_DECK_TOP = ROAD_TOP - 1.0 + LAP_RAMP[2] * math.sin(math.radians(LAP_RAMP[1]))
LAP_DECK_Z = (LAP_RAMP[0] + LAP_RAMP[2] * math.cos(math.radians(LAP_RAMP[1])),
              LAP_RAMP[0] + LAP_RAMP[2] * math.cos(math.radians(LAP_RAMP[1])) + LAP_DECK_LENGTH)


def check_proving_ground():
    """The field lies wholly east of the yard's tile and of everything on it; the road and the
    ramp stay on the field, each piece meeting the next."""
    assert FIELD[0] >= YARD_CENTRE[0] + SIZE / 2 and FIELD[0] >= APRON[1] and FIELD[0] >= WALL_X + 10.0
    assert FIELD[1] - FIELD[0] == 20000.0 and FIELD[3] - FIELD[2] == 20000.0
    assert LAP_STRAIGHT[1] - LAP_STRAIGHT[0] == 10000.0 and LAP_STRAIGHT[0] > FIELD[0]
    assert LAP_CORNER[0] <= LAP_STRAIGHT[1] and LAP_CORNER[2] < LAP_STRAIGHT[2] - ROAD_WIDTH / 2 < LAP_CORNER[3]
    assert LAP_CORNER[0] < LAP_EXIT[0] - ROAD_WIDTH / 2 and LAP_EXIT[0] + ROAD_WIDTH / 2 < LAP_CORNER[1]
    assert LAP_EXIT[1] == LAP_CORNER[3] and LAP_EXIT[2] == LAP_RAMP[0]
    assert LAP_DECK_Z[1] < FIELD[3] and abs(LAP_DECK_TOP - 151.0) < 0.01, (LAP_DECK_Z, LAP_DECK_TOP)


def proving_ground():
    comment("---- The proving ground east of the yard: flat ground x %s..%s z %s..%s (top y 0); a road\n"
            "(top y %s, %s wide) straight east from x %s to %s along z %s, a pad x %s..%s z %s..%s where\n"
            "it turns north, a road north along x %s to z %s, there a 30-degree ramp rising north onto\n"
            "a deck (top y %s, z %s..%s) ----"
            % (num(FIELD[0]), num(FIELD[1]), num(FIELD[2]), num(FIELD[3]), num(ROAD_TOP), num(ROAD_WIDTH),
               num(LAP_STRAIGHT[0]), num(LAP_STRAIGHT[1]), num(LAP_STRAIGHT[2]), num(LAP_CORNER[0]),
               num(LAP_CORNER[1]), num(LAP_CORNER[2]), num(LAP_CORNER[3]), num(LAP_EXIT[0]), num(LAP_EXIT[2]),
               num(LAP_DECK_TOP), num(LAP_DECK_Z[0]), num(LAP_DECK_Z[1])))
    check_proving_ground()
    instance("ProvingField", "Field", "Yard", ((FIELD[0] + FIELD[1]) / 2, -FIELD_DEPTH, (FIELD[2] + FIELD[3]) / 2))
    instance("LapStraight", "LapStraight", "Yard",
             ((LAP_STRAIGHT[0] + LAP_STRAIGHT[1]) / 2, ROAD_TOP - 2.0, LAP_STRAIGHT[2]))
    instance("LapCorner", "LapCorner", "Yard",
             ((LAP_CORNER[0] + LAP_CORNER[1]) / 2, ROAD_TOP - 2.0, (LAP_CORNER[2] + LAP_CORNER[3]) / 2))
    instance("LapExit", "LapExit", "Yard", (LAP_EXIT[0], ROAD_TOP - 2.0, (LAP_EXIT[1] + LAP_EXIT[2]) / 2))
    at, turn = tilted(LAP_RAMP[0], LAP_RAMP[1], LAP_RAMP[2], True, x=LAP_EXIT[0], top=ROAD_TOP)
    instance("LapRamp", "LapRamp", "Yard", at, turn=turn)
    instance("LapDeck", "LapDeck", "Yard", (LAP_EXIT[0], ROAD_TOP - 1.0, (LAP_DECK_Z[0] + LAP_DECK_Z[1]) / 2))
    # A shallow pond on the field, clear of the road, the vehicles and the guards: water to shoot at.
    instance("Pond", "Pond", "Yard", (POND[0], 0.0, POND[1]))
    line()


# ---- The demo soldier: the demo figure standing in the yard's south-west in its rest pose, clear
# of the crates, the patrol and the vehicles; the level load makes it an animated instance and
# builds the rag-dolls from its skeleton. ----
SOLDIER_AT = (-450.0, -880.0)


def demo_soldier():
    comment("---- The demo soldier: the demo figure standing in the yard at x %s z %s ----"
            % (num(SOLDIER_AT[0]), num(SOLDIER_AT[1])))
    instance("DemoSoldier", "Figure", "Yard", (SOLDIER_AT[0], yard_height(*SOLDIER_AT), SOLDIER_AT[1]),
             extra="type 4")
    line()


# ---- The crawl passage in the yard's north-west, clear of the tracer gun, the hut, the patrol and
# every picture's subject: two walls (the walls' stone, which the navigation build keeps units
# out of) in a row along x at z PIPE_Z with a gap between them, and a metal pipe across the gap
# whose underside stands some 100 above the ground: a crawling soldier's movement probe reaches 90
# above his feet and passes under it, a standing or crouched one's reaches 160 and does not. The gap holds two cells of the navigation build's 60-unit grid (whose lines
# lie at x = 40 + 60k, z = 60k), so that the markers either side of the pipe are in the gap;
# levels/Demo.nav.txt marks them for crawling. ----
# The crate field's outer faces (8 x 8 crates of 60, 75 apart from (300, -800)).
CRATE_FIELD_EAST, CRATE_FIELD_NORTH = 300.0 + 75 * 7 + 30, -800.0 + 75 * 7 + 30
PIPE_Z = 840.0
PIPE_GAP = (-625.0, -495.0)                 # x of the walls' inner ends
LOW_WALL_LENGTH, PIPE_LENGTH = 150.0, 170.0  # the PassageWall and Pipe models (the pipe 20 into each wall)
PIPE_UNDERSIDE = 115.0
PRONE_REACH, UPRIGHT_REACH = 90.0, 160.0     # the tops of a prone and an upright soldier's probe


# ---- The apron's south face beside the crate field: between the two lies a 45-wide strip of
# ground, too narrow for a soldier, under a face of the apron 25 to 80 high. A stone kerb 10 deep
# along that face (x 350..800; east of it the apron's edge is a step a soldier climbs) in the walls'
# stone, its top the apron's, tells the navigation build the strip is no way: its cells are
# blocked, so a route along the field's north side keeps to the apron. ----
KERB = (APRON[0], 800.0, APRON[2] - 10.0, APRON[2])   # x0, x1, z0, z1
# The same kerb along the track bed's south face from the field's west face to the apron: routes
# are kept out of blocked cells, not a soldier's radius off them, and a route stepping down off the
# bed over the field's north row brushed its corner crate. With these cells blocked too a route
# leaves the bed west of the field and goes down its west side a cell clear of it.
CRATE_FIELD_WEST = 300.0 - 30
BED_KERB = (CRATE_FIELD_WEST, APRON[0], KERB[2], KERB[3])


def apron_kerb():
    assert KERB[1] <= CRATE_FIELD_EAST + 100.0 and KERB[2] > CRATE_FIELD_NORTH
    comment("---- The apron's kerb beside the crate field: x %s..%s z %s..%s, top y %s ----"
            % (num(KERB[0]), num(KERB[1]), num(KERB[2]), num(KERB[3]), num(APRON_TOP)))
    instance("ApronKerb", "ApronKerb", "Yard", ((KERB[0] + KERB[1]) / 2, APRON_BOTTOM, (KERB[2] + KERB[3]) / 2))
    assert TRACK_BED[0] < BED_KERB[0] and BED_KERB[1] == TRACK_BED[1] and BED_KERB[3] == TRACK_BED[2]
    comment("---- The track bed's kerb over the crate field's north row: x %s..%s z %s..%s, top y %s ----"
            % (num(BED_KERB[0]), num(BED_KERB[1]), num(BED_KERB[2]), num(BED_KERB[3]), num(APRON_TOP)))
    instance("BedKerb", "BedKerb", "Yard",
             ((BED_KERB[0] + BED_KERB[1]) / 2, APRON_BOTTOM, (BED_KERB[2] + BED_KERB[3]) / 2))
    line()


def south_ground():
    """The slab joins the walkway on its west side, the field on its east side and runs under the
    yard's south edge, so that the navigation build lays its cells and markers over one piece of
    ground with theirs."""
    x0, x1, z0, z1 = SOUTH_GROUND
    assert x0 == WALKWAY_NORTH[1] and x1 == FIELD[0] and z1 == WALKWAY_NORTH[3] and z0 >= FIELD[2]
    assert z1 > YARD_CENTRE[2] - SIZE / 2 and z0 == ROOM_A[2] - 300.0
    comment("---- The stone ground south of the yard: x %s..%s z %s..%s, top y 0 ----"
            % (num(x0), num(x1), num(z0), num(z1)))
    instance("SouthGround", "SouthGround", "Yard", ((x0 + x1) / 2, -WALKWAY_DEPTH, (z0 + z1) / 2))
    line()


def crawl_pipe():
    middle = (PIPE_GAP[0] + PIPE_GAP[1]) / 2
    clearance = [PIPE_UNDERSIDE - ground(x, PIPE_Z) for x in range(int(PIPE_GAP[0]), int(PIPE_GAP[1]) + 1, 5)]
    assert PRONE_REACH + 5.0 <= min(clearance) and PIPE_UNDERSIDE + 20.0 < UPRIGHT_REACH, clearance
    comment("---- The crawl passage: low walls either side of a gap x %s..%s at z %s, a pipe across it\n"
            "with its underside at y %s ----" % (num(PIPE_GAP[0]), num(PIPE_GAP[1]), num(PIPE_Z), num(PIPE_UNDERSIDE)))
    for name, x in (("LowWallW", PIPE_GAP[0] - LOW_WALL_LENGTH / 2), ("LowWallE", PIPE_GAP[1] + LOW_WALL_LENGTH / 2)):
        # Sunk 20 below the lowest ground under it, so that no gap shows beneath it.
        base = min(ground(x + dx, PIPE_Z) for dx in range(-75, 76, 5)) - 20.0
        instance(name, "PassageWall", "Yard", (x, base, PIPE_Z))
    instance("CrawlPipe", "Pipe", "Yard", (middle, PIPE_UNDERSIDE, PIPE_Z))
    line()



# ---- The ram course north of the demo car's place in the row (CAR_STOP, the car facing north):
# a damageable crate on the car's way and, beyond it, a wall across it, for a driver to run into.
RAM_CRATE_Z, RAM_WALL_Z = 8700.0, 9300.0
RAM_CRATE_DAMAGE = "flags 0x400000 damage 20 3 Shard_wood_01 0 0 255 -1 -1"


def ram_course():
    x = CAR_STOP[0]
    assert CAR_STOP[1] + 300.0 < RAM_CRATE_Z < RAM_WALL_Z - 300.0 and RAM_WALL_Z + 10.0 < FIELD[3]
    comment("---- The ram course: a damageable crate at x %s z %s on the demo car's way north, a wall\n"
            "across it at z %s ----" % (num(x), num(RAM_CRATE_Z), num(RAM_WALL_Z)))
    instance("RamCrate", "Crate", "Yard", (x, 0, RAM_CRATE_Z), extra=RAM_CRATE_DAMAGE)
    instance("RamWall", "Wall", "Yard", (x, 0, RAM_WALL_Z), turn=(0, 90, 0))
    line()

# ---- The yard's game objects (statistics in stats/Demo.txt): south of the crate field, three
# crates with rigid bodies (instance flag 0x200000 and the "Crate" record of dynamics/), an oil drum
# whose object stat raises a blast, and a fence of two breakable boards; in the yard's north-west,
# clear of every vehicle scenario's ground, a hut that falls into its ruin and a target board that
# slides along its stat's track.
STAT_BUILDING, STAT_FEATURE, STAT_TARGET = 3, 4, 21
STAT_WEAPON, STAT_UNIFORM, STAT_C4_DETONATOR, STAT_AMMO = 5, 6, 9, 14
CLOCK_AT = (ROOM_C[0] - 200.0, 240.0, ROOM_C[2] + 296.0)
YARD_GATE = (-630.0, 150.0, -950.0)
SHRUB_WATCH = (-720.0, 150.0, -765.0)
PHYSICAL = 0x200000


def game_object(model, name, identifier, stat, stat_type, at, turn=None, flags=0):
    x, z = at
    text = "hlo %s Yard %s %d at %s" % (model, name, identifier, vec(x, ground(x, z), z))
    if turn:
        text += " turn " + vec(*turn)
    if flags:
        text += " flags %d" % flags
    line(text + " stat %s stattype %d active 1" % (stat, stat_type))


def game_objects():
    comment("The yard's features, building and target (identifiers 10 to 17)")
    for k, x in enumerate((450, 550, 650)):
        game_object("Crate", "YardCrate%d" % (k + 1), 10 + k, "Crate", STAT_FEATURE, (x, -900), flags=PHYSICAL)
    game_object("Barrel", "OilDrum", 13, "OilDrum", STAT_FEATURE, (750, -900))
    for k, x in enumerate((520, 600)):
        game_object("FenceBoard", "YardFence%d" % (k + 1), 14 + k, "Fence", STAT_FEATURE, (x, -960))
    game_object("Hut", "Hut", 16, "Hut", STAT_BUILDING, (-780, 450))
    game_object("TargetBoard", "RangeTarget", 17, "TargetBoard", STAT_TARGET, (-850, 150))
    # Things to pick up east of the player's start (identifiers 25 to 30): a rifle and a pack of
    # its rounds, a grenade, a charge and its detonator, and an officer's uniform.
    for k, (model, name, stat, stat_type) in enumerate((
            ("Weapon", "YardRifle", "Rifle", STAT_WEAPON), ("Item", "YardRifleAmmo", "RifleAmmo", STAT_AMMO),
            ("Weapon", "YardGrenade", "Grenade", STAT_WEAPON), ("Weapon", "YardCharge", "C4", STAT_WEAPON),
            ("Item", "YardDetonator", "C4Detonator", STAT_C4_DETONATOR),
            ("Item", "YardUniform", "OfficerUniform", STAT_UNIFORM))):
        game_object(model, name, 25 + k, stat, stat_type, (-250 + 20 * k, -780))
    # The clock (a feature whose hour and minute hands the level script sets) inside room C on
    # its north wall, west of the window and above the crates, its face south into the room (the
    # world places animated models turned about, so the model's front, +z, faces -z).
    line("hlo Clock RoomC WallClock 18 at %s stat Clock stattype %d active 1"
         % (vec(*CLOCK_AT), STAT_FEATURE))
    units()
    vehicles()


# ---- The demo vehicles (identifiers 31 to 43), inactive until woken: on the proving ground's
# field, 20 above it, a row along z 8000 of a car with its driver, the truck with its two gun
# mounts and its driver, a motorbike with its rider, a tank, the trolley, the taxiing plane, the
# half-track, the patrol helicopter and the locomotive (which runs locked on the flat field), and
# the plane flying 1500 above them. Each has the physics flag and no start waypoint; the drivers
# are guards of side 1 made before their vehicles. ----
STAT_MACHINE = 2
CAR_STOP = (3000.0, 8000.0)  # x, z of the car in the row (the first of it)
# On the way to the motorbike (the row's third) and to the half-track (its seventh), south-west of
# each and clear of the places beside them: the level acts when the player's soldier comes by.
BIKE_WAY = (4700.0, 7750.0)
HALF_TRACK_WAY = (9300.0, 7600.0)
# The row's half-track is the demo's own, whose kind gets its crew in and out by the half-track's
# animations; every other vehicle's statistics record is named after its model.
VEHICLE_STATS = {"DemoHalfTrack": "TroopHalfTrack"}


def vehicles():
    comment("The demo vehicles (identifiers 31 to 43) and their drivers")

    def vehicle(model, name, identifier, at, yaw=0, crew=None):
        text = "hlo %s Yard %s %d at %s" % (model, name, identifier, vec(*at))
        if yaw:
            text += " turn " + vec(0, yaw, 0)
        text += " flags %d stat %s stattype %d startwaypoint -1" % (PHYSICAL, VEHICLE_STATS.get(model, model),
                                                                     STAT_MACHINE)
        if crew:
            text += " items 1 %s %d 0" % crew
        line(text)

    def driver(name, identifier, at):
        line("hlo Figure Yard %s %d at %s player 1 priority 1 stat Guard stattype %d startwaypoint -1 active 1"
             % (name, identifier, vec(*at), STAT_HUMAN))

    row = [("DemoCar", "YardCar", 31, "CarDriver", 32), ("DemoTruck", "YardTruck", 33, "TruckDriver", 34),
           ("DemoBike", "YardBike", 35, "BikeRider", 36), ("DemoTank", "YardTank", 37, None, 0),
           ("DemoTrolley", "YardTrolley", 39, None, 0), ("DemoTaxiPlane", "YardTaxiPlane", 40, None, 0),
           ("DemoHalfTrack", "YardHalfTrack", 38, None, 0), ("PatrolHeli", "YardHeli", 41, None, 0),
           ("DemoTrain", "YardTrain", 43, None, 0)]
    for k, (model, name, identifier, crew, crew_id) in enumerate(row):
        x = 3000 + 1200 * k
        if crew:
            driver(crew, crew_id, (x - 300, 0, 8000))
        vehicle(model, name, identifier, (x, 20, 8000), crew=(crew, crew_id) if crew else None)
    vehicle("DemoPlane", "YardPlane", 42, (8000, 1500, 6000))


# ---- Two guards (stat "Guard" of the human table, in the figure: the level's model callback names
# the body of their uniform) on the proving ground, out of every picture and scenario of the yard: a
# guard of side 1 whose start waypoint is the loop's Y0, and one of side 0 in the field's far
# north-east corner, beyond the first one's sight and hearing (they are enemies, and the first one
# walks west from his place to the loop). The unit tests give them the base kind and set them to
# work.
STAT_HUMAN = 1
YARD_GUARD_AT = (3000.0, 3000.0)
PROWLER_AT = (20000.0, 9500.0)


def units():
    comment("Two guards on the proving ground (identifiers 20 and 21)")
    for name, identifier, (x, z), side, start in (("YardGuard", 20, YARD_GUARD_AT, 1, 0),
                                                  ("YardProwler", 21, PROWLER_AT, 0, -1)):
        line("hlo Figure Yard %s %d at %s player %d priority 1 stat Guard stattype %d startwaypoint %d active 1"
             % (name, identifier, vec(x, 0, z), side, STAT_HUMAN, start))
    soldiers()
    guard_dog()
    reinforcements()


# ---- The yard's guard dog (identifier 44, side 1): it guards the yard from the level terrace
# east of the ledge, turning
# through four headings for 4 s each (guard-pattern switch 1, cycle mode 2 + 1 = 3; the headings
# and dwell times are the path values of a kind-2 path). The cycle starts at its second heading,
# north, the way it is placed facing: it first turns (east) 4 s into the level. It is simulated
# out of view too (flag 8), so that headless runs keep it on watch. ----
GUARD_DOG_AT = (-520.0, -430.0)
CHICKEN_RUN = (-550.0, 100.0, 250.0)
STAT_ANIMAL = 23


def guard_dog():
    comment("The yard's guard dog (identifier 44)")
    x, z = GUARD_DOG_AT
    line("hlo Dog Yard GuardDog 44 at %s player 1 priority 1 flag8 1 stat GuardDog stattype %d startwaypoint -1 "
         "statvalues 2 3 3 1 -1 2 0 0 option 256 path 2 pathvalues 270 0 90 180 4 4 4 4 active 1"
         % (vec(x, yard_height(x, z), z), STAT_ANIMAL))


# ---- The reinforcements (identifiers 45 to 50): six guards of side 1 in the figure; the level pools the yard's own dog beside them. The guards wait out of play in a
# row on the proving ground until the level's spawn points bring them into the yard out of the
# player's sight (and take them back there when they retire).
POOL_AT_Z = 3400.0
# Inside room C's door, east of the doorway and clear of the crates (the crate block fills the rest
# of the room but its aisle, which the yard sees through the door): out of sight of most of the yard.
DOG_KENNEL = (70.0, 1040.0)


def reinforcements():
    comment("The reinforcements: six pooled guards (identifiers 45 to 50); the last is a ferret (a security\n"
            "man who follows up noises and open doors), whom the level also calls out of the office")
    for k in range(6):
        line("hlo Figure Yard PoolGuard%d %d at %s player 1 priority 1 stat %s stattype %d startwaypoint -1 "
             "statvalues 2 3 0 0 0 0 0 0 active 0" % (k + 1, 45 + k, vec(3000 + 100 * k, 0, POOL_AT_Z),
                                                    "Ferret" if k == 5 else "Guard", STAT_HUMAN))
    line("hlo Dog Yard PoolDog 51 at %s player 1 priority 1 stat GuardDog stattype %d startwaypoint -1 "
         "statvalues 2 3 3 1 -1 2 0 0 active 0" % (vec(3700, 0, POOL_AT_Z), STAT_ANIMAL))


# The outpost's kill zone far out on the proving ground (region 8, restricted by the level).
OUTPOST_AT = (17000.0, 3000.0)


# ---- The demo's soldiers in the demo figure (identifiers 22 to 24): a guard of side 1 standing at
# his post, Y0 (the level's script sends him round the patrol loop), a second guard of side 1
# sitting west of the loop facing north, his back to the player's start (minimum alertness
# SLEEPING, movement mode sit), and the player's soldier (stat "Player", side 0, running mode) in
# the yard's south-west beside the demo figure. The statistics block's first two integers are the
# minimum alertness and the movement mode plus one. The two guards, the pair of the demo
# conversation, may talk with a comrade within 200 units (option 0x1's value, in hundreds): at their
# posts, about 316 apart, they do not; brought together they do, while the level lets them (its
# script refuses a talk once the yard is on alert and ends one after a while).
PATROL_GUARD_AT = (-300.0, -600.0)
SLEEPING_GUARD_AT = (-600.0, -500.0)
PLAYER_SOLDIER_AT = (-450.0, -780.0)
CLIMB_CRATE_AT = (-440.0, -950.0)  # x, z of the crate beside the player's start that he can climb


def soldiers():
    comment("The demo's soldiers (identifiers 22 to 24)")
    talk = " option 1 optionvalues 2 0 0 0 0 0"
    for name, identifier, at, side, stat, start, values, turn, options in (
            ("PatrolGuard", 22, PATROL_GUARD_AT, 1, "Guard", -1, (2, 3), 90, talk),
            ("SleepingGuard", 23, SLEEPING_GUARD_AT, 1, "Guard", -1, (1, 5), 0, talk),
            ("PlayerSoldier", 24, PLAYER_SOLDIER_AT, 0, "Player", -1, (4, 4), 0, "")):
        x, z = at
        line("hlo Figure Yard %s %d at %s turn 0 %d 0 player %d priority 1 stat %s stattype %d startwaypoint %d "
             "statvalues %d %d 0 0 0 0 0 0%s active 1"
             % (name, identifier, vec(x, yard_height(x, z), z), turn, side, stat, STAT_HUMAN, start,
                values[0], values[1], options))


# ---- The three doors on the proving ground (a sliding door, one that opens and shuts by itself
# and a two-way door), shut at the start: free-standing leaves in a row along z DOORS_Z just east of
# the yard's tile, south of the apron and east of the oil drum, clear of the patrol, the vehicles'
# scenarios and every picture's subject, 700 apart (the one that opens by itself does so to a
# player pushing within 500 of its post, so it answers to nobody at the others). Each leaf hangs on
# its west post (x - DOOR_HALF), across the way east-west. They stand in no wall: walls on the field change the navigation build's
# leaves and markers, and with them the routes of the proving ground's guard and the pooled dog.
# The game objects are numbered after every other placed one. ----
DOORS_Z = -600.0
FIELD_DOORS = (("DoorSlideYard", 60, "DoorSlide", 1300.0), ("DoorAutoYard", 61, "DoorAuto", 2000.0),
               ("DoorTwoWayYard", 62, "DoorTwoWay", 2700.0))
STAT_DOOR = 15


def field_doors():
    assert all(FIELD[0] < x - DOOR_HALF for _, _, _, x in FIELD_DOORS), "the doors stand on the field"
    comment("The proving ground's doors (identifiers 60 to 62)")
    for name, identifier, stat, x in FIELD_DOORS:
        line("hlo DoorLeaf Yard %s %d at %s stat %s stattype %d active 1 attach 1 HANDLE 0 SWITCHBUTTON"
             % (name, identifier, vec(x - DOOR_HALF, 0, DOORS_Z), stat, STAT_DOOR))

# ---- The ledge's ladder, a game object (its model's connectors make it one a soldier can climb),
# numbered after every other placed object. ----
def ledge_ladder():
    comment("The ledge's ladder (identifier 63)")
    line("hlo Ladder Yard LadderLedge 63 at %s turn 0 180 0 stat Crate stattype %d active 1"
         % (vec(LADDER_AT[0], LADDER_BASE, LADDER_AT[1]), STAT_FEATURE))

# The yard's south-west corner west of the shrubs, where the player calls out the level's squad.
SQUAD_CALL = (-910.0, 150.0, -765.0)


def main():
    comment("The demo level's world (owenv build description; see tools/owenv/EnvDescription.h).\n"
            "Written by make_demo_world.py: edit the script, not this file.\n"
            "Rooms A, B and C and the corridor are zone roots joined by portals; the yard is the\n"
            "landscape tile. Key points (also in docs/DESIGN.md):\n"
            "  room A  x -300..300 z -2800..-2200, door into the corridor at z -2200; a side door\n"
            "          x 140..260 in the same wall onto the walkway (x 120..420, top y 0) that runs\n"
            "          north east of the corridor and room B to the yard's south edge\n"
            "  south ground x 420..1000 z -2800..-995 (stone, top y 0) between the walkway and the\n"
            "          proving ground, a step down from the yard's south edge\n"
            "  corridor x -100..100 z -2200..-1400, doors at both ends (x -60..60, y 0..220)\n"
            "  room B  x -200..200 z -1400..-1000, window onto the yard at z -1000\n"
            "          (x -80..80, y 100..200, glazed: the pane for blasts)\n"
            "  yard    x -1000..1000 z -1000..1000, ground within +-40 of y 0\n"
            "  room C  x -300..300 z 1000..1600, door from the yard at z 1000, glazed window at z 1600\n"
            "  the windows of rooms A and C have portals into the yard's zone, the open air\n"
            "  ledge   top y %s, x %s..%s z %s..%s; stairs up from z %s; ladder on its north face\n"
            "          at x %s z %s from y %s (foot on its north side, head at the top)\n"
            "  terrace level at y %s, x %s..%s z %s..%s: the ledge and the ground east of it\n"
            % (num(LEDGE_TOP), num(LEDGE_FOOT[0] - 50), num(LEDGE_FOOT[0] + 50), num(LEDGE_TOP_Z[0]), num(LEDGE_TOP_Z[1]),
               num(LEDGE_FOOT[1]), num(LADDER_AT[0]), num(LADDER_AT[1]), num(LADDER_BASE),
               num(TERRACE_TOP), num(TERRACE[0]), num(TERRACE[1]), num(TERRACE[2]), num(TERRACE[3])))
    line("title \"Demo\"")
    line("total 40")
    line("flags 0")
    line()

    comment("---- Zone roots: the rooms, the corridor and the yard (a landscape tile) ----")
    # Each room's shell is lit by its own lamp (light 1, 2 or 3) and the corridor by the lamps of
    # the rooms at its ends: the lamps are static lights, which light only the instances that
    # list them.
    instance("RoomA", "RoomSideDoor", at=ROOM_A, turn=(0, 180, 0), extra="lights 1 1")
    instance("Corridor", "CorridorLong", at=CORRIDOR, extra="lights 2 1 2")
    instance("RoomB", "RoomWindowed", at=ROOM_B, extra="lights 1 2")
    instance("Yard", "Yard", at=YARD_CENTRE, extra="type 5 shrubs 0")
    instance("RoomC", "RoomShell", at=ROOM_C, extra="lights 1 3")
    line()

    count = 0
    comment("---- Room A: sixteen pillars and two rows of crates along the west wall, one along the\n"
            "east wall (its inner row would block the way from the side door to the lever); the crates\n"
            "are lit by the room's lamp (light 1) ----")
    for ix, x in enumerate((-130, -50, 50, 130)):
        for iz, z in enumerate((-2700, -2580, -2460, -2340)):
            instance("PillarA_%d%d" % (ix, iz), "Pillar", "RoomA", (x, 0, z), extra="lights 1 1")
            count += 1
    for side, x in (("W", -265), ("E", 265)):
        for row, dx in enumerate((0, 65)):
            if side == "E" and row == 1:
                continue
            for k in range(9):
                z = -2760 + 65 * k
                instance("CrateA%s%d_%d" % (side, row, k), "Crate", "RoomA",
                         (x - dx if side == "E" else x + dx, 0, z), extra="lights 1 1")
                count += 1
    line()

    comment("---- Room B: floorboards of burnable wood, and a damageable crate in each corner, clear\n"
            "of the door and the window: each breaks into three wooden pieces, and the east one by\n"
            "the window also raises a blast of its own (damage 50, radius 150) ----")
    instance("FloorB", "FloorBoards", "RoomB", (0, 0, -1200), extra="lights 1 2")
    for k, (x, z) in enumerate(((-160, -1360), (160, -1360), (-160, -1040), (160, -1040))):
        blast = "50 150" if k == 3 else "0 0"
        instance("CrateB_%d" % k, "Crate", "RoomB", (x, 0, z),
                 extra="flags 0x400000 damage 20 3 Shard_wood_01 %s 255 -1 -1 lights 1 2" % blast)
        count += 1
    line()

    comment("---- Room C: a block of crates either side of the middle aisle, the outer columns\n"
            "stacked two high ----")
    for side, xs in (("W", (-260, -195, -130)), ("E", (130, 195, 260))):
        for ix, x in enumerate(xs):
            for k in range(8):
                z = 1080 + 65 * k
                instance("CrateC%s%d_%d" % (side, ix, k), "Crate", "RoomC", (x, 0, z), extra="lights 1 3")
                count += 1
                if abs(x) == 260:
                    instance("CrateC%s%d_%dUp" % (side, ix, k), "Crate", "RoomC", (x, 60, z), extra="lights 1 3")
                    count += 1
    # A spare cap on the last stack of the west column: the world loads the cap model the level
    # script hangs on the sentry's head.
    instance("SpareCap", "Cap", "RoomC", (-260, 120, 1535), extra="lights 1 3")
    count += 1
    line()

    comment("---- The yard: a field of crates on the ground (some stacked; their wood is stacked wood, which\n"
            "the navigation build keeps units out of), a row of pillars along\n"
            "its west edge, the ledge with its stairs and ladder, the tracer gun ----")
    for ix in range(8):
        for iz in range(8):
            x, z = 300 + 75 * ix, -800 + 75 * iz
            h = ground(x, z)
            instance("CrateY_%d_%d" % (ix, iz), "FieldCrate", "Yard", (x, h, z))
            count += 1
            if ix % 3 == 0 and iz % 2 == 0:
                instance("CrateY_%d_%dUp" % (ix, iz), "FieldCrateTall", "Yard", (x, h + 60, z))
                count += 1
    comment("An oil drum east of the crate field: the fourth rifle round (40 each) bursts its 150, and it goes up\n"
            "in a blast of 100 over 300.")
    instance("YardOilDrum", "OilDrum", "Yard", (900, ground(900, -860), -860),
             extra="flags 0x400000 damage 150 3 Shard_wood_01 100 300 255 -1 -1")
    count += 1
    for k in range(8):
        z = -600 + 170 * k
        instance("PillarY_%d" % k, "Pillar", "Yard", (-950, ground(-950, z), z))
        count += 1
    check_terrace()
    instance("LedgeTerrace", "Terrace", "Yard",
             ((TERRACE[0] + TERRACE[1]) / 2, TERRACE_BOTTOM, (TERRACE[2] + TERRACE[3]) / 2))
    instance("Ledge", "LedgeHigh", "Yard", (LEDGE_FOOT[0], LEDGE_BASE, LEDGE_FOOT[1]), extra="shrubs 1")
    instance("TracerGun", "AAGun", "Yard", (TRACER_AT[0], ground(*TRACER_AT), TRACER_AT[1]))
    comment("A crate behind the player's start is a climb box (instance flag 0x40000000): ACTION climbs it.")
    instance("ClimbCrate", "Crate", "Yard", (CLIMB_CRATE_AT[0], ground(*CLIMB_CRATE_AT), CLIMB_CRATE_AT[1]),
             extra="flags 0x40000000")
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
    comment("The walkway from the yard's south edge east of room B down to room A's side door (top y 0).")
    for name, model, (x0, x1, z0, z1) in (("WalkwaySouth", "WalkwaySouth", WALKWAY_SOUTH),
                                          ("WalkwayNorth", "WalkwayNorth", WALKWAY_NORTH)):
        instance(name, model, "Yard", ((x0 + x1) / 2, -WALKWAY_DEPTH, (z0 + z1) / 2))
    comment("The chimney on room C's roof carries the smoke emitter.")
    instance("ChimneyC", "Chimney", "Yard", (200, 311, 1500))
    comment("Grass tufts among the yard's shrubs in its south-west (the render effects sway them).")
    for k in range(12):
        x, z = -880 + 60 * k + 25 * (-1) ** k, -870 + 45 * k - 30 * (-1) ** k
        instance("Tuft_%d" % k, "GrassTuft", "Yard", (x, yard_height(x, z), z), turn=(0, (k * 71) % 360, 0))
    instance("YardFlag", "Flag", "Yard", (-900, ground(-900, 900), 900), extra="keyword VAMI type 3 trailing 10")
    line()
    comment("---- The vehicle yard on its apron: apron x %s..%s z %s..%s, top y %s; the lane along\n"
            "x %s; about x %s a 30-degree ramp rising north from z %s onto a deck (top y %s,\n"
            "z %s..%s) and a 50-degree slope down to z %s; a wall along x %s; a breakable fence\n"
            "across the deck at z %s ----"
            % (num(APRON[0]), num(APRON[1]), num(APRON[2]), num(APRON[3]), num(APRON_TOP), num(APRON_LANE_X),
               num(TILT_X), num(RAMP[0]), num(DECK_TOP), num(DECK_Z[0]), num(DECK_Z[1]),
               num(SLOPE_LOW_Z), num(WALL_X), num(FENCE_Z)))
    check_apron()
    instance("VehicleApron", "Apron", "Yard", ((APRON[0] + APRON[1]) / 2, APRON_BOTTOM, (APRON[2] + APRON[3]) / 2))
    at, turn = tilted(RAMP[0], RAMP[1], RAMP[2], True)
    instance("VehicleRamp", "Ramp", "Yard", at, turn=turn)
    instance("VehicleDeck", "RampDeck", "Yard", (TILT_X, APRON_TOP - 1.0, (DECK_Z[0] + DECK_Z[1]) / 2))
    at, turn = tilted(SLOPE_LOW_Z, SLOPE_ANGLE, SLOPE_LENGTH, False)
    instance("VehicleSlope", "Slope", "Yard", at, turn=turn)
    instance("VehicleWall", "Wall", "Yard", (WALL_X, APRON_TOP - 1.0, (WALL_Z[0] + WALL_Z[1]) / 2))
    for k in range(3):
        x = FENCE_X[0] + (FENCE_X[1] - FENCE_X[0]) * (k + 0.5) / 3
        instance("VehicleFence_%d" % k, "FenceBoard", "Yard", (x, DECK_TOP - 1.0, FENCE_Z), extra=FENCE_DAMAGE)
    line()
    comment("---- The train track: a bed x %s..%s z %s..%s (top y %s) beside the apron, two rails\n"
            "(tops y %s) %s apart about x %s from z %s to z %s, on a sleeper every %s ----"
            % (num(TRACK_BED[0]), num(TRACK_BED[1]), num(TRACK_BED[2]), num(TRACK_BED[3]), num(APRON_TOP),
               num(RAIL_TOP), num(RAIL_GAUGE), num(TRACK_X), num(TRACK_Z[0]), num(TRACK_Z[1]), num(SLEEPER_STEP)))
    check_track()
    instance("TrackBed", "TrackBed", "Yard",
             ((TRACK_BED[0] + TRACK_BED[1]) / 2, APRON_BOTTOM, (TRACK_BED[2] + TRACK_BED[3]) / 2))
    sleepers = int((TRACK_Z[1] - TRACK_Z[0] - SLEEPER_DEPTH) // SLEEPER_STEP) + 1
    first = (TRACK_Z[0] + TRACK_Z[1]) / 2 - (sleepers - 1) * SLEEPER_STEP / 2
    for k in range(sleepers):
        instance("TrackSleeper_%d" % k, "Sleeper", "Yard", (TRACK_X, APRON_TOP, first + k * SLEEPER_STEP))
    for side, dx in (("W", -RAIL_GAUGE / 2), ("E", RAIL_GAUGE / 2)):
        instance("TrackRail%s" % side, "Rail", "Yard",
                 (TRACK_X + dx, APRON_TOP + SLEEPER_HEIGHT, (TRACK_Z[0] + TRACK_Z[1]) / 2))
    line()
    proving_ground()
    demo_soldier()
    crawl_pipe()
    ram_course()
    apron_kerb()
    south_ground()
    comment("%d crates and pillars" % count)
    line()

    comment("---- Portals: one each way through every opening; a portal's plane faces its owner. The\n"
            "game names a portal after its owner and its place among the owner's (\"RoomA:0\"), so they\n"
            "are written owner by owner under those names, and owenv dump gives them back as written ----")
    portals = []

    def portal(opening, ident, owner, target, z, owner_south, points):
        normal_z, d = (-1, z) if owner_south else (1, -z)
        if not owner_south:
            points = list(reversed(points))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        centre = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2, z)
        radius = math.hypot(max(xs) - centre[0], max(ys) - centre[1])
        portals.append((owner, opening, "%d %s %s 0 0 %s %s %d %s sphere %s 0 expand 1" %
                        (ident, owner, target, num(normal_z), num(d), len(points),
                         " ".join(vec(*p) for p in points), vec(*centre, radius))))

    def door(z):
        return [(-DOOR_HALF, 0, z), (DOOR_HALF, 0, z), (DOOR_HALF, DOOR_TOP, z), (-DOOR_HALF, DOOR_TOP, z)]

    def window(z):
        return [(-WINDOW_HALF, WINDOW_BOTTOM, z), (WINDOW_HALF, WINDOW_BOTTOM, z), (WINDOW_HALF, WINDOW_TOP, z),
                (-WINDOW_HALF, WINDOW_TOP, z)]

    portal("door A", 1, "RoomA", "Corridor", -2200, True, door(-2200))
    portal("door A", 2, "Corridor", "RoomA", -2200, False, door(-2200))
    portal("door B", 3, "Corridor", "RoomB", -1400, True, door(-1400))
    portal("door B", 4, "RoomB", "Corridor", -1400, False, door(-1400))
    portal("window B", 5, "RoomB", "Yard", -1000, True, window(-1000))
    portal("window B", 6, "Yard", "RoomB", -1000, False, window(-1000))
    portal("door C", 7, "Yard", "RoomC", 1000, True, door(1000))
    portal("door C", 8, "RoomC", "Yard", 1000, False, door(1000))
    # The windows of rooms A and C look out into the open, which is the yard's zone (it holds the
    # outside of the buildings).
    portal("window C", 9, "RoomC", "Yard", 1600, True, window(1600))
    portal("window C", 10, "Yard", "RoomC", 1600, False, window(1600))
    portal("window A", 11, "RoomA", "Yard", -2800, False, window(-2800))
    portal("window A", 12, "Yard", "RoomA", -2800, True, window(-2800))

    def side_door(z):
        x0, x1 = SIDE_DOOR_X - DOOR_HALF, SIDE_DOOR_X + DOOR_HALF
        return [(x0, 0, z), (x1, 0, z), (x1, DOOR_TOP, z), (x0, DOOR_TOP, z)]

    # Room A's side door onto the walkway, which is the yard's zone.
    portal("side door A", 13, "RoomA", "Yard", -2200, True, side_door(-2200))
    portal("side door A", 14, "Yard", "RoomA", -2200, False, side_door(-2200))
    for owner in ("RoomA", "Corridor", "RoomB", "Yard", "RoomC"):
        mine = [(opening, text) for (o, opening, text) in portals if o == owner]
        comment("%s: %s" % (owner, ", ".join("%d %s" % (k, opening) for k, (opening, _) in enumerate(mine))))
        for k, (opening, text) in enumerate(mine):
            line("portal %s:%d %s" % (owner, k, text))
    line()

    comment("---- The game objects: the door of room B's doorway, on the corridor's side (its\n"
            "handle is a connector object): its leaf hangs on its hinge at the doorway's west post, shut\n"
            "across the doorway, and swings into the office ----")
    line("hlo DoorLeaf Corridor DoorB 1 at %g 0 -1405 stat DoorShut stattype 15 active 1 attach 1 HANDLE 0 "
         "SWITCHBUTTON" % -DOOR_HALF)
    game_objects()
    field_doors()
    ledge_ladder()
    line()

    comment("---- Lights: the sun (the first light is the sun, whatever its name), then a lamp in each room and one in the\n"
            "yard, each with its glow switched on (flags 0x10) ----")
    line("light DLGT 0 Daylight ambient 0.25 0.25 0.3 1 diffuse 1 0.95 0.85 1 angles -50 30 0 at 0 3000 0 "
         "sprite IMAGE_GLOW")
    for slot, (name, x, y, z, r, g, b) in enumerate((("LampA", 0, 250, -2500, 1, 0.85, 0.6),
                                                      ("LampB", 0, 250, -1200, 1, 0.9, 0.7),
                                                      ("LampC", 0, 250, 1300, 0.9, 0.9, 1),
                                                      ("LampYard", 200, 300, 200, 1, 1, 0.8)), start=1):
        line("light PLGT %d %s ambient 0 0 0 1 diffuse %s 1 at %s range 800 flags 0x10 glow 12 sprite IMAGE_GLOW "
             "attenuation 1 1 0" % (slot, name, vec(r, g, b), vec(x, y, z)))
    line()
    comment("---- Environment sounds: the yard's (sound/DemoYard.txt; their samples are in Demo.sch) ----")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound", "DemoYard.txt")) as sounds:
        for text in sounds.read().splitlines():
            words = text.split()
            if not words or words[0] != "snd":
                continue
            # snd SAMPLE SECOND X Y Z POSITIONAL VALUE NEAR FAR LEVEL DELAY DELAY ENABLED
            line("sound %s second %s at %s positional %s value %s distances %s delays %s enabled %s" %
                 (words[1], words[2], " ".join(words[3:6]), words[6], words[7], " ".join(words[8:11]),
                  " ".join(words[11:13]), words[13]))
    line()

    comment("---- Waypoints: a patrol loop round the yard (Y0 Y1 Y2 Y3) with a branch at Y2: 30 in\n"
            "100 on to Y3, otherwise into room C (Y5, a route through its door) and back to Y3; Y4 by the\n"
            "door is the demo's blast point; inside the loop an\n"
            "open chain (Y6 Y7 Y8) north along x -100 whose end has no next waypoint ----")
    line("waypoints 64")
    points = [("Y0", -300, -600, 1), ("Y1", 100, -600, 2), ("Y2", 160, 600, 3), ("Y3", -300, 600, 0),
              ("Y4", 0, 900, 5), ("Y5", 0, 1300, 3),
              ("Y6", -100, -300, 7), ("Y7", -100, 0, 8), ("Y8", -100, 300, -1)]
    # The east leg keeps 50 clear of the train track's bed (from x 210): a soldier's probe has a
    # radius of 35, and he swings out a little as he turns north at Y1. The branch goes straight
    # for Y5 inside room C: room C's south wall stands on that line, so the leg is routed over the
    # markers through door C; most rounds take it.
    branch_alternative, branch_percentage = 5, 30
    for index, (name, x, z, nxt) in enumerate(points):
        # The chain's end faces on the way it came.
        px, pz = (x, z) if nxt >= 0 else (points[index - 1][1], points[index - 1][2])
        nx, nz = (points[nxt][1], points[nxt][2]) if nxt >= 0 else (2 * x - px, 2 * z - pz)
        y = ground(x, z) if abs(z) <= 1000 else 0.0
        text = "waypoint \"%s\" at %s direction %s wait 1000 next %d" % (
            name, vec(x, y, z), vec(0, heading(nx - x, nz - z), 0), nxt)
        if name == "Y2":
            text += " branch %d %d" % (branch_alternative, branch_percentage)
        line(text + " modes 0 0")
    comment("The vehicles' waypoints on the proving ground: the truck's loop T0..T3 on the flat field,\n"
            "and the helicopter's patrol H0..H2 800 above it, ending on its pad HPad on the ground; on\n"
            "the yard's apron the truck's run A0..A2 up the ramp, across the deck and down the slope.")
    vehicle_points = [("T0", 3000, 0, 2000, 10), ("T1", 7000, 0, 2000, 11), ("T2", 7000, 0, 5000, 12),
                      ("T3", 3000, 0, 5000, 9), ("H0", 5000, 800, -1000, 14), ("H1", 9000, 800, -1000, 15),
                      ("H2", 9000, 800, -4000, 16), ("HPad", 5000, 0, -4000, -1),
                      ("A0", APRON_LANE_X, APRON_TOP, 300, 18), ("A1", APRON_LANE_X, APRON_TOP, 500, 19),
                      ("A2", APRON_LANE_X, APRON_TOP, 700, -1)]
    for index, (name, x, y, z, nxt) in enumerate(vehicle_points):
        # A chain's end faces on the way it came.
        if nxt >= 0:
            nx, nz = vehicle_points[nxt - len(points)][1], vehicle_points[nxt - len(points)][3]
        else:
            nx, nz = 2 * x - vehicle_points[index - 1][1], 2 * z - vehicle_points[index - 1][3]
        line("waypoint \"%s\" at %s direction %s wait 0 next %d modes 0 0" % (
            name, vec(x, y, z), vec(0, heading(nx - x, nz - z), 0), nxt))
    comment("The pooled dog's kennel D0 inside room C's door, east of the doorway, facing it\n"
            "(the level's dog spawn point places its dog here).")
    kennel_x, kennel_z = DOG_KENNEL
    line("waypoint \"D0\" at %s direction %s wait 0 next -1 modes 0 0" % (
        vec(kennel_x, 0, kennel_z), vec(0, heading(0 - kennel_x, 1000 - kennel_z), 0)))
    comment("The office ferret's post F0 in room A before its corridor door, facing the room, and his desk F1\n"
            "by the office's window, facing its door, where he stands three seconds before he goes to F0.")
    line('waypoint "F0" at 0 0 -2270 direction 0 180 0 wait 0 next -1 modes 0 0')
    line('waypoint "F1" at 0 0 -1030 direction 0 180 0 wait 3000 next 21 modes 0 0')
    comment("Navigation: cells split down to 60 wide (the unit size 15, doubled), so that a cell fits\n"
            "in every 120-wide doorway.")
    line("navigation 15 alternative 0")
    comment("Route markers (read and passed over): one in each room.")
    for index, (x, z) in enumerate(((0, -2500), (0, -1200), (0, 1300))):
        line("marker %s weights 0 0 0 0 0 costs 0 0 0 0 0 name Marker%d" % (vec(x, 0, z), index))
    line()

    comment("---- Regions: the switch's box, the yard's box, a sphere in the corridor and one at room\n"
            "C's door; the switch: the demo lever on room A's far wall, operated from its box ----")
    comment("A box region is held centred on its middle, so it is written so.")
    line('region LeverBox 0 at %s min -60 -100 -60 max 60 100 60' % vec(250, 100, -2740))
    line('region YardBox 0 at 0 150 0 min -1000 -250 -1000 max 1000 250 1000')
    line('region CorridorSphere 1 sphere %s 150' % vec(0, 100, -1800))
    line('region DoorCSphere 1 sphere %s 120' % vec(0, 100, 1000))
    # The chickens' run in the yard's west, between the target board and the patrol's Y3-Y0 leg
    # (region 4), where the demo script puts its chickens.
    line('region ChickenRun 0 at %s min -100 -150 -100 max 100 150 100' % vec(*CHICKEN_RUN))
    # The way out (region 5): the yard's south edge west of the climb crate behind the player's
    # start; the level ends the mission when the player steps into it.
    line('region YardGate 0 at %s min -70 -250 -50 max 70 250 50' % vec(*YARD_GATE))
    # The shrubs west of the player's start (region 6), where the level shows the nearest guard in
    # a split view while the player stands among them.
    line('region ShrubWatch 0 at %s min -100 -250 -80 max 100 250 80' % vec(*SHRUB_WATCH))
    # Under the yard's hut (region 7): a unit that hides there is under the hut when the level is
    # asked (event 61).
    line('region HutUnder 0 at %s min -120 -150 -120 max 120 150 120' % vec(-780, 100, 450))
    # The outpost's kill zone (region 8), which the level restricts to clearance 2.
    line('region OutpostKillZone 0 at %s min -250 -250 -250 max 250 250 250' % vec(OUTPOST_AT[0], 150, OUTPOST_AT[1]))
    # The yard's south-west corner west of the shrubs (region 9), where the player calls out the
    # squad (three of the pooled guards, who rest on the yard's west edge north of it).
    line('region SquadCall 0 at %s min -70 -250 -100 max 70 250 100' % vec(*SQUAD_CALL))
    # Round the car in the proving ground's row (region 10), where the level wakes the car and
    # sends its driver off duty, so that the player can take it.
    line('region CarStop 0 at %s min -600 -250 -600 max 600 250 600' % vec(CAR_STOP[0], 150, CAR_STOP[1]))
    # On the way to the motorbike in the row (region 11), where the level sends the bike off with
    # its rider the first time the player's soldier comes by (and throws the rider off on the way),
    # and on the way to the half-track (region 12), where the level wakes it and the plane beside it
    # and gives the player a seat in the half-track's back.
    line('region BikeWay 0 at %s min -250 -250 -250 max 250 250 250' % vec(BIKE_WAY[0], 150, BIKE_WAY[1]))
    line('region HalfTrackWay 0 at %s min -300 -250 -300 max 300 250 300'
         % vec(HALF_TRACK_WAY[0], 150, HALF_TRACK_WAY[1]))
    # The lever opens the corridor's door (object 1) when pulled. Its yaw is the way a soldier in
    # its box faces to pull it: south, towards the wall it stands on.
    line('switch "LeverA" RoomA DemoLever LeverBox at %s turn 0 180 0 objects 1 -1 value 0' % vec(250, 120, -2790))
    line()

    comment("---- Sky: fog distances, two cloud layers, the 28 colours of the day, the start time,\n"
            "dimming on, the glare factor and cosine ----")
    line("sky fog 3000 11000 fog2 2000 9000 start 9.5 dimming 1 gaps 5 6 changes 1 2 strengths 0.2 0.4 "
         "glare 30 0.8")
    line("skylayer 1 Clouds repeat 2 value 3 scroll 0.02 0 0.01 curve 0.5 height 1500")
    line("skylayer 2 CloudsHigh repeat 4 value 2 scroll 0.01 0 0.005 curve 0.3 height 3000")
    # The colours of the day, group by group at 00:00, 06:00, 12:00 and 18:00: ambient, the sun's
    # diffuse colour, horizon and fog, lens flare, and the dome from its lowest part to its top. The
    # night is dark blue, dawn and dusk warm, noon bright and blue.
    day_colours = (
        ((0.05, 0.05, 0.1), (0.25, 0.2, 0.2), (0.35, 0.35, 0.4), (0.25, 0.18, 0.18)),
        ((0.08, 0.08, 0.2), (0.9, 0.65, 0.4), (0.5, 0.5, 0.48), (0.85, 0.45, 0.3)),
        ((0.03, 0.04, 0.1), (0.75, 0.55, 0.45), (0.55, 0.6, 0.7), (0.7, 0.4, 0.3)),
        ((0.1, 0.1, 0.3), (1.0, 0.6, 0.3), (1.0, 1.0, 0.9), (1.0, 0.5, 0.2)),
        ((0.04, 0.05, 0.12), (0.9, 0.6, 0.45), (0.75, 0.8, 0.9), (0.85, 0.45, 0.3)),
        ((0.03, 0.04, 0.1), (0.6, 0.55, 0.65), (0.6, 0.7, 0.9), (0.55, 0.4, 0.5)),
        ((0.02, 0.02, 0.07), (0.35, 0.45, 0.7), (0.45, 0.6, 0.9), (0.3, 0.3, 0.55)))
    for g, keys in enumerate(day_colours):
        for k, colour in enumerate(keys):
            line("skycolour %d %d %s 1" % (g + 1, k, vec(*colour)))
    line()

    comment("---- Glass: room B's window (the pane for blasts) and room C's window, attached to room C ----")
    line("glazier 16")
    pane_values = ("colour 0.4 0.8 0.9 1 specular 1 1 1 power 16 splits 0 2 floors -100 -50 speeds 30 40 "
                   "thickness 2")
    line("pane %s points 4 %s lights 1 2 reflection 0.7 NOTEXTURE" %
         (pane_values, " ".join(vec(*p) for p in window(-1000))))
    line("pane %s points 4 %s lights 1 3 reflection 0.7 NOTEXTURE flags 8 attached RoomC" %
         (pane_values, " ".join(vec(*p) for p in window(1600))))
    comment("Emitters: chimney smoke (PT_ALPHA_SMOKE) from the top of room C's chimney, active from the\n"
            "start, in its own colour, growing from its size to its end size over its life (flags 0x39).")
    line('emitter "ChimneySmoke" 6 at 0 200 0 from -5 40 -5 to 5 60 5 size 100 endsize 300 400 growth 1.5 '
         'life 2 3 interval 0.25 0.4 instance ChimneyC flags 0x39 colour 0.85 0.85 0.85 0.7')
    line()

    comment("---- Shrubbery: two kinds; list 0 (the yard's shrubs) and list 1 (grass at the ledge's\n"
            "foot), all swaying and lit by the lights of the instance that holds them; headings about y ----")
    line("shrubkind Shrub distance 4000")
    line("shrubkind GrassTuft distance 2500")
    line("shrublist")
    shrubs = [(-900 + 60 * k, -900 + 45 * k) for k in range(12)]
    for k, (x, z) in enumerate(shrubs):
        line("shrub %s flags 0xC0000000 turn 0 0 %d scale %s" %
             (vec(x, ground(x, z), z), (k * 37) % 360, num(0.8 + 0.05 * (k % 5))))
    line("shrublist")
    grass = [(LEDGE_FOOT[0] - 80 + 40 * (k % 5), LEDGE_FOOT[1] - 170 + 30 * (k // 5)) for k in range(20)]
    for k, (x, z) in enumerate(grass):
        line("shrub %s flags 0xC0000000 turn 0 0 %d scale %s kind 1" % (vec(x, ground(x, z), z), (k * 53) % 360,
                                                       num(0.9 + 0.1 * (k % 3))))
    comment("Anti-aircraft tracers: one gun in the yard's north-west corner.")
    line("tracer %s" % vec(TRACER_AT[0], ground(*TRACER_AT) + 60, TRACER_AT[1]))
    line()

    comment("---- Cameras: the intro's; YardCam looks from the yard's south-east at room B's window,\n"
            "LedgeCam from above the ledge's top along the yard ----")
    line("camera CAMTARGPOS YardCam zone Yard at 600 400 -700 target 0 150 -1000 zoom 0 60 0 0 0")
    line("camera CAMFREE LedgeCam zone Yard at %s angles 20 90 0" % vec(LEDGE_FOOT[0], LEDGE_TOP + 200, LEDGE_TOP_Z[0]))
    comment("---- Cameras of every kind (after the intro's two, which keep their places):\n"
            "PLAYERVIEW, the start view over the yard from the south; PatrolCam, a target-position\n"
            "camera on a looping spline over the patrol loop Y0-Y3 (one segment a second) looking at\n"
            "the yard's middle; RailCam, a target-object camera looking at the player from a rail of\n"
            "the loop's chain and the branch's (Y0, Y4) within 600; ChaseCam chasing the tracer gun\n"
            "(the demo figure is not placed in the level yet); DoorCam, once only, switched in when the\n"
            "player enters the sphere at room C's door (region 3), held 3 s, with screen noise;\n"
            "ZoomCam, zooming from 70 to 30 degrees and shaking; MAP_CAMERA high over the yard ----")
    line("camera CAMFREE PLAYERVIEW zone Yard at 0 250 -950 angles 10 0 0")
    line("camera CAMTARGPOS PatrolCam zone Yard flags 0x4 at -300 0 -600 target 0 100 0 "
         "path 1 0 0 0 1")
    line("camera CAMTARGOBJ RailCam zone Yard flags 0x2004000 at -300 200 -600 look 0 60 0 "
         "rail 2 0 4 railradius 360000")
    line("camera CAMCHASEOBJ ChaseCam zone Yard flags 0x1000000 object TracerGun chase 0 150 300 "
         "look 0 50 0")
    line("camera CAMTARGPOS DoorCam zone Yard flags 0x382000 at 300 300 700 target 0 100 1000 "
         "regions 1 3 hold 3000")
    line("camera CAMFREE ZoomCam zone Yard flags 0x4C0 at 600 300 600 angles 15 225 0 "
         "zoom 500 70 70 30 2000 shake 0 4 1500")
    line("camera CAMFREE MAP_CAMERA zone Yard at 0 4000 0 angles 90 0 0")
    comment("The level's movies (data/movies): the intro, played once from its level-start trigger.")
    line("movie DemoIntro.txt")

    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        sys.exit("usage: make_demo_world.py [OUT.env.txt]  (writes the demo level's world description)")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "Demo.env.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
