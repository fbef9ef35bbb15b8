#!/usr/bin/env bash
# The kept log of the demo_crawl recording (replayed byte for byte by smoke_replay_demo_crawl) shows
# the player crawling under the yard's pipe: his lines hold him in crawl mode (0) south of the pipe
# (z 840) and then north of it, every crawling line between the walls' ends (x -625..-495), and he
# is neither killed nor seen into an alarm on the way.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / player unit 24 at / && $NF == 0 && $8 > 600 {
    x = $6; z = $8
    if (x < -625 || x > -495) { print "FAIL: crawling at x " x " z " z ", outside the gap"; bad = 1 }
    if (z < 840 && !south) south = $1
    if (z > 880 && south && !north) north = $1
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  / ai alarm on/ { print "FAIL: the alarm went up at " $1; bad = 1 }
  END {
    if (!south) { print "FAIL: never crawling south of the pipe"; bad = 1 }
    if (!north) { print "FAIL: never crawled through to the pipe'"'"'s north"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_crawl log: crawling south of the pipe at frame $(awk '/ player unit 24 at / && $NF == 0 && $8 > 600 && $8 < 840 { print $1; exit }' "$events"), through it by frame $(awk '/ player unit 24 at / && $NF == 0 && $8 > 880 { print $1; exit }' "$events")"
