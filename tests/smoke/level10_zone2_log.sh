#!/usr/bin/env bash
# The kept log of the Level10_zone2 recording (replayed byte for byte by
# smoke_replay_Level10_zone2) shows camp zone 2 in play: the level switches the guard 188 and the
# warner 205 on as the player enters it, 188 sees the player and turns alert at his post, 205 warns
# the player in region 8 (line 802), and both go off again when he is back in zone 1.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  BEGIN {
    n = split("script HLOActivate (object 188)|ai seen 188 fills 160|ai unit188 alertness ALERT at -2000 0 300|" \
              "script UnitSayDefault (unit 205, sound 802,|script HLODeactivate (object 188)", want, "|")
    step = 1
  }
  # The level start switches 188 off before any of this: only what follows it counts.
  $1 > 3 && step <= n && index($0, want[step]) { at[step] = $1; step++ }
  END {
    if (step <= n) { print "FAIL: the log lacks \"" want[step] "\" after the steps before it"; exit 1 }
    print "Level10_zone2 log: 188 on at " at[1] ", sees the player at " at[2] ", warned at " at[4] ", off at " at[5]
  }' "$events"
