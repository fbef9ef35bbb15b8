#!/usr/bin/env bash
# The kept log of the demo_patrol recording (replayed byte for byte by smoke_replay_demo_patrol)
# shows the far yard's guard (YardGuard) walking his route from the proving ground to Y0 to its
# end: the route laid to -300 2 -600, then its end (HAS_NO_ROUTE to the same place) within 60 of
# Y0 and his waypoints taken up, with no stuck, unstick or detour line of his on the way, and no
# crate of the crate field among the models he runs into ("obstructed by" lines: the name hashes of
# FieldCrate, #0x5BD5E211, and FieldCrateTall, #0x83CFAEE0, as owhash gives them without case).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / ai YardGuard route HAS_ROUTE length [0-9]+ to -300 2 -600 / { if (!laid) laid = $1 }
  / ai YardGuard (stuck|unstick|detour) / { if (laid && !ended) { print "FAIL: " $0; bad = 1 } }
  / ai YardGuard obstructed by .*#0x(5BD5E211|83CFAEE0)( |$)/ {
    if (laid && !ended) { print "FAIL: the guard ran into a crate of the field: " $0; bad = 1 }
  }
  / ai YardGuard alertness ALARMED / { if (laid && !ended) { print "FAIL: the guard was alarmed at " $1 " on his way"; bad = 1 } }
  / ai YardGuard route HAS_NO_ROUTE length 0 to -300 2 -600 at / {
    if (laid && !ended) {
      ended = $1; x = $(NF - 2); z = $NF
      if ((x + 300) * (x + 300) + (z + 600) * (z + 600) > 3600) { print "FAIL: the route ended at " x " " z ", not at Y0"; bad = 1 }
    }
  }
  / ai YardGuard action Action : FOLLOW_WAYPOINTS / { if (ended) waypoints = $1 }
  END {
    if (!laid) { print "FAIL: the guard was never routed to Y0"; bad = 1 }
    if (laid && !ended) { print "FAIL: the guard never reached his route'"'"'s end"; bad = 1 }
    if (ended && !waypoints) { print "FAIL: the guard never took up his waypoints at Y0"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_patrol log: YardGuard routed at frame $(awk '/ ai YardGuard route HAS_ROUTE / { print $1; exit }' "$events"), at his route's end at $(awk '/ ai YardGuard route HAS_NO_ROUTE length 0 to -300 2 -600 at / { print $1; exit }' "$events") with no unstick and no crate touched"
