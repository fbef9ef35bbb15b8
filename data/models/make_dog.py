#!/usr/bin/env python3
"""Writes the guard dog's object description, figure/Dog.txt, which `owevo build` turns into
Models/Dog.evo at build time (the model the guard dog's statistics row names). Run it again after
changing this script or the skeleton in ../anims/Dog.txt, and commit the output.

    python3 make_dog.py [OUTDIR]      (default: the figure folder beside this script)

The dog is a low four-legged figure in the soldier's axes (hundredths of a metre, y up, facing +z,
its left side -x): the bones of ../anims/Dog.txt, which carry the soldier's bone names where they
play the same part so that the game's joint numbers find them (the head is joint 21, the hips 15,
the front paws the hands 5 and 6), one skin over the body, legs, neck and tail, one over the head
and muzzle, and two rigid ears. Eleven bones carry hit boxes that shots strike and nothing draws
(the skins are not struck): the body from rump to chest, the neck, the head and the legs, so a
shot's nearest joint is the part it struck. The figure's writer (make_figure.py) does the rest.
"""

import os
import sys

from make_figure import Figure, Skin, half, write_nodes

HERE = os.path.dirname(os.path.abspath(__file__))
SKELETON = os.path.join(HERE, "..", "anims", "Dog.txt")

SKINS = [("DOG BODY", "Cloth"), ("DOG HEAD", "Wood")]
# The ears: (name, parent, offset, box half sizes, texture).
RIGID = [
    ("DOG L EAR", "BIP01 HEAD", (-4, 7, 1), (1.5, 3.5, 1), "Wood"),
    ("DOG R EAR", "BIP01 HEAD", (4, 7, 1), (1.5, 3.5, 1), "Wood"),
]
# Hit boxes: bone name -> (the box's centre relative to the bone, its half sizes). The dog's bones
# rest unturned, so both are in the figure's axes. The body's boxes meet end to end from the rump
# (z -36) to the chest (z 34), the neck's and the head's carry on to the muzzle's tip.
HITBOXES = {
    "BIP01 PELVIS": ((0, 0, -4), (9, 10, 10)),
    "BIP01 SPINE": ((0, 0, -1), (9, 10, 7)),
    "BIP01 SPINE1": ((0, 0, 3), (9, 10, 7)),
    "BIP01 SPINE2": ((0, 0, 2), (10, 11, 6)),
    "BIP01 SPINE3": ((0, -2, 3), (10, 12, 7)),
    "BIP01 NECK": ((0, 2, 4), (6, 7, 6)),
    "BIP01 HEAD": ((0, 1, 8), (7, 7, 12)),
    "BIP01 L FOREARM": ((0, -9, 0), (3.5, 10, 3.5)),
    "BIP01 R FOREARM": ((0, -9, 0), (3.5, 10, 3.5)),
    "BIP01 L THIGH": ((-1, -8, 1), (5, 9, 6.5)),
    "BIP01 R THIGH": ((1, -8, 1), (5, 9, 6.5)),
}
SIDES = 6


def body_skin(dog):
    skin = Skin(dog)
    # The trunk along z, from the rump to the chest, then the neck up to the head.
    trunk = [
        (-37, 5, 6, [("BIP01 PELVIS", 1)]),
        (-30, 9, 10, [("BIP01 PELVIS", 1)]),
        (-18, 9.5, 10.5, half("BIP01 PELVIS", "BIP01 SPINE")),
        (-6, 9, 10, half("BIP01 SPINE", "BIP01 SPINE1")),
        (8, 9.5, 10.5, half("BIP01 SPINE1", "BIP01 SPINE2")),
        (20, 10.5, 12, half("BIP01 SPINE2", "BIP01 SPINE3")),
        (30, 9.5, 11, [("BIP01 SPINE3", 1)]),
        (35, 6, 7, half("BIP01 SPINE3", "BIP01 NECK")),
    ]
    skin.tube("z", trunk, SIDES, (0, 45))
    neck = [
        (30, 6, 6.5, [("BIP01 NECK", 1)]),
        (36, 5.5, 6, half("BIP01 NECK", "BIP01 HEAD")),
        (41, 5, 5.5, [("BIP01 HEAD", 1)]),
    ]
    skin.tube("z", neck, SIDES, (0, 55))
    for side, x in (("L", -8.0), ("R", 8.0)):
        front = [
            (46, 4.5, 5.5, half("BIP01 %s CLAVICLE" % side, "BIP01 %s UPPERARM" % side)),
            (36, 4, 5, [("BIP01 %s UPPERARM" % side, 1)]),
            (23, 3, 3.5, half("BIP01 %s UPPERARM" % side, "BIP01 %s FOREARM" % side)),
            (12, 2.5, 2.5, [("BIP01 %s FOREARM" % side, 1)]),
            (5, 2.5, 2.5, half("BIP01 %s FOREARM" % side, "BIP01 %s HAND" % side)),
            (0.5, 3, 4, [("BIP01 %s HAND" % side, 1)]),
        ]
        skin.tube("y", front, SIDES, (x, 23.5))
        hind = [
            (47, 5, 7, half("BIP01 PELVIS", "BIP01 %s THIGH" % side)),
            (38, 5, 6.5, [("BIP01 %s THIGH" % side, 1)]),
            (27, 3.5, 4.5, half("BIP01 %s THIGH" % side, "BIP01 %s CALF" % side)),
            (18, 2.5, 3, [("BIP01 %s CALF" % side, 1)]),
            (12, 2.5, 2.5, half("BIP01 %s CALF" % side, "BIP01 %s FOOT" % side)),
            (6, 2.5, 2.5, [("BIP01 %s FOOT" % side, 1)]),
            (0.5, 3, 4, [("BIP01 %s TOE0" % side, 1)]),
        ]
        skin.tube("y", hind, SIDES, (x, -21))
    tail = [
        (-28, 2.5, 2.5, [("BIP01 TAIL", 1)]),
        (-36, 2, 2, half("BIP01 TAIL", "BIP01 TAIL1")),
        (-47, 1, 1, [("BIP01 TAIL1", 1)]),
    ]
    skin.tube("z", tail, SIDES, (0, 49))
    return skin


def head_skin(dog):
    skin = Skin(dog)
    # The skull, then the muzzle narrowing to the nose.
    head = [
        (35, 5, 6, [("BIP01 HEAD", 1)]),
        (40, 7, 7.5, [("BIP01 HEAD", 1)]),
        (46, 6.5, 6.5, [("BIP01 HEAD", 1)]),
        (52, 4.5, 4.5, [("BIP01 HEAD", 1)]),
        (58, 3, 3.5, [("BIP01 HEAD", 1)]),
    ]
    skin.tube("z", head, SIDES, (0, 58))
    return skin


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "figure")
    os.makedirs(folder, exist_ok=True)
    dog = Figure(skeleton=SKELETON, extra_bones=[], connectors=[], skins=SKINS, rigid=RIGID, count=30)
    skins = {"DOG BODY": body_skin(dog), "DOG HEAD": head_skin(dog)}
    header = "# The guard dog (Dog), written by make_dog.py: do not edit."
    triangles = write_nodes(dog, "Dog", header, skins, dict(SKINS), RIGID, HITBOXES, os.path.join(folder, "Dog.txt"))
    print("Dog: %d skin triangles" % triangles)


if __name__ == "__main__":
    main()
