# The screens a player meets, walked in a window under Xvfb on the OpenGL device and looked at in
# the pictures the game presents: Level02 started by name, its loading picture and prompt; north
# to the generator's lever; the inventory opened and closed; the notebook, its detail page and
# back, closed; the pause menu, the saved games, the save's name typed as "Walk One", saved; Load
# game lists it (name as typed, whole date), the question, Yes: the level loads again behind its
# prompt; on to the way out: mission complete; Quit to title through the question; the title, New
# game, Easy: LevelA starts, its opening cut-scene playing with the interface hidden. At each step a picture is taken (OSTWICK_SNAPSHOT) and
# screen_pictures.py checks that it shows the screen the game's log says is up (a screen that is
# up but not drawn fails). The pictures go to the folder given as the third argument
# (docs/screenshots keeps a copy). 640 x 480 on a 33 ms step keeps the software renderer's work
# small. Skipped (77) without xvfb-run.
#
# screens_walk_gl.sh GAME DATA [PICTURE_FOLDER]
source "$(dirname "$0")/common.sh"
unset OSTWICK_HEADLESS
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pictures=$(realpath -m "${3:-$home/pictures}")
mkdir -p "$pictures"

hud=0x82B9E96B
# frame name state look: the picture "Walk<name>.png" taken at that frame comes while the log has
# that state (a screen's id, or "prompt" while the level waits for the loading prompt's key) and
# shows that look (screen_pictures.py).
shots=(
  "3 Loading prompt prompt"
  "250 Hud $hud hud"
  "285 Inventory 0xFEC51087 inventory"
  "320 HudAfterInventory $hud hud"
  "355 Notebook 0x8C949DE9 notebook"
  "395 NotebookDetail 0x8C949DE9 notebook"
  "460 HudAfterNotebook $hud hud"
  "480 Pause 0x0556F2D1 pause"
  "500 SaveList 0xD23113D6 saved-games"
  "585 SaveName 0x603B17F9 save-name"
  "620 PauseAfterSave 0x0556F2D1 pause"
  "655 LoadList 0xD23113D6 saved-games"
  "675 LoadQuestion 0xD4026971 question"
  "700 LoadingAfterLoad prompt prompt"
  "760 HudAfterLoad $hud hud"
  "1065 MissionComplete 0xB88E7198 mission-complete"
  "1100 QuitQuestion 0xD4026971 question"
  "1160 Title 0xABD02060 title"
  "1180 Difficulty 0xB95D446C difficulty"
  "1300 LevelA $hud world"
)
script="$home/walk.txt"
{
  echo "0 activate 1"
  echo "0 mouse move 4 4"     # the pointer waits in the corner, off every control
  key() { echo "$1 key down $2"; echo "$(($1 + ${3:-2})) key up $2"; }
  key 5 0x39                  # Space: the loading prompt
  key 30 0x11 30              # W: north
  key 200 0x11 28             # W: on to the generator
  key 240 0x12 3              # E: its lever
  key 260 0x17                # I: the inventory
  key 295 0x17                # I: closed
  key 325 0x18                # O: the notebook
  key 360 0x1C                # Enter: the objective's detail page
  key 400 0x01                # Escape: back to the objective page
  key 430 0x01                # Escape: the notebook closes
  key 465 0x01                # Escape: the pause menu, Save game selected
  key 485 0x1C                # Enter: the saved games, the new save's row
  key 505 0x1C                # Enter: the name box with the stage's name
  frame=525
  for _ in $(seq 1 20); do echo "$frame char 8"; frame=$((frame + 2)); done   # Backspace
  for c in W a l k " " O n e; do echo "$frame char $(printf %d "'$c")"; frame=$((frame + 2)); done
  key 590 0x1C                # Enter: saved, the pause menu again
  key 625 0x150               # Down: Load game
  key 635 0x1C                # Enter: the saved games, "Walk One" first
  key 660 0x1C                # Enter: the question, No selected
  key 680 0x14B               # Left: Yes
  key 690 0x1C                # Enter: the save loads
  key 730 0x39                # Space: the loading prompt
  key 790 0x11 22             # W: north onto the key
  key 820 0x12 3              # E: taken
  key 880 0x11 15             # W: into the way out
  key 905 0x12 3              # E
  key 1070 0x150              # Down: Continue
  key 1080 0x150              # Down: Quit to title
  key 1090 0x1C               # Enter: the question, No selected
  key 1110 0x14B              # Left: Yes
  key 1120 0x1C               # Enter: the title
  key 1170 0x1C               # Enter: New game, the difficulty
  key 1190 0x1C               # Enter: Easy, the campaign starts at LevelA
  key 1240 0x39               # Space: its loading prompt
} > "$script"

snapshot=""
table="$home/shots.txt"
: > "$table"
for shot in "${shots[@]}"; do
  read -r frame name state look <<<"$shot"
  snapshot="$snapshot,$frame:$pictures/Walk$name.png"
  echo "$pictures/Walk$name.png $state $look" >> "$table"
done
# The run ends a few frames after the last picture.
last=${shots[${#shots[@]} - 1]%% *}
log="$home/walk.log"
code=0
OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_GFX=gl OSTWICK_SOUND=null OSTWICK_SETUP=auto OSTWICK_FIXED_STEP=33 \
  OSTWICK_START_STAGE=Level02.dll OSTWICK_FRAMES=$((last + 5)) OSTWICK_SNAPSHOT="${snapshot#,}" OSTWICK_SNAPSHOT_LEAD=15 \
  timeout 280 xvfb-run -a -s "-screen 0 640x480x24" "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -40 "$log"; fail "exit code $code (124 means it did not end)"; }
if grep -E "running without a window|null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$log"; then
  fail "the run did not use a window with the OpenGL backend"
fi
check_no_tracker_failures
python3 "$here/screen_pictures.py" "$log" "$table" || { grep -E "^(screen|stage|loading)|SNAPSHOT" "$log"; fail "a picture does not show the screen that is up"; }
check_in_order "$log" "stage Level02.dll" "loading prompt gone" "screen 0x603B17F9" "stage Level02.dll" \
  "loading prompt gone" "screen 0xB88E7198" "stage FE" "screen 0xABD02060" "stage LevelA.dll"
[ -f "$home/documents/Velde/Ostwick/Walk One.sav" ] || { ls -R "$home/documents" || true; fail "no save \"Walk One.sav\""; }
echo "screens walk on OpenGL: ${#shots[@]} pictures, each showing the screen that was up; exit 0"
