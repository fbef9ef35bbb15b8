# The demo level started headless by name and left to run 600 frames with nobody at the keys, with
# the game's debug lines: the level's set-up reads its map sheet, DemoMap.img, from the catalogue
# current at that moment (demo.dat), so the run's summary names the mission map with its sprite and
# page and no "Failed to open" is reported for it; and the player soldier, raising his pistol to aim
# after the intro (upper-body state 1, the weapon's aim blend), finds that animation in the
# weapon's statistics, so no "Weapon: required anim" report is made. Exit code 0.
source "$(dirname "$0")/common.sh"
[ -f "../levels/Demo.so" ] || { echo "SKIP: the demo level is not built"; exit 77; }
unset OSTWICK_INPUT
out="$home/run.txt"
code=0
OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE=Demo.dll OSTWICK_FRAMES=600 OSTWICK_DEBUG=1 "$game" >"$out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -20 "$out"; fail "exit code $code"; }
grep -q "ended after 600 frames" "$out" || { tail -20 "$out"; fail "the run did not reach its frame limit"; }
check_no_tracker_failures

grep "DemoMap" "$out" && fail "the map sheet was reported"
grep -qx "mission map: 1 sprites, 1 pages" "$out" || { grep "mission map" "$out"; fail "the level's map sheet was not loaded"; }
grep -qx "Ostwick: soldier 24: upper-body state 1" "$out" || fail "the player soldier never raised his weapon (upper-body state 1)"
grep "required anim" "$out" && fail "a weapon lacks an animation it is asked for"
echo "demo level start: map sheet loaded (1 sprite, 1 page), the pistol's aim blend found, exit 0"
