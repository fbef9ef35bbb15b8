#!/usr/bin/env bash
# The kept log of the demo_blood_trail recording (replayed byte for byte by
# smoke_replay_demo_blood_trail) shows the player wounded by his own grenade and alive, the blood
# marks he lays walking away, and a dog that finds one of those marks and follows the trail on from
# it: each scent line names a mark index that the log last gave to a blood mark of his.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / weapon Grenade from 24 explodes at / { if (!blast) blast = $1; next }
  / event 76 24 24 / && blast && !hurt { hurt = $1; next }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1; next }
  / trace blood of 24: mark [0-9]+ at / {
    if (!hurt) { print "FAIL: a blood mark before the player was hurt at " $1; bad = 1 }
    blood[$7] = 1; ++laid; next
  }
  / ai [A-Za-z]+ scent found [0-9]+ \(blood of 24\)/ {
    if (!($6 in blood)) { print "FAIL: " $3 " found mark " $6 ", not a blood mark of the player: " $0; bad = 1 }
    else if (!found) { found = $1; dog = $3 }
    next
  }
  / ai [A-Za-z]+ scent follow [0-9]+ \(blood of 24\)/ && found && $3 == dog {
    if (!($6 in blood)) { print "FAIL: " dog " followed to mark " $6 ", not a blood mark of the player"; bad = 1 }
    else if (!follow) follow = $1
  }
  END {
    if (!blast) { print "FAIL: the grenade never exploded"; bad = 1 }
    if (!hurt) { print "FAIL: the blast did not hurt the player (no event 76 24 24)"; bad = 1 }
    if (laid < 3) { print "FAIL: " laid + 0 " blood marks laid, not a trail"; bad = 1 }
    if (!found) { print "FAIL: no dog found the blood trail"; bad = 1 }
    if (!follow) { print "FAIL: the dog that found the blood did not follow it"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_blood_trail log: $(grep -c " trace blood of 24: mark " "$events") blood marks; $(awk '/ scent found [0-9]+ \(blood of 24\)/ { print $3 " found the blood at " $1; exit }' "$events")"
