# The front end walked into a level and out again with scripted keys, headless, on the shipped data
# (stage videos and all): New game and the difficulty lead through the campaign's first stages to
# LevelA, the demo level as the build installs it; the HUD shows, Escape pauses, Quit to title
# asks and Yes returns to the title, whose Quit asks and Yes ends the program. Exit code 0 and no
# tracker failures.
source "$(dirname "$0")/common.sh"

script="$home/walk.txt"
{
  echo "0 activate 1"
  frame=400     # the legal notice and the logo have played (5 s at 60 frames a second)
  press() { echo "$frame key down $1"; echo "$((frame + 2)) key up $1"; frame=$((frame + 40)); }
  press 0x1C    # Enter: New game
  press 0x1C    # Enter: Easy, the campaign starts
  frame=1400    # LevelA runs, its intro has played, its HUD up
  press 0x01    # Escape: the pause menu, Save game selected
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x150   # Down: Restart level
  press 0x150   # Down: Quit to title
  press 0x1C    # Enter: the question, No selected
  press 0x14B   # Left: Yes
  press 0x1C    # Enter: back to the title
  frame=1800    # back on the title
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x150   # Down: past the hidden entries to Quit
  press 0x1C    # Enter: the question
  press 0x14B   # Left: Yes
  press 0x1C    # Enter: the program ends
} > "$script"

log="$home/walk.log"
code=0; OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=3000 "$game" > "$log" 2>&1 || code=$?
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
echo "level walk: new game to LevelA (the demo level), its HUD, pause, quit to the title through the question, quit the game; exit 0"
