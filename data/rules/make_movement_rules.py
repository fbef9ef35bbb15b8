#!/usr/bin/env python3
"""Writes MovementStateRules.txt: the soldier's 345 movement states in the table's order (named
after the animation of each row; a name used again carries its state number) and the 334 rules
the soldier code asks for by number, with the transitions the demo soldiers use. Rules no demo
soldier takes stay without entries (every request of them is refused)."""
import os

from rule_file import write_rule_file
import re

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "objects", "MovementStates.cpp")
RULE_COUNT = 334

STANDING = [0, 1, 2, 3]
TURNS = [5, 6]
CROUCHED = [17, 18, 19, 20]
PRONE = [78, 79, 80, 81]
IN_VEHICLE = [63, 64, 65, 68, 69, 70, 71, 72]
STRANGLING = [140, 142, 146]
STRANGLED = [141, 143, 147, 165, 166]
BOARDING = [107, 163, 201, 205, 343]
# Getting out by the kind's animation played backwards (car, lorry, half-track, plane, field car)
# and vaulting out of a half-track's back.
LEAVING = [108, 164, 202, 206, 344, 117]
RIDING = [101, 102, 103, 105, 162, 252]

# rule number: (name, [(from states, to state), ...])
RULES = {
    0: ("AnimationDone", [([55, 56], 57), ([61, 62], 3), ([95], 97), ([145], 3), ([167], 79), ([25], 18), ([26], 18), ([28], 3), ([29], 31), ([30], 3), ([32, 33, 34, 35], 153),
                          ([153, 152], 3), ([41, 42, 43, 44, 45, 46, 47, 48], 31), ([84], 31), ([76], 79), ([77], 3),
                          ([94, 96], 97), ([97], 98), ([98], 3), ([135], 3), ([172], 171), ([173], 3),
                          ([134], 3), ([200], 3), ([160], 3), ([243, 244], 3), ([208, 209], 3), ([221], 3), ([222], 3), ([325], 3), ([129], 3), ([211], 3), ([228], 3), ([230], 3), ([233], 3), ([127], 3), ([340, 341], 79), ([136], 137), ([137], 138), ([4], 3), ([207], 3), ([274], 3), ([115], 3),
                          ([149, 150], 102), (BOARDING, 68),
                          ([118, 192, 246, 203, 339, 223], 3), ([202], 3), ([144, 168], 3),
                          # The hold taken, the strangler squeezes and the victim struggles (part B).
                          ([140], 142), ([141], 143),
                          # Up from lying flat on the back, standing again.
                          ([281], 3)]),
    1: ("Stop", [([9], 10), ([10], 3), ([13], 14), ([14], 3), ([15], 16), ([16], 3), ([21], 22), ([22], 18),
                 ([23], 24), ([24], 18), ([82, 83], 79)]),
    2: ("Fall", [(STANDING + [9, 13, 15], 27)]),
    3: ("Land", [([27], 28)]),
    173: ("LadderStop", [([58, 59], 57)]),
    54: ("MountLadderBottom", [(STANDING + TURNS + [9, 10, 13, 14], 55)]),
    55: ("MountLadderTop", [(STANDING + TURNS + [9, 10, 13, 14], 56)]),
    56: ("ClimbUp", [([57, 59], 58)]),
    57: ("ClimbDown", [([57, 58], 59)]),
    59: ("LeaveLadderBottom", [([57, 58, 59], 61)]),
    60: ("LeaveLadderTop", [([57, 58, 59], 62)]),
    27: ("StopTurning", [(TURNS, 3), ([19, 20], 18), ([80, 81], 79)]),
    33: ("TurnLeft", [(STANDING + [10, 14, 16], 5), ([6], 5), ([17, 18, 20], 19), ([78, 79, 81], 80)]),
    34: ("TurnRight", [(STANDING + [10, 14, 16], 6), ([5], 6), ([17, 18, 19], 20), ([78, 79, 80], 81)]),
    # The computer's walk along a route (asked for every frame it steers) in the unit's own
    # posture: a kneeling unit (a companion that takes his leader's stance) walks kneeling, a
    # crawling one crawls.
    28: ("WalkOn", [(STANDING + TURNS + [10], 9), (CROUCHED + [22], 21), (PRONE, 82)]),
    29: ("WalkOnBackwards", [(STANDING + TURNS + [16], 15), (CROUCHED + [24], 23), (PRONE, 83)]),
    38: ("Backwards", [(STANDING + TURNS + [9, 10, 13, 14, 16], 15), (CROUCHED + [21, 22, 24], 23),
                       (PRONE + [82], 83)]),
    44: ("Forwards", [(STANDING + TURNS + [10, 14, 15, 16], 9), (CROUCHED + [22, 23, 24], 21),
                      (PRONE + [83], 82)]),
    78: ("WalkMode", [([13, 14], 9), (CROUCHED, 3), ([21], 9), ([79], 77)]),
    79: ("RunMode", [([9, 10], 13), ([21], 13)]),
    80: ("CrawlMode", [(STANDING + CROUCHED, 76)]),
    81: ("KneelMode", [(STANDING, 17), ([9, 13], 21), ([79], 18)]),
    121: ("FallAsleep", [(STANDING, 133), ([171, 172], 174)]),
    122: ("WakeUp", [([133], 134), ([174], 171)]),
    158: ("FallAsleepSeated", [(STANDING + [171, 172], 174)]),
    172: ("StandFree", [(TURNS + [9, 10, 13, 14, 15, 16], 3)]),
    300: ("Roll", [(CROUCHED + [21], 25), ([23], 26)]),
    301: ("Jump", [(STANDING, 94), ([9], 95), ([13], 96)]),
    302: ("Climb", [(STANDING, 135)]),
    303: ("KnockDown", [(STANDING + [9, 13, 15], 32)]),
    304: ("Die", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 41), (CROUCHED + [21], 41), (PRONE + [82], 84),
                  ([171, 172, 174, 133], 31)]),
    305: ("Sit", [(STANDING, 172)]),
    306: ("Sleep", [([171, 172], 174), (STANDING, 133)]),
    307: ("Wake", [([174], 171), ([133], 134)]),
    308: ("StandUp", [([171, 172, 174], 173)]),
    # The seat table's sit-down (walked there, or placed at once) and stand-up.
    156: ("SitDown", [(STANDING + TURNS + [9, 10], 172)]),
    316: ("SitDownAtOnce", [(STANDING + TURNS + [9, 10, 13, 14], 172)]),
    # The alternative sit-downs of a soldier flagged for them (the script row UnitSetFlagF): the
    # demo figure has one seated pose, which they share.
    163: ("SitDownAlt", [(STANDING + TURNS + [9, 10], 172)]),
    317: ("SitDownAtOnceAlt", [(STANDING + TURNS + [9, 10, 13, 14], 172)]),
    157: ("GetUp", [([171, 172, 174], 173)]),
    309: ("Surrender", [(STANDING + [9, 13, 15], 136)]),
    # The arrest: the soldier an arrest takes puts his hands up.
    124: ("Arrested", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 136)]),
    # A guard dog's seizure pulls the soldier into the savaged state, which loops while the dog
    # holds him; once no dog holds him (the automatic rule 188) he stands again.
    147: ("SavagedByDog", [(STANDING + TURNS + CROUCHED + PRONE + [9, 10, 13, 14, 15, 16, 21, 22, 82, 83], 160)]),
    188: ("LetGoByDog", [([160], 3)]),
    310: ("PickUp", [(STANDING, 200)]),
    269: ("Settle", [([9], 10), ([13], 14), ([15], 16), ([21], 22)]),
    330: ("WakeFromSuspension", [([337, 342], 3)]),
    # The local player's context actions: lock picking, pocket picking, the climb, the pick-ups and
    # the crawling rolls.
    108: ("LockPickStart", [(STANDING + CROUCHED + [9, 10, 13, 14], 119)]),
    109: ("LockPickLoop", [([119, 120], 120)]),
    110: ("LockPickStandUp", [([75, 119, 120, 121], 3)]),
    # The wire cutters' timed cut: kneel to the fence (111), cut on in the loop state while held (112), stand up
    # when done or let go (113).
    111: ("WireCutStart", [(STANDING + CROUCHED + [9, 10, 13, 14], 122)]),
    112: ("WireCutLoop", [([122, 123], 123)]),
    113: ("WireCutEnd", [([122, 123, 124], 3)]),
    141: ("PickPocketStart", [(STANDING + CROUCHED + [9, 10, 13, 14], 154)]),
    142: ("PickPocketLoop", [([154, 155], 155)]),
    143: ("PickPocketDone", [([154, 155], 3)]),
    144: ("PickPocketCancel", [([154, 155], 3)]),
    # The strangle from behind: the attacker takes hold (128), the victim is held (129).
    128: ("Strangle", [(STANDING + TURNS + [9, 10, 13, 14], 140)]),
    129: ("Strangled", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 141)]),
    # The hold ends: let go lifeless (130: the victim slumps, the strangler lets go) or the victim
    # breaks away (131: he turns free, the strangler staggers back).
    130: ("LetGoLifeless", [(STRANGLED, 167), (STRANGLING, 144)]),
    131: ("BreakAway", [(STRANGLED, 145), (STRANGLING, 168)]),
    123: ("ClimbBox", [(STANDING + [9, 10, 13, 14], 135)]),
    202: ("PickUpStanding", [(STANDING + [9, 10, 13, 14], 200)]),
    201: ("PickUpKneeling", [(CROUCHED, 200)]),
    184: ("PickUpProne", [(PRONE, 200)]),
    328: ("RollLeft", [(PRONE, 341)]),
    327: ("RollRight", [(PRONE, 340)]),
    # Vehicles: getting in (61), the seat states (driving 63, steering 64, standing at a gun 65,
    # sitting 68), getting out (71) and jumping down from a lorry's back (190).
    61: ("EnterVehicle", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16] + CROUCHED + BOARDING, 63)]),
    62: ("ManGun", [(IN_VEHICLE, 65)]),
    63: ("ManTurret", [(IN_VEHICLE, 65)]),
    # The driver's throttle: let go (64) and opened (65); a motorbike's rider idles astride and
    # rides upright once the throttle opens.
    64: ("Drive", [(IN_VEHICLE, 63), ([101, 102, 105, 162], 103)]),
    65: ("Steer", [(IN_VEHICLE, 64), ([103, 252], 102)]),
    66: ("Ride", [(IN_VEHICLE, 68)]),
    71: ("LeaveVehicle", [(IN_VEHICLE + LEAVING, 3)]),
    190: ("JumpDown", [(IN_VEHICLE, 3)]),
    # Boarding by the kind's animation (car, lorry, half-track, drivable plane; a field car is
    # boarded at once); the seat is taken when it ends. The rule numbers are the program's
    # boarding table's.
    174: ("BoardCar", [(STANDING + TURNS, 107)]),
    175: ("BoardLorry", [(STANDING + TURNS, 163)]),
    211: ("BoardHalfTrack", [(STANDING + TURNS, 201)]),
    180: ("BoardPlane", [(STANDING + TURNS, 205)]),
    # Leaving by the kind's animation from the seat states (the program's leaving table; a field
    # car's crew gets out at once), and a half-track's passenger vaulting over its side.
    183: ("LeaveCar", [(IN_VEHICLE, 108)]),
    191: ("LeaveLorry", [(IN_VEHICLE, 164)]),
    # A half-track's driver and gunner get out by its own animation, played forwards; its end
    # takes them out (the completion of rule 0).
    212: ("LeaveHalfTrack", [(IN_VEHICLE, 202)]),
    192: ("LeavePlane", [(IN_VEHICLE + [213, 216], 206)]),
    106: ("VaultOut", [(IN_VEHICLE, 117)]),
    # Blows: the fist's or knife's punch standing (107; also the computer's automatic blow before
    # its target), an armed blow (215) and a chop from behind (232, automatic); a blow taken from
    # the front (326) or from behind (187), and the stun of a fist (200); each stands again at
    # its end.
    107: ("Punch", [(STANDING, 118)]),
    215: ("ArmedBlow", [(STANDING, 192)]),
    232: ("ChopFromBehind", [(STANDING, 246)]),
    326: ("PunchedFront", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 203)]),
    187: ("PunchedBehind", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 339)]),
    200: ("Stunned", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16, 203, 339], 223)]),
    # Astride a motorbike: the rider sits in its idle state.
    92: ("BoardBike", [(STANDING + TURNS + [9, 10, 13, 14, 15, 16], 103)]),
    # Off the motorbike from the rider's states (turning, jumping, idle, backing up).
    93: ("LeaveBike", [([101, 102, 103, 105], 3)]),
    # The rider's kicks to the left and to the right from his riding states; when the kick's
    # animation ends he rides upright again.
    136: ("KickLeft", [(RIDING, 149)]),
    137: ("KickRight", [(RIDING, 150)]),
    # A small object picked up and put down standing (the levels' telephone and carried objects);
    # the soldier stands again when the animation ends.
    229: ("PickUpObject", [(STANDING + TURNS, 243)]),
    230: ("PutDownObject", [(STANDING + TURNS, 244)]),
    # A switch pressed standing (the switch manager's switches); the soldier stands again when
    # the animation ends.
    46: ("PressSwitch", [(STANDING + TURNS, 4)]),
    # A lever pulled down and pushed back up standing (the levels' generator switches).
    194: ("PullLever", [(STANDING + TURNS, 208)]),
    195: ("PushLever", [(STANDING + TURNS, 209)]),
    # Getting out of a seat (the bomber's crew), the fire extinguisher's start and end, and the
    # lighter used standing.
    214: ("GetOutOfSeat", [(STANDING + TURNS, 228)]),
    217: ("ExtinguisherStart", [(STANDING + TURNS, 231)]),
    # The spray loops in its own state: the timed action counts its time while the soldier is out
    # of the starting state 231.
    218: ("ExtinguisherSpray", [([231, 232], 232)]),
    219: ("ExtinguisherEnd", [([231, 232], 233)]),
    116: ("UseLighter", [(STANDING + TURNS, 127)]),
    # Mending a vehicle standing: the start, the work looping in its own state (the timed action
    # counts its time out of the starting state 249) and the end, back to standing.
    235: ("FixVehicleStart", [(STANDING + TURNS, 249)]),
    236: ("FixVehicle", [([249, 250], 250)]),
    237: ("FixVehicleEnd", [([249, 250], 3)]),
    # A ticket or pass shown standing (the train level's ticket for the collector).
    209: ("ShowPass", [(STANDING + TURNS, 222)]),
    # An officer looks a shown pass over standing (the ID check's examination, and a checkpoint
    # guard arriving at a truck's cab); the check waits while he is in that state.
    216: ("ExaminePass", [(STANDING + TURNS + [9, 10, 13, 14], 230)]),
    # The rope signal (the night escape): reach for the rope (311), pull on while held (319), let
    # go (312); a single pull of the rope once the signal is made (204).
    311: ("RopeSignalStart", [(STANDING + TURNS + CROUCHED, 324)]),
    319: ("RopeSignalLoop", [([324, 217], 217)]),
    312: ("RopeSignalEnd", [([324, 217], 325)]),
    # The knife used on the uniform (the roll-call level), standing.
    118: ("UseKnifeOnUniform", [(STANDING + TURNS, 129)]),
    # Working at a wireless set standing (the roll-call level's gramophone, busted by the player
    # and mended by its guard, who may still be walking as he arrives); the level hears the
    # animation's end and the soldier stands again.
    208: ("TuneRadio", [(STANDING + TURNS + [9, 10, 13, 14], 221)]),
    204: ("PullRope", [(STANDING + TURNS + CROUCHED + [325], 217), ([217], 217)]),
    # A steam valve turned standing, and a ticket bought at a counter (the station's valve and
    # clerk); the soldier stands again when the animation ends.
    193: ("TurnSteamValve", [(STANDING + TURNS, 207)]),
    260: ("BuyTicket", [(STANDING + TURNS, 274)]),
    # The plunger of a detonator pushed down, from standing or from the kneel the detonator is set
    # down in (the demolition level's charge); the level hears the animation's end and the soldier
    # stands again.
    104: ("PlungeDetonator", [(STANDING + TURNS + CROUCHED, 115)]),
    # Getting up from lying flat on the back (the chase level's courtyard guard, laid flat by its
    # scene); the level hears the animation's end and hands him back his senses.
    268: ("GetUpFromBack", [([280], 281)]),
}


def state_names():
    rows = re.findall(r"},\s*//\s*(\d+)\s+(.+?)\s*$", open(TABLE).read(), re.M)
    assert [int(n) for n, _ in rows] == list(range(345)), "the table's rows are numbered 0 to 344"
    seen = set()
    names = []
    for number, name in rows:
        name = "NONE" if name == "(none)" else name.upper().replace(" ", "_")
        if name in seen:
            name = "%s_%d" % (name, int(number))
        seen.add(name)
        names.append(name)
    return names


def main():
    names = state_names()
    write_rule_file(os.path.join(HERE, "MovementStateRules.txt"),
                    ["Movement states of the soldiers: which state a requested rule leads to from each state.",
                     "Written by make_movement_rules.py: edit the script, not this file."],
                    names, [RULES[r][0] if r in RULES else "Rule%d" % r for r in range(RULE_COUNT)],
                    [RULES[r] for r in sorted(RULES)], states_per_line=4, drop_self=False)


if __name__ == "__main__":
    main()
