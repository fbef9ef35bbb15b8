# The kept log of the demo_dead_player recording (replayed byte for byte by
# smoke_replay_demo_dead_player) shows the player shot dead while W is held: he dies, his body ends
# in the dead state (31) and takes no get-up (152, 153) or standing, walking or running state after
# it; once the body has come to rest it stays where it lies; and the pool dog takes up no blood
# trail of his after his death. At his death his control ends: the player camera goes to mode 1 and
# then follows his body (mode 2) in the same frame, and no other mode follows before the takeover;
# and the AI is told: every unit that had him as its primary target at his death drops him (its
# seen record of him and its primary target).
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
death=$(awk '/ event 1 24 / { print $1; exit }' "$events")
awk -v death="${death:-0}" '
  function abs(v) { return v < 0 ? -v : v }
  / player unit 24 dead in state / {
    dead = 1; last = $NF
    if ($NF == 152 || $NF == 153 || $NF <= 16) { print "FAIL: the dead player took state " $NF " at " $1; bad = 1 }
    next
  }
  / ai primary [0-9]+ -?[0-9]+$/ {
    if (killed && ($4 in held) && $5 == -1) dropped[$4] = 1
    if (!killed) primary[$4] = $5
  }
  / ai seen [0-9]+ drops 24$/ && killed { seenDropped[$4] = 1 }
  / event 1 24 / && !killed {
    killed = $1
    for (u in primary) if (primary[u] == 24) { held[u] = 1; holders++ }
  }
  / camera viewport 0 mode / {
    if ($1 == death && $NF == 1 && !none) { none = 1; next }
    if ($1 == death && $NF == 2 && none && !follow) { follow = 1; next }
    if ($1 >= death && !takeover) { print "FAIL: camera mode " $NF " at " $1 " after the death"; bad = 1 }
  }
  / player takeover from unit 24 / { takeover = $1 }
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
    if (!none || !follow) { print "FAIL: the camera did not go to mode 1 and then follow the body at the death (" killed ")"; bad = 1 }
    if (!holders) { print "FAIL: nobody had the player as his primary target at his death"; bad = 1 }
    for (u in held) if (!(u in dropped) || !(u in seenDropped)) { print "FAIL: unit " u " kept the dead player as its target"; bad = 1 }
    exit bad
  }' "$events" || exit 1
echo "demo_dead_player log: the player died, his camera went to mode 1 and followed his body, the units aiming at him dropped him; he lies still in state 31; the dog takes up no blood trail of his"
