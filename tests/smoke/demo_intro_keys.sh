# The demo_intro_keys recording played headless on a 33 ms step (its log is kept and replayed byte
# for byte by smoke_replay_demo_intro_keys): until the intro's end (event 20) the player stays at
# his start and picks nothing up, and the inventory key opens no screen, though he turned, walked,
# pressed ACTION, INVENTORY and the notebook's key; after it the same kind of keys move him, pick
# up the rifle and open the inventory.
source "$(dirname "$0")/common.sh"
[ -f "../levels/Demo.so" ] || { echo "SKIP: the demo level is not built"; exit 77; }
input="$3"
events="$home/events.log"
texts="$home/screen.txt"
OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE=Demo.dll OSTWICK_SETUP=auto OSTWICK_INPUT="$input" OSTWICK_FRAMES=352 \
  OSTWICK_EVENT_LOG="$events" OSTWICK_SCREEN_TEXT="$texts" "$game" > "$home/run.txt" 2>&1 ||
  { tail -20 "$home/run.txt"; fail "the run failed"; }
ended=$(awk '/ event 20 movie DemoIntro / { print $1; exit }' "$events")
[ -n "$ended" ] || fail "the intro did not end"
awk -v ended="$ended" '
  $1 < ended && / player picked up / { print "FAIL: a pick-up during the intro: " $0; bad = 1 }
  / player unit 24 at / {
    still = ($6 == "-450.0" && $8 == "-780.0")
    if ($1 < ended) { held++; if (!still) { print "FAIL: the player moved during the intro: " $0; bad = 1 } }
    else if (!still) moved = 1
  }
  $1 >= ended && / player picked up 25$/ { picked = 1 }
  END {
    if (held < 5) { print "FAIL: the log shows too little of the intro (" held " places)"; bad = 1 }
    if (!moved) { print "FAIL: the player did not move after the intro"; bad = 1 }
    if (!picked) { print "FAIL: the rifle was not picked up after the intro"; bad = 1 }
    exit bad
  }' "$events" || exit 1
# The screen texts are counted in the input's frames: INVENTORY at 120 and 150 (in the intro) opens
# nothing; the press at 320 (after it) does.
opened=$(awk '$2 == "Inventory" { print $1; exit }' "$texts")
[ -n "$opened" ] || { cat "$texts"; fail "the inventory never opened"; }
[ "$opened" -ge 320 ] || { cat "$texts"; fail "the inventory opened at $opened, during the intro"; }
check_no_tracker_failures
echo "demo_intro_keys: held at the start until the intro's end at $ended; moved, picked up the rifle and opened the inventory (frame $opened) after it"
