#!/usr/bin/env bash
# The kept log of the Level14_kneel recording (replayed byte for byte by smoke_replay_Level14_kneel)
# shows a follower on his knees: the companion Pellam (86) kneels with the player and, without
# rising (no other movement mode for him after it), walks after him and holds more than 300 from
# where he knelt, within 150 of the player's last logged place.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  function far(x, z, px, pz, r) { return (x - px) ^ 2 + (z - pz) ^ 2 > r * r }
  / player unit 85 at / { px = $6; pz = $8 }
  / ai unit86 mode 1 at / { if (!knelt) { knelt = $1; kx = $7; kz = $9 }; next }
  / ai unit86 mode [0-9] at / { if (knelt && !held) { print "FAIL: Pellam rose (" $0 ")"; bad = 1 } }
  / ai unit86 action Action : HOLD_POSITION at / {
    if (knelt && !held && far($9, $11, kx, kz, 300)) { held = $1; hx = $9; hz = $11 }
  }
  END {
    if (!knelt) { print "FAIL: Pellam never knelt"; exit 1 }
    if (!held) { print "FAIL: Pellam knelt at " knelt " and never came to a hold away from there"; exit 1 }
    if (far(hx, hz, px, pz, 150)) { print "FAIL: he holds at " hx " " hz ", the player at " px " " pz; exit 1 }
    exit bad
  }' "$events" || exit 1
echo "Level14_kneel log: Pellam knelt with the player and followed him on his knees"
