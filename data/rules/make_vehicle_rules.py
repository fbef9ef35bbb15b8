#!/usr/bin/env python3
"""Writes VehicleStateRules.txt: the 20 movement states of vehicles that move without physics and,
for each rule, the state it leads to. Rules 0 to 16 are the conditions tested every frame (a rule
applies when its condition holds); the same rows answer the action requests (4: stop and wait,
5: move off)."""
import os

from rule_file import write_rule_file

HERE = os.path.dirname(os.path.abspath(__file__))

STATES = ["AIRPLANE_START", "AIRPLANE_ACCELERATING", "AIRPLANE_SLOWING", "HELICOPTER_START",
          "HELICOPTER_SLOWING", "STATE_GOAT_DEAD", "STATE_GOAT_BLENDING_TO_STANDING", "STATE_GOAT_STANDING",
          "STATE_GOAT_WALKING", "STATE_GOAT_WALKING_STOPPING", "STATE_GOAT_GRAZING", "STATE_GOAT_DYING",
          "GROUND_START", "GROUND_STEER_LEFT", "GROUND_STEER_RIGHT", "GROUND_STEER_STRAIGHT",
          "GROUND_ACCELERATING", "GROUND_SLOWING", "GROUND_REVERSING", "GROUND_REVERSE_SLOWING"]

RULE_NAMES = ["AnimationDone", "Stopped", "Alive", "Dead", "Waiting", "MoveOff", "Never6", "Restless",
              "ThrottleBack", "ThrottleNotBack", "SteerLeft", "SteerNotLeft", "SteerRight", "SteerNotRight",
              "ThrottleOn", "ThrottleOff", "Never16"]

# rule: [(from states, to state), ...]
RULES = {
    0: [([6], 7), ([11], 5)],
    1: [([9], 7), ([17, 19], 12), ([2], 0), ([4], 3)],
    3: [([6, 7, 8, 9, 10], 11)],
    4: [([8], 9), ([16], 17), ([1], 2), ([18], 19)],
    5: [([7, 10], 8), ([12, 17], 16), ([0, 2], 1)],
    7: [([7], 10), ([10], 7)],
    8: [([12, 19], 18), ([16], 17)],
    9: [([18], 19)],
    14: [([12, 17], 16)],
    15: [([16], 17)],
}


def main():
    write_rule_file(os.path.join(HERE, "VehicleStateRules.txt"),
                    ["Vehicle movement states: which state each frame's conditions (rules 0 to 16) and the",
                     "action requests lead to. Written by make_vehicle_rules.py: edit the script, not this file."],
                    STATES, RULE_NAMES, [(RULE_NAMES[r], RULES[r]) for r in sorted(RULES)], states_per_line=4,
                    drop_self=False)


if __name__ == "__main__":
    main()
