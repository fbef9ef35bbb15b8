#!/usr/bin/env bash
# The kept log of the demo_dog_shot recording (replayed byte for byte by smoke_replay_demo_dog_shot)
# shows a round on the yard's dog (44) taken as the shot reaction, not as plain damage: the hit
# zoned by the dog's nearest joint, a joint of its figure and not its root (0), with the blood
# coming out at that joint above the ground, the level told of the hurt unit (event 76), the dog
# still alive, and after the hit the dog's own alarm (event 52).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / ai hit 44 by 24 joint [0-9]+ class [0-9]+ amount [0-9]+ zoned / { if (!zoned) { zoned = $1; joint = $8 } }
  / ai blood 44 joint / { if (zoned && !blood && $6 == joint) { blood = $1; height = $11 } }
  / event 76 44 24 / { if (zoned && !hurt) hurt = $1 }
  / ai hit 44 damage .* life / { life = $NF }
  / event 1 44 / { print "FAIL: the dog was killed at " $1; bad = 1 }
  / event 52 44 / { if (hurt) alarm = $1 }
  END {
    if (!zoned) { print "FAIL: no zoned hit on the dog"; bad = 1 }
    else if (joint == 0) { print "FAIL: the hit on the dog names its root joint (0), not the part struck"; bad = 1 }
    if (zoned && !blood) { print "FAIL: no blood at the struck joint " joint; bad = 1 }
    if (blood && height + 0 < 20) { print "FAIL: the blood comes out at the ground (height " height ")"; bad = 1 }
    if (!hurt) { print "FAIL: the level never heard of the hurt dog (event 76)"; bad = 1 }
    if (life == "" || life + 0 <= 0) { print "FAIL: no life left to the dog after the hit"; bad = 1 }
    if (!alarm) { print "FAIL: the hurt dog raised no alarm"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_dog_shot log: the dog hit at joint $(awk '/ ai hit 44 by 24 / { print $8; exit }' "$events") at frame $(awk '/ ai hit 44 by 24 / { print $1; exit }' "$events"), blood there, alarm after it"
