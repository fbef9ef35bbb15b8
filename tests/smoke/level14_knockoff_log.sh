#!/usr/bin/env bash
# The kept log of the Level14_knockoff recording (replayed byte for byte by
# smoke_replay_Level14_knockoff) shows a rider knocked off the train by the passing land: the
# companion Pellam (86) is thrown sideways with his cry in the same frame, dies of the fall within
# two seconds, and the mission fails for it; the player himself is never struck.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / script UnitKnockSideways \(unit 86, 3, 500\) / { if (!knocked) knocked = $1 }
  / script UnitSay \(unit 86, sound 2164, / { if (!cried) cried = $1 }
  / event 1 86 / { if (knocked && !died) died = $1 }
  / script MissionEnd \(1, 1\) / { if (!failed) failed = $1 }
  / script UnitSay \(unit 85, sound 3417, / || / script UnitKnockSideways \(unit 85, / {
    print "FAIL: the player was struck at " $1; bad = 1
  }
  END {
    if (!knocked) { print "FAIL: Pellam was never knocked off"; bad = 1 }
    if (knocked && cried != knocked) { print "FAIL: his cry at " cried ", the knock at " knocked; bad = 1 }
    if (!died) { print "FAIL: Pellam did not die after the knock"; bad = 1 }
    if (died && died - knocked > 60) { print "FAIL: he died " died - knocked " frames after the knock"; bad = 1 }
    if (!failed || failed < knocked || failed > died) { print "FAIL: the failure at " failed " is not the knock-off'"'"'s"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "Level14_knockoff log: Pellam knocked off by the passing land, dead of the fall, the mission failed"
