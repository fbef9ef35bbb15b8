#!/usr/bin/env bash
# The kept log of the demo_open_door recording (replayed byte for byte by
# smoke_replay_demo_open_door) shows the office's ferret (unit 50) dealing with the door the player
# left open to its end: the player opens it (state 0 by unit 24), the ferret's open-door behaviour
# starts after that, and the ferret himself shuts the door (states 1 and 3 by unit 50) while the
# behaviour still runs, without having recognised or attacked the player first.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / event 23 1 0 24 -> / { opened = $1 }
  / ai behaviour started 50 BEHAVIOUR_SPOT_OPEN_DOOR$/ { if (opened) spot = $1 }
  / ai recognised 50 24$/ { if (spot && !shut) { print "FAIL: the ferret recognised the player at " $1 " before he shut the door"; bad = 1 } }
  / ai behaviour started 50 BEHAVIOUR_(DEFENCE|ATTACK)$/ { if (spot && !shut) { print "FAIL: the ferret turned to " $NF " at " $1 " before he shut the door"; bad = 1 } }
  / event 23 1 1 50 -> / { if (spot && !stopped) closing = $1 }
  / event 23 1 3 50 -> / { if (closing) shut = $1 }
  / ai behaviour stopped 50 BEHAVIOUR_SPOT_OPEN_DOOR$/ { if (spot) stopped = $1 }
  END {
    if (!opened) { print "FAIL: the player never opened the office door"; bad = 1 }
    if (!spot) { print "FAIL: the ferret never took up the open door"; bad = 1 }
    if (!closing) { print "FAIL: the ferret never began to shut the door while on it"; bad = 1 }
    if (closing && !shut) { print "FAIL: the door the ferret closed never reported itself shut"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_open_door log: opened by the player at $(awk '/ event 23 1 0 24 -> / { print $1; exit }' "$events"), shut by the ferret at $(awk '/ event 23 1 3 50 -> / { print $1; exit }' "$events")"
