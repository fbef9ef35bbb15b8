# The demo level played through the game's own frames with scripted keys, on the shipped data as
# the build installs it (stage videos and all, the demo level copied in as LevelA): New game and Easy
# lead through the campaign's first stages into LevelA; I opens the inventory and I closes it; O
# opens the notebook, Enter turns to the objective's detail page and Escape back, Escape closes
# it; Escape pauses, Save game and Escape back out of the saved games, Escape closes the pause
# menu; then Save game again, the new save's row, the name typed as "Walk 1" and Enter: the save
# file is in the save folder and the pause menu is back. Quit to title through the question, Load
# game lists the save first: Enter and Yes load it, and the level runs again. Exit code 0 (at the
# frame limit), no tracker failures and no "Bad anim" report (the level binds its animation sets).
# (The same screens on the OpenGL device, looked at in the pictures: screens_walk_gl.sh.)
source "$(dirname "$0")/common.sh"
# The demo level stands in for LevelA here: the build's levels with the demo module copied as
# LevelA.so, in a levels folder of the run's own.
mkdir -p "$home/levels"
cp "$(dirname "$game")"/levels/*.so "$home/levels/"
cp "$(dirname "$game")/levels/Demo.so" "$home/levels/LevelA.so"
export OSTWICK_LEVELS="$home/levels"
frames=3200

script="$home/walk.txt"
{
  echo "0 activate 1"
  frame=400     # the legal notice and the logo have played (5 s at 60 frames a second)
  press() { echo "$frame key down $1"; echo "$((frame + 2)) key up $1"; frame=$((frame + ${2:-40})); }
  typed() { local text="$1" i; for ((i = 0; i < ${#text}; i++)); do echo "$frame char $(printf %d "'${text:i:1}")"; frame=$((frame + 2)); done; }
  press 0x1C        # Enter: New game
  press 0x1C        # Enter: Easy, the campaign starts
  frame=1400        # LevelA runs, its intro has played, its HUD up
  press 0x17 60     # I: the inventory
  press 0x17 60     # I: closed again
  press 0x18 60     # O: the notebook
  press 0x1C 60     # Enter: the objective's detail page
  press 0x01 60     # Escape: back to the objective page
  press 0x01 60     # Escape: the notebook closes
  press 0x01        # Escape: the pause menu, Save game selected
  press 0x1C        # Enter: the saved games
  press 0x01        # Escape: backed out, the pause menu again
  press 0x01        # Escape: the pause menu closes
  press 0x01        # Escape: the pause menu
  press 0x1C        # Enter: the saved games, the new save's row selected
  press 0x1C        # Enter: the save's name, the stage's name in the box
  for _ in $(seq 1 12); do echo "$frame char 8"; frame=$((frame + 2)); done   # Backspace
  typed "Walk 1"
  press 0x1C 60     # Enter: saved, the pause menu again
  press 0x01 60     # Escape: the pause menu closes
  press 0x01        # Escape: the pause menu
  press 0x150       # Down: Load game
  press 0x150       # Down: Options
  press 0x150       # Down: Restart level
  press 0x150       # Down: Quit to title
  press 0x1C        # Enter: the question, No selected
  press 0x14B       # Left: Yes
  press 0x1C 100    # Enter: back to the title
  press 0x150       # Down: Load game
  press 0x1C        # Enter: the saved games, the newest first
  press 0x1C        # Enter: the question, No selected
  press 0x14B       # Left: Yes
  press 0x1C        # Enter: the save loads
} > "$script"

log="$home/walk.log"
events="$home/events.log"
export OSTWICK_EVENT_LOG="$events"
code=0
OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=$frames "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code (124 means it did not end)"; }
check_no_tracker_failures
hud="screen 0x82B9E96B" pause="screen 0x0556F2D1" saved="screen 0xD23113D6"
expected=(
  "screen 0xB95D446C" "stage LevelA.dll" "loading screen 0x05A4A915" "$hud"
  "screen 0xFEC51087" "$hud"
  "screen 0x8C949DE9" "notebook page 0 to 2" "notebook page 2 to 0" "$hud"
  "$pause" "$saved" "$pause" "$hud"
  "$pause" "$saved" "screen 0x603B17F9" "$pause" "$hud"
  "$pause" "screen 0xD4026971" "stage FE" "screen 0xABD02060" "$saved" "screen 0xD4026971"
  "stage LevelA.dll" "loading screen 0x05A4A915" "$hud"
)
check_in_order "$log" "${expected[@]}"
grep -q "could not be started" "$log" && { cat "$log"; fail "LevelA did not start"; }
# The demo data holds every file of the animation sets the level binds.
grep "Bad anim" "$log" && fail "an animation the level binds is missing"
save="$home/documents/Velde/Ostwick/Walk 1.sav"
[ -f "$save" ] || { ls -R "$home/documents" || true; fail "no save \"Walk 1.sav\" in the save folder"; }
if ! grep -q "ended after $frames frames" "$log"; then cat "$log"; fail "the run did not reach its frame limit"; fi
# The level was told its mission began.
grep -q "^[0-9]* event 0 -> none$" "$events" || { cat "$events"; fail "the event log has no event 0"; }
# Its script started the music (the music voice plays it) and its repeating level timer ticks.
grep -q "script SoundPlayMusic (.*, sound 24, 1) -> 1$" "$events" || { cat "$events"; fail "the level's music did not start"; }
grep -q "^[0-9]* event 24 1 -> none$" "$events" || { cat "$events"; fail "the event log has no event 24"; }
if ! grep -q "^stand-ins in use: none$" "$log"; then cat "$log"; fail "the summary does not end with no stand-in in use"; fi
echo "level walk: New game and Easy into LevelA, the inventory and the notebook (two page turns) open"
echo "and close, backing out of a save, the save \"Walk 1\" written, quit to the title and the save loaded from the list; exit 0"
