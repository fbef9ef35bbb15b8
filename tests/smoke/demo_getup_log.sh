#!/usr/bin/env bash
# The kept log of the demo_getup recording (replayed byte for byte by smoke_replay_demo_getup)
# shows the row's motorbike rider thrown off his bike into a rag doll, and later getting up from
# it once it rests: lying face down, by the face-down state 152; he stays alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / grunt 36 knocked out of vehicle 35: rag doll$/ { if (!down) down = $1 }
  / event 80 36 / { if (down && !told) told = $1 }
  / grunt 36 gets up: / {
    if (!down) { print "FAIL: up at " $1 " without a knock-down"; bad = 1 }
    up = $1
    if ($0 !~ /rag doll at rest, face down, state 152$/) { print "FAIL: got up as " $0; bad = 1 }
  }
  / event 1 36 / { print "FAIL: the rider died at " $1; bad = 1 }
  END {
    if (!down) { print "FAIL: the rider was never knocked out into a rag doll"; bad = 1 }
    if (!told) { print "FAIL: the level never heard of the knock-out (event 80)"; bad = 1 }
    if (!up) { print "FAIL: the rider never got up"; bad = 1 }
    if (up && down && up - down < 10) { print "FAIL: up " up - down " frames after the knock-down: the body never fell"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_getup log: the rider thrown off into a rag doll, up from his face once it rested"
