#!/usr/bin/env bash
# map_drawn.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the OpenGL
# device (the stage its "# stage" line names, a 33 ms step) and takes the two frames its
# "# map BEFORE OPEN" line names: the later one, with the notebook open, shows the mission map's
# picture on its right-hand page (at least 1000 pixels of the demo map's river in the picture's
# centre, brightness.py river) and the earlier one, before the notebook opens, none of them.
# Only the three frames before each picture are drawn (OSTWICK_SNAPSHOT_LEAD). Exit 77 without
# xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: map_drawn.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
read -r before open <<<"$(awk '/^# map / { print $3, $4; exit }' "$input")"
[ -n "${before:-}" ] && [ -n "${open:-}" ] && [ "$before" -lt "$open" ] ||
  { echo "map_drawn.sh: $input names no \"# map BEFORE OPEN\" frames"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_SNAPSHOT_LEAD=3 OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((open + 5)) OSTWICK_SNAPSHOT="$before:$work/before.png,$open:$work/open.png" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "map_drawn.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "map_drawn.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$work/before.png" ] && [ -s "$work/open.png" ] || { echo "map_drawn.sh: no pictures written"; exit 1; }
closed=$(python3 "$here/brightness.py" "$work/before.png" river)
shown=$(python3 "$here/brightness.py" "$work/open.png" river)
echo "$name: river pixels at frame $before: $closed, at frame $open (notebook open): $shown"
[ "$closed" -lt 100 ] || { echo "FAIL: river-blue pixels before the notebook opens"; exit 1; }
[ "$shown" -ge 1000 ] || { echo "FAIL: the notebook's map page does not show the map's picture"; exit 1; }
echo PASS
