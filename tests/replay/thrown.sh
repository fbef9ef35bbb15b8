#!/usr/bin/env bash
# thrown.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the OpenGL device
# (the stage its "# stage" line names, a 33 ms step) and takes the two frames its "# thrown BEFORE
# DURING" line names: BEFORE with the player's throw still to come, DURING with the thrown weapon in
# the air ahead of the follow camera. The thrown model must show in the middle of the DURING
# picture, between the player's head and the skyline, with its texture (the demo weapon's Metal):
# at least 200 more pixels of that texture's colour there than in the BEFORE picture. A model drawn
# without its texture (plain white) or lit by lights that are not its own (black) has none. Only the three frames before each picture
# are drawn (OSTWICK_SNAPSHOT_LEAD). Exit 77 without xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: thrown.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
read -r before during <<<"$(awk '/^# thrown / { print $3, $4; exit }' "$input")"
[ -n "${before:-}" ] && [ -n "${during:-}" ] && [ "$before" -lt "$during" ] ||
  { echo "thrown.sh: $input names no \"# thrown BEFORE DURING\" frames"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_SNAPSHOT_LEAD=3 OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((during + 2)) OSTWICK_SNAPSHOT="$before:$work/before.png,$during:$work/during.png" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "thrown.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "thrown.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$work/before.png" ] && [ -s "$work/during.png" ] || { echo "thrown.sh: no pictures written"; exit 1; }
held=$(python3 "$here/brightness.py" "$work/before.png" metal)
thrown=$(python3 "$here/brightness.py" "$work/during.png" metal)
echo "$name: pixels of the Metal texture in the middle at frame $before: $held, at frame $during: $thrown"
[ "$thrown" -ge $((held + 200)) ] || { echo "FAIL: no textured thrown model drawn in the air"; exit 1; }
echo PASS
