#!/usr/bin/env bash
# noise.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the OpenGL device
# (the stage its "# stage" line names, a 33 ms step) and takes the two frames its "# noise DURING
# AFTER" line names: DURING lies in a cut-scene that raised the screen-noise overlay (its
# letterbox event, row 571), AFTER in play once the cut-scene is over. The overlay lightens the
# whole picture (at least twice as bright as AFTER) and there are no letterbox bars: the top and
# bottom twelfth of the DURING picture are bright too. Exit 77 without xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: noise.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
read -r during after <<<"$(awk '/^# noise / { print $3, $4; exit }' "$input")"
[ -n "${during:-}" ] && [ -n "${after:-}" ] && [ "$during" -lt "$after" ] ||
  { echo "noise.sh: $input names no \"# noise DURING AFTER\" frames"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((after + 5)) OSTWICK_SNAPSHOT="$during:$work/during.png,$after:$work/after.png" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "noise.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "noise.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$work/during.png" ] && [ -s "$work/after.png" ] || { echo "noise.sh: no pictures written"; exit 1; }
whole=$(python3 "$here/brightness.py" "$work/during.png" all)
plain=$(python3 "$here/brightness.py" "$work/after.png" all)
top=$(python3 "$here/brightness.py" "$work/during.png" top)
bottom=$(python3 "$here/brightness.py" "$work/during.png" bottom)
echo "noise.sh: frame $during $whole (top $top, bottom $bottom), frame $after $plain"
awk -v w="$whole" -v p="$plain" -v t="$top" -v b="$bottom" \
  'BEGIN { exit !(w >= 2 * p && t > 100 && b > 100) }' ||
  { echo "noise.sh: no noise overlay over the cut-scene, or letterbox bars"; exit 1; }
