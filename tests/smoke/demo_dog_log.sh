# The kept log of the demo_dog recording (replayed byte for byte by smoke_replay_demo_dog) shows
# the guard dog seizing the player where he stands: the seizure's place is the player's last
# logged place, and no 30-frame step of the player is longer than the dog's own run over that time
# (it was up to 350 units in one frame, when the player was carried to the dog). After the Retry
# (the level's second start, event 0) the player stands on the ground at his start.
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
awk '
  function abs(v) { return v < 0 ? -v : v }
  / event 0 -> none$/ { starts++; have = 0; next }
  / player unit 24 at / {
    x = $6; y = $7; z = $8
    if (have && (abs(x - px) > 150 || abs(z - pz) > 150)) { print "FAIL: the player moved " x - px ", " z - pz " in 30 frames at " $1; bad = 1 }
    px = x; py = y; pz = z; have = 1
    if (starts == 2 && !restarted) { restarted = 1; if (abs(y - 2.4) > 1) { print "FAIL: after the Retry the player stands at height " y; bad = 1 } }
    next
  }
  / ai GuardDog dog seize 24 at / {
    seized = 1
    if (!have || abs($8 - px) > 1 || abs($10 - pz) > 1) { print "FAIL: seized at " $8 " " $10 ", the player was at " px " " pz; bad = 1 }
  }
  END {
    if (!seized) { print "FAIL: no seizure"; bad = 1 }
    if (starts < 2 || !restarted) { print "FAIL: no Retry"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_dog log: seized where the player stood; on the ground after the Retry"
