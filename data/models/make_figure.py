#!/usr/bin/env python3
"""Writes the demo figure's object descriptions, figure/Figure.txt and its two level-of-detail
objects figure/FigureLod1.txt and figure/FigureLod2.txt, which `owevo build` turns into
Models/Figure.evo, FigureLod1.evo and FigureLod2.evo at build time, and the same figure as the
uniforms' body meshes, figure/Body_Guard.txt and Body_Officer.txt. Run it again after changing
this script or the skeleton in ../anims/Figure.txt, and commit the outputs.

    python3 make_figure.py [OUTDIR]      (default: the figure folder beside this script)

The figure is the game's soldier: 44 nodes in one list. The bones and their rest offsets are read
from the animation description (../anims/Figure.txt), so the animations and the object share one
skeleton; a few more bones (finger, head and toe ends), five connectors (both hands, hat, back and
the breathing ribcage), two skins (body and head) and eight rigid pieces (helmet, belt, pack,
pouches, radio and the two eyelids the blink turns) follow. Seven bones (head, chest, hips, thighs
and calves) carry hit boxes that shots strike and nothing draws. The three objects have the same nodes; only the skins' triangle counts
differ (rings of 8, 6 and 4 sides, the last without the in-between rings).

Axes and units are the animations': hundredths of a metre, y up, the figure faces +z, its left
side is -x. The skeleton's bones carry the rest turns of ../anims/Figure.txt (the limb bones
turned so that their third axis runs down the limb); every other node rests unturned relative to
its parent. Offsets and skin points are worked out in the figure's axes and turned into each
node's space when written.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKELETON = os.path.join(HERE, "..", "anims", "Figure.txt")

TRANSFORM_ANIM = 4   # object type of hierarchical, animated objects
GEOM_MESH, GEOM_SKIN, GEOM_BONE = 0, 2, 3
DRAWS_SKINS = 0x8000  # a bone the skins follow (the skinned pass is drawn)

# Bones the animations do not key, and the connectors: (name, parent, offset).
EXTRA_BONES = [
    ("BIP01 HEADNUB", "BIP01 HEAD", (0, 22, 0)),
    ("BIP01 L FINGER0", "BIP01 L HAND", (0, -5, 0)),
    ("BIP01 R FINGER0", "BIP01 R HAND", (0, -5, 0)),
    ("BIP01 L TOE0NUB", "BIP01 L TOE0", (0, 0, 6)),
    ("BIP01 R TOE0NUB", "BIP01 R TOE0", (0, 0, 6)),
]
CONNECTORS = [
    ("BIP01 RIBCAGE CONNECTOR", "BIP01 SPINE2", (0, 1, 0)),
    ("BIP01 R HAND CONNECTOR", "BIP01 R HAND", (0, -6, 2)),
    ("BIP01 L HAND CONNECTOR", "BIP01 L HAND", (0, -6, 2)),
    ("BIP01 HAT CONNECTOR", "BIP01 HEAD", (0, 16, 0)),
    ("BIP01 BACK CONNECTOR", "BIP01 SPINE2", (0, 4, -16)),
]
# Rigid pieces: (name, parent, offset, box half sizes, texture); the box is centred on the node.
RIGID = [
    ("FIGURE HELMET", "BIP01 HEAD", (0, 17, 0), (10.5, 5, 11.5), "Metal"),
    ("FIGURE BELT", "BIP01 PELVIS", (0, -6, 0), (16, 3, 11), "Wood"),
    ("FIGURE PACK", "BIP01 SPINE2", (0, 6, -15), (11, 13, 4.5), "Cloth"),
    ("FIGURE L POUCH", "BIP01 PELVIS", (-12, -9, 10), (3, 4, 2), "Wood"),
    ("FIGURE R POUCH", "BIP01 PELVIS", (12, -9, 10), (3, 4, 2), "Wood"),
    ("FIGURE RADIO", "FIGURE PACK", (7, 22, 0), (0.6, 10, 0.6), "Metal"),
    # The eyelids the blink key animation turns (rigid, so they show against the head).
    ("BIP01 L EYELID", "BIP01 HEAD", (-3.3, 6, 9.6), (1.7, 0.9, 0.6), "Metal"),
    ("BIP01 R EYELID", "BIP01 HEAD", (3.3, 6, 9.6), (1.7, 0.9, 0.6), "Metal"),
]
SKINS = [("FIGURE BODY", "Cloth"), ("FIGURE HEAD", "Wood")]
# Hit boxes: a ray strikes no skin, so a few bones carry a box that shots hit: bone name -> (the
# box's centre in the bone's own space, its half sizes). They are never drawn and take no part in
# sweeps (collision kind 0), so soldiers look and move as before; a limb bone's third axis runs
# down the limb. The chest's box reaches from the top of the hips' box to the bottom of the head's
# (the neck), so that the body has no slice between boxes where a round passes through.
HITBOXES = {
    "BIP01 HEAD": ((0, 10, 1), (10, 12, 11)),
    "BIP01 SPINE2": ((0, 3, 0), (17, 29, 11)),
    "BIP01 PELVIS": ((0, -3, 0), (16, 11, 11)),
    "BIP01 L THIGH": ((0, 0, 21), (7, 7, 21)),
    "BIP01 R THIGH": ((0, 0, 21), (7, 7, 21)),
    "BIP01 L CALF": ((0, 0, 21), (6, 6, 21)),
    "BIP01 R CALF": ((0, 0, 21), (6, 6, 21)),
}


def read_skeleton(path):
    """(name, parent, offset, rest turn angles) of each bone line."""
    bones = []
    with open(path) as source:
        for line in source:
            words = line.split("#")[0].split()
            if not words or words[0] != "bone":
                continue
            p, o = words.index("parent"), words.index("offset")
            angles = tuple(float(v) for v in words[o + 5:o + 8]) if "rot" in words[o + 4:o + 5] else (0.0, 0.0, 0.0)
            bones.append((" ".join(words[1:p]), " ".join(words[p + 1:o]), tuple(float(v) for v in words[o + 1:o + 4]),
                          angles))
    return bones


IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def rows_of_angles(angles):
    """The rows the game's key reader makes of a turn in degrees (x, y, z), applied about y, then
    x, then z: the game builds the turn by mixing a matrix's columns and reads its quaternion,
    whose matrix is the transpose of the one built."""
    ax, ay, az = angles
    m = [list(r) for r in IDENTITY]

    def mix(a, b, degrees, sign):
        if degrees == 0:
            return
        c, s = math.cos(math.radians(degrees)), sign * math.sin(math.radians(degrees))
        for r in range(3):
            first, second = m[r][a], m[r][b]
            m[r][a] = c * first + s * second
            m[r][b] = c * second - s * first

    mix(0, 2, ay, -1)
    mix(1, 2, ax, 1)
    mix(0, 1, az, 1)
    return tuple(tuple(round(m[c][r], 9) for c in range(3)) for r in range(3))


def times(a, b):
    """a then b for row vectors."""
    return tuple(tuple(sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)) for r in range(3))


def transposed(a):
    return tuple(tuple(a[c][r] for c in range(3)) for r in range(3))


def into(rows, v):
    """A figure-axes vector in the space whose rows (in figure axes) are given."""
    return tuple(sum(v[k] * rows[i][k] for k in range(3)) for i in range(3))


def quaternion(rows):
    """(x, y, z, w) whose game matrix has these rows: the game reads the quaternion of the
    transposed rows (largest of w, x, y, z first)."""
    m = transposed(rows)
    trace = m[0][0] + m[1][1] + m[2][2]
    if trace > 0:
        s = math.sqrt(trace + 1) * 2
        return ((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25 * s)
    if m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2
        return (0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s)
    if m[1][1] > m[2][2]:
        s = math.sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2
        return ((m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s)
    s = math.sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2
    return ((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[0][1] - m[1][0]) / s)


def num(value, places=4):
    text = (("%%.%df" % places) % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Figure:
    """The nodes of a skinned figure: the skeleton's bones (read from an animation description),
    further bones, connectors, the skins (hung on the root) and the rigid pieces, in that order."""

    def __init__(self, skeleton=SKELETON, extra_bones=EXTRA_BONES, connectors=CONNECTORS, skins=SKINS,
                 rigid=RIGID, count=44):
        self.nodes = []  # (name, parent, offset, geometry, flags)
        rest = {}  # a bone's rest turn relative to its parent
        for name, parent, offset, angles in read_skeleton(skeleton):
            self.nodes.append((name, None if parent == "NULL" else parent, offset, GEOM_BONE, DRAWS_SKINS))
            rest[name] = rows_of_angles(angles)
        for name, parent, offset in extra_bones:
            self.nodes.append((name, parent, offset, GEOM_BONE, DRAWS_SKINS))
        for name, parent, offset in connectors:
            flags = DRAWS_SKINS if "RIBCAGE" in name else 0
            self.nodes.append((name, parent, offset, GEOM_BONE, flags))
        for name, _ in skins:
            self.nodes.append((name, "BIP01", (0, 0, 0), GEOM_SKIN, 0))
        for name, parent, offset, _, _ in rigid:
            self.nodes.append((name, parent, offset, GEOM_MESH, 0))
        assert len(self.nodes) == count, len(self.nodes)
        self.index = {n[0]: i for i, n in enumerate(self.nodes)}
        self.position = {}
        self.turn = {}  # a node's rest turn in the figure's axes
        for name, parent, offset, _, _ in self.nodes:
            base = self.position[parent] if parent else (0.0, 0.0, 0.0)
            self.position[name] = tuple(b + o for b, o in zip(base, offset))
            self.turn[name] = times(rest.get(name, IDENTITY), self.turn[parent] if parent else IDENTITY)

    def rest_key(self, name, parent, offset):
        """The node's rest key relative to its parent: position and quaternion."""
        parent_turn = self.turn[parent] if parent else IDENTITY
        return into(parent_turn, offset), quaternion(times(self.turn[name], transposed(parent_turn)))

    def bone(self, name):
        return self.index[name]


