#!/usr/bin/env python3
"""Writes the object descriptions of the demo vehicles that need more than one box, vehicles/*.txt,
which `owevo build` turns into Models/<name>.evo at build time. Run it again after changing this
script, and commit the outputs.

    python3 make_vehicles.py [OUTDIR]      (default: the vehicles folder beside this script)

- DemoTank: the hull, the engine deck at its back and the turret on top, each a node of its own
  named as the shot zones look them up ("ENGINE", "TURRET"), so that a round striking the engine
  deck or the turret hits those zones and one striking the hull the hull's; and the two crew
  seats as connectors ("CONNECTOR_SEAT0", "CONNECTOR_SEAT1", the statistics' seat nodes), so that
  a crew boarded there is hung where it sits.
- DemoPlane: its body box, and the two wing guns as connectors 0 and 1 (named
  "CONNECTOR_GUN_L" and "CONNECTOR_GUN_R": a node is a connector by its name), turned to face
  backwards: the airplane guns fire a round from each along
  the connector's heading turned half round, that is along the plane's own heading.
- DemoTaxiPlane: a small plane a viewer can tell at a glance: the fuselage (the physics' body
  box), the wings across it (its wing box), the tailplane and the fin at its back, the nose with
  the propeller, the cockpit's glass, and the gear legs with their dark tyres; its outer sizes
  stay the plain box's.
- FuelTruck: the airfield's fuel truck: a chassis, the cab and bonnet at its front with the cab's
  glass, six dark wheels, and the fuel tank behind the cab, rounded along its edges, in a colour of
  its own; the outer sizes of the plain truck.
- Goat: the goat of the vehicle states, a body, a head and four legs, one node for each bone of
  the goat's skeleton in ../anims/Goat.txt (the rest offsets are the same), so that its
  animations (standing, grazing, the 30-frame walk, dying) move it. The goat alone faces -z (its
  left side +x), as the world turns its model half round.

Axes and units are the game's: y up, the vehicle faces +z, its left side is -x; the outer sizes
are those of the plain boxes the other demo vehicles are (stats/Shapes.txt).
"""

import os
import sys

from make_figure import box_text, num

HERE = os.path.dirname(os.path.abspath(__file__))

TRANSFORM_ANIM = 4   # object type of hierarchical objects
# The node kinds: plain rigid meshes for the tank and the plane, placed as the plain boxes of the
# other vehicles are; the goat's are of the kind a skeleton's nodes are, whose objects the world
# places turned half round (the goat's vehicle kind expects it).
GEOM_MESH, GEOM_BONE = 0, 3
# The surface of each texture's geometry: metal plate, the goat's hide as the dog's, and wood.
SURFACES = {"Metal": 2, "Cloth": 1, "Wood": 1, "Scorched": 2, "Glass": 2}
TURNED_HALF = "0 1 0 0"  # the quaternion of half a turn about y


def box(lines, lo, hi, surface):
    """A closed box between two corners, its triangles wound outwards."""
    half = [(hi[k] - lo[k]) / 2 for k in range(3)]
    box_text(lines, half, [(hi[k] + lo[k]) / 2 for k in range(3)], surface)


def write_object(record, nodes, path, geometry=GEOM_MESH):
    """nodes: (name, parent, rest position, rest quaternion, flags, boxes, texture) in index order;
    the rest position is relative to the parent and the boxes are in the node's own space."""
    lines = ["# The demo vehicle %s, written by make_vehicles.py: do not edit." % record]
    for i, (name, parent, _, _, flags, boxes, texture) in enumerate(nodes):
        lines.append(("node %s \"%s\"" % (record, name)) if i == 0 else "node \"%s\"" % name)
        lines.append("type %d" % TRANSFORM_ANIM)
        lines.append("geometry %d" % geometry)
        lines.append("index %d" % i)
        if flags:
            lines.append("flags 0x%x" % flags)
        if parent:
            lines.append("parent \"%s\"" % parent)
        if boxes:
            lines.append("texture %s" % texture)
        for lo, hi in boxes:
            box(lines, lo, hi, SURFACES[texture])
        if i == 0:
            for _, _, at, turn, _, _, _ in nodes:
                lines.append("key %s %s %s 1 1 1 %s" % (num(at[0]), num(at[1]), num(at[2]), turn))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def tank():
    # 300 wide, 200 high, 600 long: the hull ahead of the engine deck (the back 150), the turret
    # on top of the hull's front part.
    rest = (0, 0, 0)
    return [
        ("DEMOTANK", None, rest, "0 0 0 1", 0, [((-150, 0, -150), (150, 110, 300))], "Metal"),
        ("ENGINE", "DEMOTANK", rest, "0 0 0 1", 0, [((-150, 0, -300), (150, 110, -150))], "Metal"),
        ("TURRET", "DEMOTANK", rest, "0 0 0 1", 0, [((-90, 110, -60), (90, 200, 160))], "Metal"),
        # The crew's seats (the statistics' seat nodes; a node is a connector by its name): the
        # driver low in the hull's front left, his head and shoulders out of his hatch ahead of
        # the turret, and the commander standing in the turret, out of it from the waist.
        ("CONNECTOR_SEAT0", "DEMOTANK", (-70, 20, 230), "0 0 0 1", 0, [], "Metal"),
        ("CONNECTOR_SEAT1", "DEMOTANK", (0, 110, 50), "0 0 0 1", 0, [], "Metal"),
    ]


def plane():
    # The plane's body is the plain box the other vehicles are (1200 wide across the wings, 300
    # high, 1000 long); a gun on each wing 400 out, half way up, just ahead of its front.
    return [
        ("DEMOPLANE", None, (0, 0, 0), "0 0 0 1", 0, [((-600, 0, -500), (600, 300, 500))], "Metal"),
        ("CONNECTOR_GUN_L", "DEMOPLANE", (-400, 150, 510), TURNED_HALF, 0, [], "Metal"),
        ("CONNECTOR_GUN_R", "DEMOPLANE", (400, 150, 510), TURNED_HALF, 0, [], "Metal"),
    ]


