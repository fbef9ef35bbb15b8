# The front end walked into a level and out again with scripted keys, headless: New game and the
# difficulty lead through the campaign's first stages to LevelA, here the demo level (its module
# copied as LevelA into a private levels folder, its world packed as LevelA's catalogue); the HUD
# shows, Escape pauses, Quit to title asks and Yes returns to the title, whose Quit asks and Yes
# ends the program. Exit code 0 and no tracker failures.
source "$(dirname "$0")/common.sh"
owcat="$3"
module="$4"
stage="$5"
[ -d "$stage" ] || { echo "the demo level's staging folder $stage is not built"; exit 77; }
# Without the stage videos (a headless run does not wait for them), as in the front-end walk.
cp -rs "$data" "$home/data"
rm -rf "$home/data/Data/FMV"
mkdir -p "$home/levels" "$home/levelA"
cp "$module" "$home/levels/LevelA.so"
export OSTWICK_LEVELS="$home/levels"
# The level start opens the catalogue and octrees named after the level: the demo level's files
# packed again under LevelA's names.
cp -rL "$stage/." "$home/levelA/"
for kind in OCT hmp FAS; do mv "$home/levelA/Demo.$kind" "$home/levelA/LevelA.$kind"; done
"$owcat" pack "$home/levelA" "$home/data/levela.dat" > /dev/null || fail "LevelA's catalogue could not be packed"
cd "$home/data"

script="$home/walk.txt"
{
  echo "0 activate 1"
  frame=200
  press() { echo "$frame key down $1"; echo "$((frame + 2)) key up $1"; frame=$((frame + 40)); }
  press 0x1C    # Enter: New game
  press 0x1C    # Enter: Easy, the campaign starts
  frame=450     # LevelA runs, its HUD up
  press 0x01    # Escape: the pause menu, Save game selected
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x150   # Down: Restart level
  press 0x150   # Down: Quit to title
  press 0x1C    # Enter: the question, No selected
  press 0x14B   # Left: Yes
  press 0x1C    # Enter: back to the title
  frame=900     # back on the title
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x150   # Down: past the hidden entries to Quit
  press 0x1C    # Enter: the question
  press 0x14B   # Left: Yes
  press 0x1C    # Enter: the program ends
} > "$script"

log="$home/walk.log"
events="$home/events.log"
code=0; OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=3000 OSTWICK_EVENT_LOG="$events" "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
check_no_tracker_failures
expected=(
  "screen 0xABD02060" "screen 0xB95D446C" "stage LevelA.dll" "loading screen 0x05A4A915"
  "screen 0x82B9E96B" "screen 0x0556F2D1" "screen 0xD4026971" "stage FE" "screen 0xABD02060"
  "screen 0xD4026971"
)
check_in_order "$log" "${expected[@]}"
grep -q "could not be started" "$log" && { cat "$log"; fail "LevelA did not start"; }
if grep -q "ended after 3000 frames" "$log"; then cat "$log"; fail "the question's Yes did not end the program"; fi
# The level was told its mission began, and the run names the script rows it leaned on.
grep -q "^[0-9]* event 0 -> none$" "$events" || { cat "$events"; fail "the event log has no event 0"; }
grep -q "^stand-in rows in use: " "$log" || { cat "$log"; fail "the summary names no stand-in rows"; }
echo "level walk: new game to LevelA (the demo level), its HUD, pause, quit to the title through the question, quit the game; exit 0"
