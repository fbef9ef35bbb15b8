#!/usr/bin/env bash
# The kept log of the demo_ladder recording (replayed byte for byte by smoke_replay_demo_ladder,
# which also checks the climb's movement states in the debug lines) shows the player mounting the
# ledge's ladder at its foot, up at its head (his feet 138.5 above the foot), mounting it again
# from the top and standing at its foot once more; the player is alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player mount ladder [0-9]+ end 0$/ { if (!foot) foot = $1 }
  / player mount ladder [0-9]+ end 1$/ { if (!foot) { print "FAIL: mounted at the top at " $1 " before the foot"; bad = 1 } top = $1 }
  / player unit 24 at / {
    y = $7 + 0
    if (foot && !top && y > 140) up = $1
    if (top && y < 10) down = $1
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!foot) { print "FAIL: the ladder was never mounted at its foot"; bad = 1 }
    if (!up) { print "FAIL: the player never reached the ladder'"'"'s head"; bad = 1 }
    if (!top) { print "FAIL: the ladder was never mounted from the top"; bad = 1 }
    if (!down) { print "FAIL: the player never came back down"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_ladder log: mounted at the foot, up at the head, mounted from the top and down again"
