#!/usr/bin/env bash
# dead_player_falls_log.sh EVENTS...: each kept log shows its player killed where nothing but the
# damage brings him down (Level08_checkpoint: his truck burning under him, out of it dead;
# Level22_fall: the fall's region kills him on his feet): after his death (event 1 for the unit
# player 0 controls) his body falls ("grunt ID falls dead from state S: rag doll") into the dead
# state 31, and no standing, walking or running state (0 to 16) follows it.
set -euo pipefail
status=0
for events in "$@"; do
  [ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
  awk -v name="$(basename "$events" .events)" '
    / player 0 controls unit / { unit = $NF }
    $2 == "event" && $3 == 1 && $4 == unit && !died { died = $1 }
    died && / grunt [0-9]+ falls dead from state [0-9]+: rag doll$/ && $3 == unit { fell = $1 }
    died && / player unit [0-9]+ dead in state / && $4 == unit {
      last = $NF
      if (fell && $NF <= 16) { print "FAIL: " name ": the dead player took state " $NF " at " $1; bad = 1 }
    }
    END {
      if (!died) { print "FAIL: " name ": the player did not die"; bad = 1 }
      if (!fell) { print "FAIL: " name ": the dead player did not fall"; bad = 1 }
      if (last != 31) { print "FAIL: " name ": the dead player does not end in state 31 (last " last ")"; bad = 1 }
      if (!bad) print name ": the player died at " died ", fell at " fell " and lies in state 31"
      exit bad
    }' "$events" || status=1
done
exit $status
