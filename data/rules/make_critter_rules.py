#!/usr/bin/env python3
"""Writes CritterStateRules.txt: the critters' eight states and the dead state 31, and the actions
0 to 7 the critter code asks for by number (0 animation finished, 1 stop, 2 walk, 3 run, 4 to 6
the idle variations, 7 strike). The states between 8 and 30 are unused names that keep the dead
state at its number."""
import os

from rule_file import write_rule_file

HERE = os.path.dirname(os.path.abspath(__file__))

STATES = ["Standing", "StandingOnce", "Walking", "Running", "Idle1", "Idle2", "Idle3", "Dying"]
STATES += ["Unused%d" % n for n in range(8, 31)] + ["Dead"]
assert len(STATES) == 32 and STATES[31] == "Dead"

ACTIONS = {
    0: ("AnimDone", [([1], 0), ([7], 31)]),
    1: ("Stop", [([2, 3, 4, 5, 6], 0)]),
    2: ("Walk", [([0, 1, 3], 2)]),
    3: ("Run", [([0, 1, 2, 4, 5, 6], 3)]),
    4: ("Idle1", [([0], 4)]),
    5: ("Idle2", [([0], 5)]),
    6: ("Idle3", [([0], 6)]),
    7: ("Strike", [([0, 1, 2, 3, 4, 5, 6], 7)]),
}


def main():
    write_rule_file(os.path.join(HERE, "CritterStateRules.txt"),
                    ["Critter states: which state an action leads to from each state.",
                     "Written by make_critter_rules.py: edit the script, not this file."],
                    STATES, [ACTIONS[a][0] for a in range(len(ACTIONS))], [ACTIONS[a] for a in range(len(ACTIONS))],
                    names_per_line=max(1, len(ACTIONS)))


if __name__ == "__main__":
    main()
