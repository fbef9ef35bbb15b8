#!/usr/bin/env bash
# picture.sh NAME OUT.png [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the
# OpenGL device (the stage its "# stage" line names, a 33 ms step) and writes the frame its
# "# picture FRAME" line names to OUT.png through OSTWICK_SNAPSHOT. Only the three frames before the
# picture are drawn (OSTWICK_SNAPSHOT_LEAD): the game runs every frame, and the picture is the same
# to the pixel as with every frame drawn, in a tenth of the time. The texts drawn in that frame
# go to OUT.png.txt and must all be written ones (screen_texts.sh). Exit 77 without xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: picture.sh NAME OUT.png [GAME [DATA]]}
out=$(realpath -m "${2:?usage: picture.sh NAME OUT.png [GAME [DATA]]}")
game=${3:-$here/../../build/bin/Ostwick}
data=${4:-$(dirname "$game")/data}
input="$here/$name.input"
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
frame=$(awk '/^# picture / { print $3; exit }' "$input")
[ -n "$frame" ] || { echo "picture.sh: $input names no picture frame"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")" "$work/home"
rm -f "$out" "$out.txt"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_SNAPSHOT_LEAD=3 OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((frame + 5)) OSTWICK_SNAPSHOT="$frame:$out" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "picture.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "picture.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$out" ] || { echo "picture.sh: no picture written"; tail -20 "$work/out.txt"; exit 1; }
bash "$here/screen_texts.sh" "$out.txt" || exit 1
echo "picture.sh: frame $frame of $name written to $out"