def taxi_plane():
    # 1000 across the wings, 250 high, 800 long, as the plain box was; the fuselage and the wings
    # lie where the physics' two boxes are (dynamics/DemoTaxiPlane.txt), the gear legs above its
    # main wheels. The wings and the tail's surfaces are doped fabric over wood, so they stand out
    # from the metal fuselage; the propeller's two blades stand across the nose, the cockpit's
    # glass on top ahead of the wings, the tyres dark under the gear legs and the tail skid.
    body = [((-100, 100, -330), (100, 220, 340)),     # fuselage
            ((-80, 110, 340), (80, 210, 400)),        # nose
            ((-50, 140, -400), (50, 210, -330)),      # tail cone
            ((140, 30, 90), (160, 100, 110)),         # gear legs
            ((-160, 30, 90), (-140, 100, 110)),
            ((-20, 140, 400), (20, 180, 425)),        # the propeller's hub
            ((-5, 60, -375), (5, 140, -365))]         # the tail skid's strut
    surfaces = [((-500, 160, -25), (500, 185, 125)),  # wings
                ((-180, 190, -400), (180, 205, -320)),  # tailplane
                ((-8, 205, -400), (8, 250, -320)),    # fin
                ((-12, 40, 425), (12, 280, 435)),     # the propeller's blades
                ((-120, 148, 425), (120, 172, 435))]
    glass = [((-60, 220, 150), (60, 262, 300))]       # the cockpit's canopy
    tyres = [((135, 0, 65), (165, 60, 135)), ((-165, 0, 65), (-135, 60, 135)),
             ((-10, 40, -385), (10, 60, -355))]
    return [("DEMOTAXIPLANE", None, (0, 0, 0), "0 0 0 1", 0, body, "Metal"),
            ("WINGS", "DEMOTAXIPLANE", (0, 0, 0), "0 0 0 1", 0, surfaces, "Wood"),
            ("CANOPY", "DEMOTAXIPLANE", (0, 0, 0), "0 0 0 1", 0, glass, "Glass"),
            ("TYRES", "DEMOTAXIPLANE", (0, 0, 0), "0 0 0 1", 0, tyres, "Scorched")]


def fuel_truck():
    # 200 wide, 220 high, 500 long, as the plain truck: the chassis over the wheels, the cab and
    # its bonnet at the front, the tank behind the cab, rounded off along its edges and lower than
    # the cab, with its filler hatch on top; the cab's windows and the six dark wheels show which
    # end is which from any side.
    return [
        ("FUELTRUCK", None, (0, 0, 0), "0 0 0 1", 0,
         [((-95, 40, -250), (95, 70, 250)), ((-100, 70, 20), (100, 220, 170)), ((-80, 70, 170), (80, 150, 250))],
         "Metal"),
        ("TANK", "FUELTRUCK", (0, 0, 0), "0 0 0 1", 0,
         [((-90, 95, -240), (90, 165, 0)), ((-65, 70, -240), (65, 190, 0)), ((-20, 190, -150), (20, 200, -100))],
         "Cloth"),
        ("WINDOWS", "FUELTRUCK", (0, 0, 0), "0 0 0 1", 0,
         [((-85, 150, 170), (85, 205, 174)), ((-104, 150, 60), (-100, 205, 160)), ((100, 150, 60), (104, 205, 160))],
         "Glass"),
        ("WHEELS", "FUELTRUCK", (0, 0, 0), "0 0 0 1", 0,
         [((x0, 0, z0), (x0 + 14, 60, z0 + 60)) for x0 in (-104, 90) for z0 in (170, -110, -200)],
         "Scorched"),
    ]


def goat():
    # The bones' rest offsets of ../anims/Goat.txt; the body 60 long, the legs reach the ground. The
    # goat faces -z, its left side +x: the world turns a goat's model half round, so that its head
    # leads along its heading.
    return [
        ("GOAT", None, (0, 55, 0), "0 0 0 1", 0, [((-15, -12, -32), (15, 12, 32))], "Cloth"),
        ("GOAT HEAD", "GOAT", (0, 15, -35), "0 0 0 1", 0, [((-6, -6, -16), (6, 10, 2))], "Cloth"),
        ("GOAT LEG FL", "GOAT", (10, -10, -25), "0 0 0 1", 0, [((-3, -45, -3), (3, 0, 3))], "Cloth"),
        ("GOAT LEG FR", "GOAT", (-10, -10, -25), "0 0 0 1", 0, [((-3, -45, -3), (3, 0, 3))], "Cloth"),
        ("GOAT LEG RL", "GOAT", (10, -10, 25), "0 0 0 1", 0, [((-3, -45, -3), (3, 0, 3))], "Cloth"),
        ("GOAT LEG RR", "GOAT", (-10, -10, 25), "0 0 0 1", 0, [((-3, -45, -3), (3, 0, 3))], "Cloth"),
    ]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "vehicles")
    os.makedirs(folder, exist_ok=True)
    for record, nodes, geometry in (("DemoTank", tank(), GEOM_MESH), ("DemoPlane", plane(), GEOM_MESH),
                                    ("DemoTaxiPlane", taxi_plane(), GEOM_MESH), ("FuelTruck", fuel_truck(), GEOM_MESH),
                                    ("Goat", goat(), GEOM_BONE)):
        write_object(record, nodes, os.path.join(folder, record + ".txt"), geometry)
        print("%s: %d nodes" % (record, len(nodes)))


if __name__ == "__main__":
    main()
