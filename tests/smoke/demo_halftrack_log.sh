#!/usr/bin/env bash
# The kept log of the demo_halftrack recording (replayed byte for byte by smoke_replay_demo_halftrack,
# which also checks the movement states in the debug lines) shows the player seated in the row's
# half-track's back getting out by vaulting over its side (state 117), then boarding it at the
# driver's seat and getting out by the half-track's own leaving animation (state 202), then in and
# out of the taxiing plane by the plane's own leaving (206): each time out only after the
# animation, standing, running, an item in hand and holding his place.
set -euo pipefail
events="$1"
[ -f "$events" ] || { echo "FAIL: no kept log $events"; exit 1; }
awk '
  function out_ok(line) { return $9 == 3 && $11 == 3 && $13 >= 0 && $15 == 2 }
  / event 28 24 38 / { seated++ }
  / grunt 24 leaving vehicle 38 state 117$/ { if (seated >= 1 && !vault) vault = $1 }
  / grunt 24 leaving vehicle 38 state 202$/ { if (boarded && seated >= 2 && !leave) leave = $1 }
  / player boarding 38 seat 0$/ { if (vaultOut && !boarded) boarded = $1 }
  / player boarding 40 seat 0$/ { if (leaveOut && !plane) plane = $1 }
  / event 28 24 40 / { if (plane && !planeSeated) planeSeated = $1 }
  / grunt 24 leaving vehicle 40 state 206$/ { if (planeSeated && !planeLeave) planeLeave = $1 }
  / grunt 24 out of vehicle 40 / {
    if (!out_ok()) { print "FAIL: out as " $0; bad = 1 }
    if (!planeLeave) { print "FAIL: out of the plane at " $1 " without its leaving state"; bad = 1 }
    planeOut = $1
  }
  / grunt 24 out of vehicle 38 / {
    if (!out_ok()) { print "FAIL: out as " $0; bad = 1 }
    if (vault && !vaultOut) vaultOut = $1
    else if (leave && !leaveOut) leaveOut = $1
    else { print "FAIL: out at " $1 " without a leaving animation"; bad = 1 }
  }
  / player unit 24 died/ { print "FAIL: the player died at " $1; bad = 1 }
  END {
    if (!vault || !vaultOut) { print "FAIL: never out of the back by the vault (117)"; bad = 1 }
    if (!boarded) { print "FAIL: the driver s seat was never boarded"; bad = 1 }
    if (!leave || !leaveOut) { print "FAIL: never out of the driver s seat by the leaving state 202"; bad = 1 }
    if (vaultOut && vaultOut - vault < 10) { print "FAIL: out " vaultOut - vault " frames after the vault began"; bad = 1 }
    if (leaveOut && leaveOut - leave < 10) { print "FAIL: out " leaveOut - leave " frames after the leaving began"; bad = 1 }
    if (!planeSeated) { print "FAIL: never seated in the plane"; bad = 1 }
    if (!planeLeave || !planeOut) { print "FAIL: never out of the plane by its leaving state 206"; bad = 1 }
    if (planeOut && planeOut - planeLeave < 10) { print "FAIL: out " planeOut - planeLeave " frames after the plane s leaving began"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_halftrack log: out of the back by the vault, boarded at the driver's seat, out by its leaving state; in and out of the plane by its own"
