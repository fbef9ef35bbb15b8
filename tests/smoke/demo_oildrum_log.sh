#!/usr/bin/env bash
# The kept log of the demo_oildrum recording (replayed byte for byte by smoke_replay_demo_oildrum)
# shows the oil drum's life (150) taken by the pistol's rounds (25) one at a time, and the drum
# going up once, on the round after its life reached nothing; the player is alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  BEGIN { life = 150 }
  / object oil drum at .* hit for 25: life / {
    if (up) { print "FAIL: the drum hit at " $1 " after it blew up"; bad = 1 }
    life -= 25
    if ($NF + 0 != life) { print "FAIL: life " $NF " at " $1 ", expected " life; bad = 1 }
    hits++
  }
  / object oil drum blows up at / {
    if (up) { print "FAIL: the drum blew up twice"; bad = 1 }
    if (life != 0) { print "FAIL: the drum blew up at " $1 " with life " life " left"; bad = 1 }
    up = $1
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (hits != 6) { print "FAIL: " hits " rounds took the life of the drum before the last"; bad = 1 }
    if (!up) { print "FAIL: the drum never blew up"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_oildrum log: six rounds took the drum's life, the seventh blew it up at frame $(awk '/ object oil drum blows up/ { print $1; exit }' "$events")"