class Skin:
    """Skin vertices (influences in bone space) and triangles wound so that (b - a) x (c - a)
    points out of the piece, which is the side the game draws."""

    def __init__(self, figure):
        self.figure = figure
        self.vertices = []   # [(bone, (x, y, z), weight, (u, v), (nx, ny, nz))]
        self.faces = []

    def vertex(self, point, normal, uv, bones):
        influences = []
        for name, weight in bones:
            origin = self.figure.position[name]
            local = tuple(p - o for p, o in zip(point, origin))
            influences.append((self.figure.bone(name), local, weight, uv, normal))
        self.vertices.append(influences)
        return len(self.vertices) - 1

    def face(self, a, b, c, inside):
        pa, pb, pc = (self.point(i) for i in (a, b, c))
        u = [pb[k] - pa[k] for k in range(3)]
        v = [pc[k] - pa[k] for k in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        centre = [(pa[k] + pb[k] + pc[k]) / 3 - inside[k] for k in range(3)]
        if sum(n[k] * centre[k] for k in range(3)) < 0:
            b, c = c, b
        self.faces.append((a, b, c))

    def point(self, i):
        # The object-space point of a skin vertex (its first influence moved back out of bone space).
        bone, local = self.vertices[i][0][0], self.vertices[i][0][1]
        origin = self.figure.position[self.figure.nodes[bone][0]]
        return tuple(l + o for l, o in zip(local, origin))

    def tube(self, axis, rings, sides, centre):
        """A closed tube along axis 'y' or 'z' through rings of (along, radius a, radius b, bones);
        the rings sit around centre (the two coordinates off the axis)."""
        def place(along, a, b, angle):
            ca, sa = math.cos(angle), math.sin(angle)
            if axis == "y":
                return (centre[0] + a * ca, along, centre[1] + b * sa), (ca, 0.0, sa)
            return (centre[0] + a * ca, centre[1] + b * sa, along), (ca, sa, 0.0)

        def middle(along):
            return (centre[0], along, centre[1]) if axis == "y" else (centre[0], centre[1], along)

        indices = []
        for r, (along, a, b, bones) in enumerate(rings):
            row = []
            for s in range(sides):
                angle = 2 * math.pi * (s + 0.5) / sides
                point, normal = place(along, a, b, angle)
                row.append(self.vertex(point, normal, (s / sides, r / (len(rings) - 1)), bones))
            indices.append(row)
        for r in range(len(rings) - 1):
            inside = middle((rings[r][0] + rings[r + 1][0]) / 2)
            for s in range(sides):
                a, b = indices[r][s], indices[r][(s + 1) % sides]
                c, d = indices[r + 1][(s + 1) % sides], indices[r + 1][s]
                self.face(a, b, c, inside)
                self.face(a, c, d, inside)
        step = 1 if rings[-1][0] > rings[0][0] else -1
        for end, inward in ((0, step), (len(rings) - 1, -step)):
            along, _, _, bones = rings[end]
            cap_normal = (0.0, -inward, 0.0) if axis == "y" else (0.0, 0.0, -inward)
            cap = self.vertex(middle(along), cap_normal, (0.5, 0.5), bones)
            inside = middle(along + inward * 2.0)
            for s in range(sides):
                self.face(cap, indices[end][s], indices[end][(s + 1) % sides], inside)

    def text(self, lines):
        for influences in self.vertices:
            lines.append("skinvertex")
            for bone, local, weight, (u, v), normal in influences:
                # Points and normals go into the bone's turned space.
                turn = self.figure.turn[self.figure.nodes[bone][0]]
                x, y, z = into(turn, local)
                nx, ny, nz = into(turn, normal)
                lines.append("influence %d %s %s %s %s %s %s %s %s %s" % (
                    bone, num(x), num(y), num(z), num(weight), num(u), num(v), num(nx), num(ny), num(nz)))
        for a, b, c in self.faces:
            lines.append("skinface %d %d %d" % (a, b, c))


def half(a, b):
    return [(a, 0.5), (b, 0.5)]


def body_skin(figure, sides, detail):
    skin = Skin(figure)
    # Rings marked False are left out of the coarsest object.
    torso = [
        (86, 15, 10, [("BIP01 PELVIS", 1)], True),
        (100, 14, 9, half("BIP01 PELVIS", "BIP01 SPINE"), False),
        (115, 14, 9, [("BIP01 SPINE1", 1)], True),
        (130, 16, 11, half("BIP01 SPINE2", "BIP01 RIBCAGE CONNECTOR"), False),
        (145, 17, 10, [("BIP01 SPINE3", 1)], True),
        (153, 9, 7, half("BIP01 SPINE3", "BIP01 NECK"), True),
    ]
    skin.tube("y", [r[:4] for r in torso if detail or r[4]], sides, (0, 0))
    for side, x in (("L", -18.0), ("R", 18.0)):
        arm = [
            (157, 5.5, 5.5, [("BIP01 %s UPPERARM" % side, 1)], True),
            (140, 5, 5, [("BIP01 %s UPPERARM" % side, 1)], False),
            (125, 4.5, 4.5, half("BIP01 %s UPPERARM" % side, "BIP01 %s FOREARM" % side), True),
            (112, 4, 4, [("BIP01 %s FOREARM" % side, 1)], False),
            (101, 3.5, 3.5, half("BIP01 %s FOREARM" % side, "BIP01 %s HAND" % side), True),
            (94, 3.5, 2, [("BIP01 %s HAND" % side, 1)], False),
            (88, 2.5, 1.5, [("BIP01 %s FINGER0" % side, 1)], True),
        ]
        skin.tube("y", [r[:4] for r in arm if detail or r[4]], sides, (x, 0))
        lx = -10.0 if side == "L" else 10.0
        leg = [
            (93, 8, 8, [("BIP01 %s THIGH" % side, 1)], True),
            (70, 7, 7, [("BIP01 %s THIGH" % side, 1)], False),
            (48, 5.5, 5.5, half("BIP01 %s THIGH" % side, "BIP01 %s CALF" % side), True),
            (28, 5.5, 5.5, [("BIP01 %s CALF" % side, 1)], False),
            (9, 4, 4, [("BIP01 %s CALF" % side, 1)], True),
        ]
        skin.tube("y", [r[:4] for r in leg if detail or r[4]], sides, (lx, 0))
        foot = [
            (-5, 4.5, 3.5, [("BIP01 %s FOOT" % side, 1)], True),
            (7, 4.5, 3, half("BIP01 %s FOOT" % side, "BIP01 %s TOE0" % side), False),
            (18, 4, 2.5, [("BIP01 %s TOE0" % side, 1)], True),
        ]
        skin.tube("z", [r[:4] for r in foot if detail or r[4]], sides, (lx, 3.5))
    return skin


def head_skin(figure, sides, detail):
    skin = Skin(figure)
    head = [
        (150, 4.5, 4.5, [("BIP01 NECK", 1)], True),
        (160, 5, 5, half("BIP01 NECK", "BIP01 HEAD"), False),
        (166, 8.5, 9.5, [("BIP01 HEAD", 1)], True),
        (176, 9, 10, [("BIP01 HEAD", 1)], False),
        (184, 6, 7, [("BIP01 HEAD", 1)], True),
    ]
    skin.tube("y", [r[:4] for r in head if detail or r[4]], sides, (0, 0.5))
    return skin


def box_text(lines, h, centre=(0, 0, 0), surface=None):
    # The eight corners and twelve triangles of a box centred on the node (or on a point of its
    # space), wound outwards as the skins are; each face of the given surface, when one is given.
    corners = [(x, y, z) for z in (-h[2], h[2]) for y in (-h[1], h[1]) for x in (-h[0], h[0])]
    for x, y, z in corners:
        lines.append("vertex %s %s %s %s %s" % (num(x + centre[0]), num(y + centre[1]), num(z + centre[2]),
                                                "1" if x > 0 else "0", "1" if y > 0 else "0"))
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 4, 6, 2), (1, 3, 7, 5), (0, 1, 5, 4), (2, 6, 7, 3)]
    for quad in quads:
        for a, b, c in ((quad[0], quad[1], quad[2]), (quad[0], quad[2], quad[3])):
            pa, pb, pc = corners[a], corners[b], corners[c]
            u = [pb[k] - pa[k] for k in range(3)]
            v = [pc[k] - pa[k] for k in range(3)]
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            if sum(n[k] * (pa[k] + pb[k] + pc[k]) for k in range(3)) < 0:
                b, c = c, b
            lines.append("face %d %d %d" % (a, b, c) + ("" if surface is None else " %d" % surface))


