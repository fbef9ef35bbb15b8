# The front end walked under Xvfb on the OpenGL device, driven by mouse clicks and a game pad from
# the input script (the script's mouse and controller lines make the run read the scripted
# devices, and its mouse moves place the game's pointer): click Options, click Controller, the
# pad's Right sets "Controller" to the pad, the pad's B twice back to the title, click New game, the
# pad's A takes Easy, the stages up to LevelA with its loading screen and back to the title (no
# LevelA module), click Quit, the pad's Left and A answer Yes. Exit code 0, no tracker failures.
# Skipped (77) where xvfb-run is not installed.
source "$(dirname "$0")/common.sh"
unset OSTWICK_HEADLESS
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
# The stage videos play in real time: the walk runs on a copy of the data without them.
cp -rs "$data" "$home/data"
rm -rf "$home/data/Data/FMV"
cd "$home/data"
mkdir -p "$home/levels"
export OSTWICK_LEVELS="$home/levels"

# Xvfb's one display mode, 1024 x 768, is the window's: the 640 x 480 layouts are centred in it.
left=192
top=144
script="$home/walk.txt"
{
  echo "0 activate 1"
  echo "0 joy add Pad"
  frame=200
  # A click at a point of the 640 x 480 design.
  click() {
    echo "$frame mouse move $((left + $1)) $((top + $2))"
    echo "$((frame + 2)) mouse down left"
    echo "$((frame + 4)) mouse up left"
    echo "$((frame + 6)) mouse move 4 4"   # off every control again
    frame=$((frame + 40))
  }
  button() { echo "$frame joy button 0 $1 down"; echo "$((frame + 2)) joy button 0 $1 up"; frame=$((frame + 40)); }
  axis() { echo "$frame joy axis 0 $1 $2"; echo "$((frame + 2)) joy axis 0 $1 0"; frame=$((frame + 40)); }
  click 320 245     # Options: the sound options
  click 320 315     # Controller
  axis X 32767      # Right: the pad
  button 1          # B: back to the sound options
  button 1          # B: back to the title
  click 320 165     # New game: the difficulty
  button 0          # A: Easy, the campaign starts
  frame=1000        # back on the title after LevelA was refused
  click 320 365     # Quit: the question, No selected
  axis X -32768     # Left: Yes
  button 0          # A: the program ends
} > "$script"

log="$home/walk.log"
code=0
OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_GFX=gl OSTWICK_SETUP=auto OSTWICK_FRAMES=2500 \
  timeout 280 xvfb-run -a -s "-screen 0 1024x768x24" "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code (124 means it did not end)"; }
if grep -E "running without a window|null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$log"; then
  fail "the run did not use a window with the OpenGL backend"
fi
check_no_tracker_failures
expected=(
  "screen 0xABD02060" "screen 0xAEB3C1B5" "screen 0xA56EDA53" "screen 0xAEB3C1B5" "screen 0xABD02060"
  "screen 0xB95D446C" "stage FMV02" "stage Chpt1" "stage FMV1a" "stage LevelA.dll"
  "loading screen 0x05A4A915" "LevelA.dll could not be started" "stage FE" "screen 0xABD02060"
  "screen 0xD4026971"
)
check_in_order "$log" "${expected[@]}"
if grep -q "ended after 2500 frames" "$log"; then cat "$log"; fail "the question's Yes did not end the program"; fi
# The pad's Right on the controller options chose the pad: "Controller" holds bit 1.
controller=$(grep -h "Controller" "$home/config/registry.ini" 2>/dev/null | head -1 || true)
echo "settings: $controller"
[[ "$controller" =~ Controller.*=.*([0-9]+) ]] || fail "\"Controller\" was not written"
value=$((16#$(echo "$controller" | grep -oE "[0-9a-fA-F]+$")))
[ $((value & 2)) -ne 0 ] || fail "\"Controller\" is $value, not the pad"
echo "front-end walk on OpenGL under Xvfb by mouse and pad: options, controller set to the pad, difficulty,"
echo "FMV02, Chpt1, FMV1a, LevelA's loading screen, back to the title, quit through the question; exit 0"
