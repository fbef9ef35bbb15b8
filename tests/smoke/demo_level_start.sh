# The demo level started headless by name and left to run 3000 frames at the headless run's own
# step (a 60th of a second) with nobody at the keys, with the game's debug lines:
# - the level's set-up reads its map sheet, DemoMap.img, from the catalogue current at that moment
#   (demo.dat), so the run's summary names the mission map with its sprite and page and no "Failed
#   to open" is reported for it;
# - the player soldier, raising his pistol to aim after the intro (upper-body state 1, the weapon's
#   aim blend), finds that animation in the weapon's statistics, so no "Weapon: required anim"
#   report is made, and every weapon's animations load at the level start;
# - the guards kill him (movement state 31) and the dust his fall raises is of a kind the particle
#   table has, so no "has no row" report is made.
# A second run opens the notebook (O) and closes it: its background picture, Notebook.png, is read
# from demo.dat, so neither run reports "Couldn't open". Exit code 0.
source "$(dirname "$0")/common.sh"
[ -f "../levels/Demo.so" ] || { echo "SKIP: the demo level is not built"; exit 77; }
unset OSTWICK_INPUT
out="$home/run.txt"
code=0
OSTWICK_START_STAGE=Demo.dll OSTWICK_FRAMES=3000 OSTWICK_DEBUG=1 "$game" >"$out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -20 "$out"; fail "exit code $code"; }
grep -q "ended after 3000 frames" "$out" || { tail -20 "$out"; fail "the run did not reach its frame limit"; }
check_no_tracker_failures

grep "DemoMap" "$out" && fail "the map sheet was reported"
grep -qx "mission map: 1 sprites, 1 pages" "$out" || { grep "mission map" "$out"; fail "the level's map sheet was not loaded"; }
grep -qx "Ostwick: soldier 24: upper-body state 1" "$out" || fail "the player soldier never raised his weapon (upper-body state 1)"
grep "required anim" "$out" && fail "a weapon lacks an animation it is asked for"
grep "unable to load animation" "$out" && fail "a weapon names an animation the data lacks"
grep -qx "Ostwick: soldier 24: movement state 31" "$out" || fail "the player soldier never fell dead (movement state 31)"
grep "has no row" "$out" && fail "a particle of a kind the table lacks was asked for"
grep "Couldn't open" "$out" && fail "a file the level reads is missing"

# The notebook opened after the intro (O at 100) and closed (Escape at 200).
notebook="$home/notebook.input"
printf '%s\n' "0 activate 1" "5 key down 0x39" "7 key up 0x39" "13 key down 0x39" "15 key up 0x39" \
  "100 key down 0x18" "102 key up 0x18" "200 key down 0x01" "202 key up 0x01" >"$notebook"
out="$home/notebook.txt"
code=0
OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE=Demo.dll OSTWICK_SETUP=auto OSTWICK_INPUT="$notebook" OSTWICK_FRAMES=260 \
  OSTWICK_DEBUG=1 "$game" >"$out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -20 "$out"; fail "notebook run: exit code $code"; }
grep -q "ended after 260 frames" "$out" || { tail -20 "$out"; fail "the notebook run did not reach its frame limit"; }
grep "Couldn't open" "$out" && fail "the notebook's picture is missing"
echo "demo level start: map sheet loaded (1 sprite, 1 page), the pistol's aim blend and every weapon's"
echo "animations found, the player's death raises no unknown particle, the notebook's picture read, exit 0"
