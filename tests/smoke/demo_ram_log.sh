#!/usr/bin/env bash
# The kept log of the demo_ram recording (replayed byte for byte by smoke_replay_demo_ram) shows the
# player driving the row's car into the ram course and then into the lorry's way: the crate takes
# the car's impact through its damage callback and breaks, the wall stops the car short of it,
# and neither costs the car life (its first ram starts from its full 500); the lorry driving into
# it rams both, each slice applying its vehicle's share (the car's by the lorry, the lorry's by
# the car's driver, the player).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player boarding 31 seat 0$/ { if (!boarding) boarding = $1 }
  / world instance .* struck by .*, broken$/ {
    if (!boarding) { print "FAIL: something broke before the car was boarded: " $0; bad = 1 }
    else if (!broken) broken = $1
  }
  / player unit 24 at / { if (broken && !car) { z = $8 + 0; if (z > maxz) { maxz = z; maxAt = $1 } } }
  / object vehicle 31 rammed: / {
    if (!car) {
      car = $1
      if ($9 != "33," || $11 != "500.00" || $13 + 0 >= $11 + 0) { print "FAIL: the car'"'"'s first ram: " $0; bad = 1 }
    }
  }
  / object vehicle 33 rammed: / { if (!lorry) { lorry = $1; if ($9 != "24,") { print "FAIL: the lorry'"'"'s ram: " $0; bad = 1 } } }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!boarding) { print "FAIL: the car was never boarded"; bad = 1 }
    if (!broken) { print "FAIL: the crate was never struck and broken"; bad = 1 }
    if (maxz + 0 < 8900 || maxz > 9290) { print "FAIL: the car ended at z " maxz + 0 ", not stopped by the wall at 9300"; bad = 1 }
    if (!car || !lorry) { print "FAIL: the lorry and the car never rammed each other"; bad = 1 }
    if (car && car < maxAt) { print "FAIL: the car was rammed before it reached the wall"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_ram log: the crate broken, the car stopped by the wall at full life, then car and lorry rammed"
