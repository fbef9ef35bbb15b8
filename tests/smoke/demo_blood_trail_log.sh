#!/usr/bin/env bash
# The kept log of the demo_blood_trail recording (replayed byte for byte by
# smoke_replay_demo_blood_trail) shows the player wounded by his own grenade and alive, the blood
# marks he lays walking away, and a dog that finds one of those marks and walks the trail mark by
# mark to its last one. A scent line names the mark the dog is sent to and ends with where the dog
# stands: the dog that first found his blood is sent on ("follow") only to the mark laid next after
# the one it was sent to before, and only once it stands within reach (100, as the hunt reaches a
# mark, and a little for rounding) of that one. Marks are told apart by the order they were laid in
# (a mark's index is a table slot, which a later mark may take again).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  function near(x0, z0, x1, z1) { return (x0 - x1) * (x0 - x1) + (z0 - z1) * (z0 - z1) <= 105 * 105 }
  / weapon Grenade from 24 explodes at / { if (!blast) blast = $1; next }
  / event 76 24 24 / && blast && !hurt { hurt = $1; next }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1; next }
  / trace blood of 24: mark [0-9]+ at / {
    if (!hurt) { print "FAIL: a blood mark before the player was hurt at " $1; bad = 1 }
    ++laid; order[$7] = laid; x[laid] = $9; z[laid] = $10; next
  }
  / ai [A-Za-z]+ scent found [0-9]+ \(blood of 24\) at / {
    if (!($6 in order)) { print "FAIL: " $3 " found mark " $6 ", not a blood mark of the player: " $0; bad = 1; next }
    if (!found) { found = $1; dog = $3 }
    if ($3 == dog) sent = order[$6]
    next
  }
  / ai [A-Za-z]+ scent follow [0-9]+ \(blood of 24\) at / && found && $3 == dog {
    if (!($6 in order)) { print "FAIL: " dog " followed to mark " $6 ", not a blood mark of the player"; bad = 1; next }
    mark = order[$6]
    if (mark != sent + 1) {
      print "FAIL: " dog " sent from the trail'"'"'s mark " sent " to its mark " mark " at " $1 ", not the next one"; bad = 1
    } else if (!near($14, $16, x[sent], z[sent])) {
      print "FAIL: " dog " sent on to the trail'"'"'s mark " mark " at " $1 " standing at " $14 " " $16 ", short of mark " sent " at " x[sent] " " z[sent]; bad = 1
    } else {
      ++reached
      if (mark > furthest) furthest = mark
    }
    sent = mark
  }
  END {
    if (!blast) { print "FAIL: the grenade never exploded"; bad = 1 }
    if (!hurt) { print "FAIL: the blast did not hurt the player (no event 76 24 24)"; bad = 1 }
    if (laid < 5) { print "FAIL: " laid + 0 " blood marks laid, not a trail"; bad = 1 }
    if (!found) { print "FAIL: no dog found the blood trail"; bad = 1 }
    else if (reached < 5) { print "FAIL: " dog " reached " reached + 0 " of the trail'"'"'s marks in turn, not a trail walked"; bad = 1 }
    else if (furthest != laid) { print "FAIL: " dog " was sent on no further than the trail'"'"'s mark " furthest " of " laid; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_blood_trail log: $(grep -c " trace blood of 24: mark " "$events") blood marks; $(awk '/ scent found [0-9]+ \(blood of 24\)/ { print $3 " found the blood at " $1; exit }' "$events"); $(grep -c " scent follow [0-9]* (blood of 24)" "$events") marks followed"
