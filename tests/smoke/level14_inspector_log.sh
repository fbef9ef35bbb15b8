#!/usr/bin/env bash
# The kept log of the Level14_saveload recording (replayed byte for byte by
# smoke_replay_Level14_saveload) shows the Gestapo inspector (46) setting off from carriage 5 on
# his round after the arrival cut-scene and living on to the mission's end: the train's floor
# carries him (over a gap in it he fell off the train, killed with no killer).
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
grep -q "^[0-9]* event 20 movie CutSceneGestapoArrive" "$events" || { echo "FAIL: no Gestapo arrival"; exit 1; }
grep -q "^[0-9]* ai unit46 action Action : FOLLOW_ROUTE at " "$events" || { echo "FAIL: the inspector never set off"; exit 1; }
if grep -q "^[0-9]* event 1 46 " "$events"; then
  echo "FAIL: the inspector died: $(grep -m1 "^[0-9]* event 1 46 " "$events")"
  exit 1
fi
grep -q "^[0-9]* script MissionEnd (2, 0)" "$events" || { echo "FAIL: no mission complete"; exit 1; }
echo "Level14_saveload log: the inspector set off on his round and lived to the mission's end"
