#!/usr/bin/env bash
# The kept log of the demo_reload recording (replayed byte for byte by smoke_replay_demo_reload)
# shows the player's pistol fired once, the reload offered as his context action (kind 8), taken
# (the offer goes) and played to its end: the weapon's "reloaded" line, its shots fired back to 0,
# comes after the reload began and before anything seizes or kills him, so the arms' reload motion
# never outlasts the moment it has.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  / weapon 24 fires Pistol: / { if (!fired) fired = $1 }
  / player context action 8$/ && fired { if (!offered) offered = $1 }
  / ai reload 24$/ && offered { if (!began) began = $1 }
  / player context action 0$/ && began { if (!gone) gone = $1 }
  / weapon 24 reloaded Pistol: [0-9]+ left, 0 fired$/ && began { if (!reloaded) reloaded = $1 }
  (/ dog seize 24 / || / player unit 24 died/) && !stopped { stopped = $1 }
  END {
    if (!fired) { print "FAIL: the pistol was never fired"; bad = 1 }
    if (!offered) { print "FAIL: no reload was offered after the shot"; bad = 1 }
    if (!began) { print "FAIL: the reload never began"; bad = 1 }
    if (!gone) { print "FAIL: the offer stayed after the reload began"; bad = 1 }
    if (!reloaded) { print "FAIL: the reload never ended with a full magazine"; bad = 1 }
    if (reloaded && stopped && stopped < reloaded) { print "FAIL: the player was seized or killed at " stopped " before the reload ended at " reloaded; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_reload log: fired, the reload offered and taken, the magazine full again before the dog seizes him"
