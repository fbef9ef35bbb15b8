#!/usr/bin/env bash
# The kept log of the demo_grenade recording (replayed byte for byte by smoke_replay_demo_grenade)
# shows the player's grenade thrown: guards run from it where it lies, and it explodes once, there,
# with the grenade's blast; the player is alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / ai .* avoid grenade at / { if (!avoid) avoid = $1; for (i = 1; i <= NF; i++) if ($i == "grenade") { gx = $(i + 2); gz = $(i + 4) } }
  / weapon Grenade from 24 explodes at / {
    if (blast) { print "FAIL: the grenade exploded twice"; bad = 1 }
    blast = $1; bx = $8; bz = $10 + 0
    if ($0 !~ /blast radius 400 damage 150$/) { print "FAIL: not the grenade blast: " $0; bad = 1 }
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!avoid) { print "FAIL: no guard ran from the grenade"; bad = 1 }
    if (!blast) { print "FAIL: the grenade never exploded"; bad = 1 }
    else if (blast <= avoid) { print "FAIL: the blast at " blast " came before the guards ran from it at " avoid; bad = 1 }
    else if ((bx - gx) ^ 2 + (bz - gz) ^ 2 > 100 ^ 2) { print "FAIL: it exploded at " bx " " bz ", not where it lay (" gx " " gz ")"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_grenade log: the guards ran from the grenade, which exploded at frame $(awk '/ weapon Grenade from 24 explodes/ { print $1; exit }' "$events")"
