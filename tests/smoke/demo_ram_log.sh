#!/usr/bin/env bash
# The kept log of the demo_ram recording (replayed byte for byte by smoke_replay_demo_ram) shows the
# player driving the row's car into the ram course: the crate on its way takes the car's impact
# through its damage callback and breaks, the wall beyond stops the car short of it, and the car
# itself takes no ram damage from either (no vehicle's contact).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player boarding 31 seat 0$/ { if (!boarding) boarding = $1 }
  / world instance .* struck by .*, broken$/ {
    if (!boarding) { print "FAIL: something broke before the car was boarded: " $0; bad = 1 }
    else if (!broken) broken = $1
  }
  / vehicle 31 rammed/ { print "FAIL: the car took ram damage from the world: " $0; bad = 1 }
  / player unit 24 at / { if (broken) { z = $8 + 0; if (z > maxz) maxz = z } }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!boarding) { print "FAIL: the car was never boarded"; bad = 1 }
    if (!broken) { print "FAIL: the crate was never struck and broken"; bad = 1 }
    if (maxz + 0 < 8900 || maxz > 9290) { print "FAIL: the car ended at z " maxz ", not stopped by the wall at 9300"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_ram log: the car boarded, the crate struck and broken, the car stopped by the wall, no ram damage"
