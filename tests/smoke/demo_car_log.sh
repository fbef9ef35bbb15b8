#!/usr/bin/env bash
# The kept log of the demo_car recording (replayed byte for byte by smoke_replay_demo_car, which
# also checks the movement states in the debug lines) shows the player boarding the row's car
# through its door, seated at the animation's end, then leaving it by the car's leaving state 108
# (not at once): out after the animation, standing, running, an item in hand again and holding
# his place; the player is alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player boarding 31 seat / { if (!boarding) boarding = $1 }
  / event 28 24 31 / { if (boarding && !seated) seated = $1 }
  / grunt 24 leaving vehicle 31 state 108$/ { if (seated && !leaving) leaving = $1 }
  / event 29 24 31 / { if (leaving && !left) left = $1 }
  / grunt 24 out of vehicle 31 / {
    if (!leaving) { print "FAIL: out of the car at " $1 " without the leaving state"; bad = 1 }
    out = $1
    if ($9 != 3 || $11 != 3 || $13 < 0 || $15 != 2) { print "FAIL: out as " $0; bad = 1 }
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!boarding) { print "FAIL: the car was never boarded"; bad = 1 }
    if (!seated) { print "FAIL: the player was never seated"; bad = 1 }
    if (!leaving) { print "FAIL: the car was never left by its leaving state"; bad = 1 }
    if (!left || !out) { print "FAIL: the player never got out"; bad = 1 }
    if (left && leaving && left - leaving < 10) { print "FAIL: out " left - leaving " frames after the leaving began"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_car log: boarded through the door, seated, left by the leaving state, out on his feet"
