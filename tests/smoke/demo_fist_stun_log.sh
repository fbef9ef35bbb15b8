#!/usr/bin/env bash
# The kept log of the demo_fist_stun recording (replayed byte for byte by smoke_replay_demo_fist_stun)
# shows the player's fist blow on the seated guard (23) taken through the hit rules: a blow, not a
# strangle, landing on his back (quadrant 2), stunning him with his life untouched, and the level
# told of the stun (event 76 with the guard and the player).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / grunt 24 blow rule [0-9]+ at 23$/ { if (!blow) blow = $1 }
  / ai strangle 24 23 / { print "FAIL: the guard was strangled at " $1; bad = 1 }
  / grunt 24 blow misses 23/ { print "FAIL: the blow missed at " $1; bad = 1 }
  / ai hit 23 by 24 joint [0-9]+ class 14 / { if (blow && !fist) fist = $1 }
  / event 76 23 24 0 / { if (fist && !told) told = $1 }
  / ai hit 23 damage .* quadrant 2 stun 1 life / { if (fist) { stun = $1; life = $NF } }
  / event 1 23 / { print "FAIL: the guard was killed at " $1; bad = 1 }
  END {
    if (!blow) { print "FAIL: the player never struck at the guard"; bad = 1 }
    if (!fist) { print "FAIL: no fist blow reached the guard"; bad = 1 }
    if (!told) { print "FAIL: the level never heard of the stun (event 76)"; bad = 1 }
    if (!stun) { print "FAIL: the blow did not stun the guard from behind"; bad = 1 }
    if (stun && life + 0 != 150) { print "FAIL: the stunning blow took life (" life " left)"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_fist_stun log: the guard stunned from behind by the fist at frame $(awk '/ event 76 23 24 0 / { print $1; exit }' "$events")"
