# The front end walked with scripted keys, headless, on the shipped data: the title, Options and
# back, Load game and back, New game, the difficulty, then the campaign's first stages up to
# LevelA with its loading screen. LevelA's module is cut short: the report says it is not a loadable module and the run
# returns to the title; the run ends with exit code 0 and no tracker failures.
source "$(dirname "$0")/common.sh"
# LevelA's module cut in half: the game refuses it before the system loader sees it, reports
# it and comes back to the title.
mkdir -p "$home/levels"
module="$(dirname "$game")/levels/LevelA.so"
[ -f "$module" ] || fail "the build installed no LevelA module"
head -c $(( $(stat -c %s "$module") / 2 )) "$module" > "$home/levels/LevelA.so"
export OSTWICK_LEVELS="$home/levels"
script="$home/walk.txt"
# Frame numbers leave the legal notice and the logo (5 s at 60 frames a second) time to play;
# each key is held two frames.
{
  echo "0 activate 1"
  frame=400
  press() { echo "$frame key down $1"; echo "$((frame + 2)) key up $1"; frame=$((frame + 30)); }
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x1C    # Enter: the sound options
  press 0x01    # Escape: back to the title
  press 0x148   # Up: Load game
  press 0x1C    # Enter: the saved games
  press 0x01    # Escape: the prompt ends, back to the title
  press 0x148   # Up: New game
  press 0x1C    # Enter: the difficulty
  press 0x1C    # Enter: Easy, the campaign starts
  frame=1000    # back on the title after LevelA was refused
  press 0x150   # Down: Load game
  press 0x150   # Down: Options
  press 0x150   # Down: past the hidden entries to Quit
  press 0x1C    # Enter: the question, No selected
  press 0x14B   # Left: Yes
  press 0x1C    # Enter: the program ends
} > "$script"

log="$home/walk.log"
code=0; OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=2000 "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
check_no_tracker_failures

# The lines that must come, in this order.
expected=(
  "screen 0xABD02060" "screen 0xAEB3C1B5" "screen 0xABD02060" "screen 0xD23113D6" "screen 0xABD02060"
  "screen 0xB95D446C" "stage FMV02" "stage Chpt1" "stage FMV1a" "stage LevelA.dll"
  "loading screen 0x05A4A915" "LevelA.dll could not be started: LevelA.dll: not a loadable module"
  "stage FE" "screen 0xABD02060"
  "screen 0xD4026971"
)
check_in_order "$log" "${expected[@]}"
# Quitting from the question ends the run before the frame limit.
if grep -q "ended after 2000 frames" "$log"; then cat "$log"; fail "the question's Yes did not end the program"; fi
echo "front-end walk: title, options, saved games, difficulty, FMV02, Chpt1, FMV1a, LevelA's loading screen, its cut module refused, back to the title, quit through the question; exit 0"
