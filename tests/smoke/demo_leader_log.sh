#!/usr/bin/env bash
# The kept log of the demo_leader recording (replayed byte for byte by smoke_replay_demo_leader)
# shows the squad's two men (49, 50) linked to their leader (48) by the level, the leader killed,
# and on his death each man released from him, before the level hears of the death (event 1).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / script UnitSetFollowLeader \(unit 49, unit 48\) / { if (!l49) l49 = $1 }
  / script UnitSetFollowLeader \(unit 50, unit 48\) / { if (!l50) l50 = $1 }
  / ai leader 48 releases 49$/ { if (l49 && !r49) r49 = $1 }
  / ai leader 48 releases 50$/ { if (l50 && !r50) r50 = $1 }
  / ai leader (49|50) releases / { print "FAIL: a follower led someone: " $0; bad = 1 }
  / event 1 48 / { if (!dead) { dead = $1; freed = (r49 && r50) } }
  / event 1 (49|50) / { print "FAIL: a follower died at " $1; bad = 1 }
  END {
    if (!l49 || !l50) { print "FAIL: the level did not link both men to their leader"; bad = 1 }
    if (!dead) { print "FAIL: the leader was not killed"; bad = 1 }
    if (dead && !freed) { print "FAIL: the leader died without releasing both his followers first"; bad = 1 }
    if (dead && (r49 != dead || r50 != dead)) { print "FAIL: the followers were not released on the frame the leader died"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_leader log: the leader killed at frame $(awk '/ event 1 48 / { print $1; exit }' "$events"), both followers released"
