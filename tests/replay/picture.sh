#!/usr/bin/env bash
# picture.sh NAME OUT.png [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the
# OpenGL device (the stage its "# stage" line names, a 33 ms step) and writes the frame its
# "# picture FRAME" line names to OUT.png through OSTWICK_SNAPSHOT. Only the three frames before the
# picture are drawn (OSTWICK_SNAPSHOT_LEAD): the game runs every frame, and the picture is the same
# to the pixel as with every frame drawn, in a tenth of the time. The texts drawn in that frame
# go to OUT.png.txt and must all be written ones (screen_texts.sh). Each "# snapshot FRAME" line
# adds a picture of that frame from the same run, OUT_FRAME.png. Each "# picture text TEXT" line
# names a text the picture's frame must draw (a line of OUT.png.txt). Exit 77 without xvfb-run.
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
extra=$(awk '/^# snapshot [0-9]+$/ { print $3 }' "$input")
snapshots="$frame:$out"
last=$frame
for f in $extra; do
  snapshots="$snapshots,$f:${out%.png}_$f.png"
  [ "$f" -gt "$last" ] && last=$f
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")" "$work/home"
rm -f "$out" "$out.txt"
for f in $extra; do rm -f "${out%.png}_$f.png" "${out%.png}_$f.png.txt"; done
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_SNAPSHOT_LEAD=3 OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((last + 5)) OSTWICK_SNAPSHOT="$snapshots" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "picture.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "picture.sh: the run did not use the OpenGL device"; exit 1
fi
[ -s "$out" ] || { echo "picture.sh: no picture written"; tail -20 "$work/out.txt"; exit 1; }
bash "$here/screen_texts.sh" "$out.txt" || exit 1
while IFS= read -r text; do
  grep -qxF -- "$text" "$out.txt" || { echo "picture.sh: frame $frame draws no \"$text\""; exit 1; }
done < <(sed -n 's/^# picture text //p' "$input")
echo "picture.sh: frame $frame of $name written to $out"
for f in $extra; do
  [ -s "${out%.png}_$f.png" ] || { echo "picture.sh: no picture of frame $f written"; exit 1; }
  bash "$here/screen_texts.sh" "${out%.png}_$f.png.txt" || exit 1
  echo "picture.sh: frame $f of $name written to ${out%.png}_$f.png"
done
