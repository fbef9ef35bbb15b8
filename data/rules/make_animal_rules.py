#!/usr/bin/env python3
"""Writes AnimalStateRules.txt: the guard dog's 23 states in the table's order and the events 0 to 19
the dog code raises by number (automatically every movement step, from its movement code, or on
request from the AI), with the transitions the demo dog uses. Events and states are numbers to the
program; the names are for readers."""
import os

from rule_file import write_rule_file

HERE = os.path.dirname(os.path.abspath(__file__))

STATES = ["Null", "StandOnce", "Idle", "Walk", "WalkStop", "Run", "RunStop", "WalkB", "WalkStopB", "RunB",
          "RunStopB", "Sit", "Lie", "Wait", "Dying", "Bite", "Bark", "Sniff", "SniffLoop", "SniffAir", "Growl",
          "Whine", "WhineB"]
assert len(STATES) == 23

STANDING = [1, 2, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22]
STOPPING = [4, 6, 8, 10]
ALIVE = [s for s in range(23) if s not in (0, 14)]

# event number: (name, [(from states, to state), ...])
EVENTS = {
    0: ("AnimDone", [([1, 16, 17, 19, 20, 21, 22], 2), ([15], 6)]),
    1: ("SpeedZero", [(STOPPING, 1)]),
    2: ("Alive", []),
    3: ("Dead", [(ALIVE + [0], 14)]),
    4: ("Stand", [([3], 4), ([5], 6), ([7], 8), ([9], 10), ([18], 2)]),
    5: ("IdleNoise", [([2], 16)]),
    6: ("RunMode", [([3], 5), ([7], 9)]),
    7: ("WalkMode", [([5], 3), ([9], 7)]),
    8: ("Bite", [([1, 2, 3, 4, 5, 6, 16, 20], 15)]),
    9: ("Bark", [([1, 2], 16)]),
    10: ("SniffAir", [([1, 2], 19)]),
    11: ("Forward", [(STANDING + STOPPING, 3)]),
    12: ("Backward", [(STANDING + STOPPING, 7)]),
    13: ("Sniff", [([1, 2], 17)]),
    14: ("CallOff", [([15], 21)]),
    15: ("Growl", [([1, 2], 20)]),
    16: ("Whine", [([1, 2], 22)]),
    17: ("SniffTrail", [([1, 2], 18)]),
    18: ("Sit", [([1, 2], 11)]),
    19: ("Suspended", [([3], 4), ([5], 6), ([7], 8), ([9], 10)]),
}
EVENT_COUNT = 20


def main():
    write_rule_file(os.path.join(HERE, "AnimalStateRules.txt"),
                    ["Guard dog states: which state an event leads to from each state.",
                     "Written by make_animal_rules.py: edit the script, not this file."],
                    STATES, [EVENTS[e][0] for e in range(EVENT_COUNT)], [EVENTS[e] for e in range(EVENT_COUNT)])


if __name__ == "__main__":
    main()
