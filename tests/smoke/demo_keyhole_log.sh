#!/usr/bin/env bash
# The kept log of the demo_keyhole recording (replayed byte for byte by smoke_replay_demo_keyhole)
# shows the player shutting the office door himself and then looking through its keyhole: the
# keyhole view (camera mode 16) starts only after the door reported itself shut by unit 24, and
# the chase view (mode 2) comes back; the player is alive throughout.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / event 23 1 3 24 -> / { shut = $1 }
  / camera viewport 0 mode 16$/ { if (!shut) { print "FAIL: keyhole view at " $1 " before the door was shut"; bad = 1 } keyhole = $1 }
  / camera viewport 0 mode 2$/ { if (keyhole) back = $1 }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!shut) { print "FAIL: the player never shut the office door"; bad = 1 }
    if (!keyhole) { print "FAIL: no keyhole view"; bad = 1 }
    if (keyhole && !back) { print "FAIL: the keyhole view never ended"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_keyhole log: the door shut by the player, the keyhole view from frame $(awk '/ camera viewport 0 mode 16$/ { print $1; exit }' "$events") and back to the chase view"
