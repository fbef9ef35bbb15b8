# The kept log of the demo_dead_player recording (replayed byte for byte by
# smoke_replay_demo_dead_player) shows the player shot dead while W is held: he dies, his body ends
# in the dead state (31) and takes no get-up (152, 153) or standing, walking or running state after
# it; once the body has come to rest it stays where it lies; and the pool dog takes up no blood
# trail of his after his death.
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
awk '
  function abs(v) { return v < 0 ? -v : v }
  / player unit 24 dead in state / {
    dead = 1; last = $NF
    if ($NF == 152 || $NF == 153 || $NF <= 16) { print "FAIL: the dead player took state " $NF " at " $1; bad = 1 }
    next
  }
  / player unit 24 died$/ { died = $1; next }
  / player unit 24 at / && died && $1 >= died + 60 {
    if (have && (abs($6 - rx) > 30 || abs($8 - rz) > 30)) { print "FAIL: the dead player moved to " $6 " " $8 " at " $1; bad = 1 }
    if (!have) { rx = $6; rz = $8; have = 1 }
    next
  }
  / ai PoolDog scent (found|follow) [0-9]+ \(blood of 24\)/ && died {
    print "FAIL: the dog took up the dead player'"'"'s blood trail at " $1 ": " $0; bad = 1
  }
  END {
    if (!died) { print "FAIL: the player did not die"; bad = 1 }
    if (!dead || last != 31) { print "FAIL: the dead player does not end in state 31 (last " last ")"; bad = 1 }
    if (!have) { print "FAIL: no place of the body after its death"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_dead_player log: the player died and lies still in state 31; the dog takes up no blood trail of his"
