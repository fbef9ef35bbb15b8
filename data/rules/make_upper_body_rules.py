#!/usr/bin/env python3
"""Writes UpperBodyStateRules.txt: the soldier's 43 upper-body states in the table's order and the
38 rules (0 to 37) the soldier code tests every frame or asks for by number, with the transitions
the demo soldiers use. States and rules are numbers to the program; the names are for readers."""
import os

from rule_file import write_rule_file

HERE = os.path.dirname(os.path.abspath(__file__))
RULE_COUNT = 38

STATES = ["Relaxed", "AimA", "AimB", "AimHeldA", "AimHeldB", "AimTurnA", "AimTurnB", "KeepLayerA", "Strafe",
          "KeepLayerB", "ReloadA", "ReloadB", "StopSignal", "KeepLayerC", "WeaponDown", "KeepLayerD",
          "KeepLayerE", "KeepLayerF", "KeepLayerG", "CommsA", "CommsB", "CrawlCommsA", "CrawlCommsB",
          "DiscardKneeling", "DiscardCrawling", "Throw", "Salute", "LookBack", "LookLeft", "LookRight",
          "LookOver", "LookOverProne", "Lighter", "PushDoor", "HoldBox", "LinkOfficer", "AimC", "AimD",
          "ReloadC", "AimE", "Spanner", "BikeTurnBack", "Cleared"]
assert len(STATES) == 43

AIM = [1, 2, 3, 4, 5, 6, 36, 37, 39]
ONE_SHOTS = [12, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 40]

# rule number: (name, [(from states, to state), ...])
RULES = {
    0: ("WeaponLowered", [(AIM, 0)]),
    1: ("LayerDone", [(ONE_SHOTS, 0), ([9], 0), ([10, 11, 38], 1)]),
    2: ("LeaderLeft", [([35], 0)]),
    3: ("WeaponRaised", [([0], 1)]),
    5: ("WeaponRaisedHeld", [([0], 2)]),
    6: ("ItemChanged", [(AIM + [10, 11, 38, 14, 25, 40], 0)]),
    # A throw: the trigger held winds the arm up (7, the throw's speed grows), let go it throws
    # (8: the use animation; the item leaves the hand at frame 2.4), and the arms come down once
    # it has left.
    7: ("Throw", [([0, 1, 2], 7)]),
    8: ("TriggerReleased", [([7], 8)]),
    9: ("ThrowDone", [([8, 25, 39], 0)]),
    # A reload from the aim states, and from the relaxed arms (a weapon held low is reloaded in
    # the first reload state, and the arms come up when it has played).
    10: ("Reload", [([0, 1, 3, 5], 10), ([2, 4, 6], 11), ([36, 37], 38)]),
    11: ("Strike", [([0], 40)]),
    14: ("RadioOn", [([0], 19)]),
    15: ("RadioOff", []),
    16: ("AntiTankEmpty", [([36, 37], 0)]),
    17: ("Prone", [([30], 31)]),
    18: ("Crouched", []),
    19: ("Upright", [([31], 30)]),
    20: ("StopSignal", [([0], 12)]),
    21: ("Running", []),
    22: ("UseComms", [([0], 19)]),
    23: ("Salute", [([0], 26)]),
    30: ("PushDoor", [([0], 33)]),
    31: ("BigParcel", [([0], 34)]),
    32: ("NoBigParcel", [([34], 0)]),
    33: ("Stance", []),
    34: ("AimingView", []),
    35: ("Clear", [(list(range(1, 42)), 0)]),
    36: ("CrewAim", [([0], 1)]),
    37: ("CrewRest", [(AIM, 0)]),
}


def main():
    write_rule_file(os.path.join(HERE, "UpperBodyStateRules.txt"),
                    ["Upper-body states of the soldiers: which state of the arms a rule leads to from each state.",
                     "Written by make_upper_body_rules.py: edit the script, not this file."],
                    STATES, [RULES[r][0] if r in RULES else "Rule%d" % r for r in range(RULE_COUNT)],
                    [RULES[r] for r in sorted(RULES)])


if __name__ == "__main__":
    main()
