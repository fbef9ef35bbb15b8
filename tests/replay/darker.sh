#!/usr/bin/env bash
# darker.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the OpenGL
# device (the stage its "# stage" line names, a 33 ms step) and takes the two frames its
# "# darker BEFORE AFTER" line names: below the sky, the later picture must be at most half as
# bright as the earlier one (a level that puts its lamps out shows it in the game's own frame).
# Only the three frames before each picture are drawn (OSTWICK_SNAPSHOT_LEAD).
# Exit 77 without xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: darker.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
read -r before after <<<"$(awk '/^# darker / { print $3, $4; exit }' "$input")"
[ -n "${before:-}" ] && [ -n "${after:-}" ] && [ "$before" -lt "$after" ] ||
  { echo "darker.sh: $input names no \"# darker BEFORE AFTER\" frames"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_SNAPSHOT_LEAD=3 OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((after + 5)) OSTWICK_SNAPSHOT="$before:$work/before.png,$after:$work/after.png" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "darker.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "darker.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$work/before.png" ] && [ -s "$work/after.png" ] || { echo "darker.sh: no pictures written"; exit 1; }
lit=$(python3 "$here/brightness.py" "$work/before.png")
dark=$(python3 "$here/brightness.py" "$work/after.png")
echo "$name: brightness below the sky at frame $before: $lit, at frame $after: $dark"
awk -v lit="$lit" -v dark="$dark" 'BEGIN { exit !(dark * 2 <= lit) }' || { echo "FAIL: not darker by half"; exit 1; }
echo PASS