def quoted(name):
    return '"%s"' % name


def write_object(figure, record, sides, detail, path):
    skins = {"FIGURE BODY": body_skin(figure, sides, detail), "FIGURE HEAD": head_skin(figure, sides, detail)}
    header = "# The demo figure (%s), written by make_figure.py: do not edit." % record
    return write_nodes(figure, record, header, skins, dict(SKINS), RIGID, HITBOXES, path)


def write_nodes(figure, record, header, skins, textures, rigid_pieces, hitboxes, path):
    """Writes the figure's object description: each node, its skin, rigid box or hit box, and the
    skeleton record's rest keys on the first node. Answers the skins' triangle count."""
    rigid = {r[0]: r for r in rigid_pieces}
    lines = [header]
    for i, (name, parent, offset, geometry, flags) in enumerate(figure.nodes):
        if i == 0:
            lines.append("node %s %s" % (record, quoted(name)))
        else:
            lines.append("node %s" % quoted(name))
        lines.append("type %d" % TRANSFORM_ANIM)
        lines.append("geometry %d" % geometry)
        lines.append("index %d" % i)
        if flags:
            lines.append("flags 0x%x" % flags)
        if parent:
            lines.append("parent %s" % quoted(parent))
        if geometry == GEOM_SKIN:
            lines.append("texture %s" % textures[name])
            skins[name].text(lines)
        elif name in hitboxes:
            lines.append("undrawn")
            lines.append("collision 0")
            box_text(lines, hitboxes[name][1], hitboxes[name][0])
        elif geometry == GEOM_MESH:
            lines.append("texture %s" % rigid[name][4])
            lines.append("collision 4")
            box_text(lines, rigid[name][3])
            lines.append("trees 0")
        if i == 0:
            # The skeleton record: every node's rest key, by node index.
            for node, node_parent, node_offset, _, _ in figure.nodes:
                (x, y, z), (qx, qy, qz, qw) = figure.rest_key(node, node_parent, node_offset)
                lines.append("key %s %s %s 1 1 1 %s %s %s %s" % (num(x), num(y), num(z), num(qx, 7), num(qy, 7),
                                                                 num(qz, 7), num(qw, 7)))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return sum(len(s.faces) for s in skins.values())


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "figure")
    os.makedirs(folder, exist_ok=True)
    figure = Figure()
    # The figure, its two level-of-detail objects, and the body meshes the demo uniforms name
    # ("<body>_<mesh>": the guard's and the officer's), the figure at full detail under their names.
    for record, sides, detail in (("Figure", 8, True), ("FigureLod1", 6, True), ("FigureLod2", 4, False),
                                  ("Body_Guard", 8, True), ("Body_Officer", 8, True)):
        triangles = write_object(figure, record, sides, detail, os.path.join(folder, record + ".txt"))
        print("%s: %d skin triangles" % (record, triangles))


if __name__ == "__main__":
    main()
