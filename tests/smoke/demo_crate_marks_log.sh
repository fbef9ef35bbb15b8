#!/usr/bin/env bash
# The kept log of the demo_crate_marks recording (replayed byte for byte by
# smoke_replay_demo_crate_marks) shows the player's pistol rounds marking the yard's crate field:
# at least two marks laid on surface 8 ("StackedWood"), each within the field (x 270..855, z
# -830..-245), and no mark of his on another surface.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / weapon 24 fires Pistol: / { fired++ }
  / weapon shot from 24 marks surface / {
    x = $(NF - 2) + 0; z = $NF + 0
    if ($8 != 8) { print "FAIL: a round marked surface " $8 " at " $1; bad = 1; next }
    if (x < 265 || x > 860 || z < -835 || z > -240) { print "FAIL: a mark outside the crate field at " $1; bad = 1; next }
    marks++
  }
  END {
    if (fired < 2) { print "FAIL: the player fired " fired + 0 " rounds"; bad = 1 }
    if (marks < 2) { print "FAIL: " marks + 0 " marks laid on the stacked wood"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_crate_marks log: $(grep -c " weapon shot from 24 marks surface 8 " "$events") marks on the stacked wood"
