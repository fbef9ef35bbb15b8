#!/usr/bin/env bash
# The kept log of the demo_car_away recording (replayed byte for byte by smoke_replay_demo_car_away,
# whose first replay also finds the monitor's "vehicle 31: left the world's bounds ...; switched
# off" debug line) shows the player boarding the row's car and seated in it, then driven in it past
# the ram course and beyond the proving ground's north edge (z 10000), below the ground he left,
# alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player boarding 31 seat / { if (!boarding) boarding = $1 }
  / event 28 24 31 / { if (boarding && !seated) seated = $1 }
  / player unit 24 at / { if (seated && $8 > 10000 && $7 < -100 && !beyond) beyond = $1 }
  / event 29 24 31 / { print "FAIL: the player left the car at " $1; bad = 1 }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!boarding) { print "FAIL: the car was never boarded"; bad = 1 }
    if (!seated) { print "FAIL: the player was never seated"; bad = 1 }
    if (!beyond) { print "FAIL: the car never fell beyond the north edge"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_car_away log: boarded, seated, driven off the proving ground's north edge"
