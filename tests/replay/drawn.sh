#!/usr/bin/env bash
# drawn.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input headless (the stage its "# stage"
# line names, a 33 ms step) up to the frame its "# picture FRAME soldiers N" line names, and
# checks what the world pass drew in that frame, from the run's "last frame drawn" line: at least
# one zone of the world and at least N soldiers. A world whose ground the game refused
# draws no zone, and its soldiers hang on nothing. Each name after "vehicles" on the line
# ("# picture FRAME soldiers N vehicles MODEL...") is a model some vehicle was drawn with in that
# frame (the run's "vehicles drawn" line), so a vehicle that lost its own shape for its kind's plain
# box fails the check.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: drawn.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
stage=$(awk '/^# stage / { print $3; exit }' "$input")
frame=$(awk '/^# picture / { print $3; exit }' "$input")
least=$(awk '/^# picture / { if ($4 == "soldiers") print $5; else print 1; exit }' "$input")
models=$(awk '/^# picture / { for (i = 1; i < NF; ++i) if ($i == "vehicles") { for (j = i + 1; j <= NF; ++j) print $j }; exit }' "$input")
[ -n "$frame" ] || { echo "drawn.sh: $input names no picture frame"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# One frame past the picture's: the summary is taken when the window closes after the last one.
(cd "$data" && env OSTWICK_HOME="$work/home" OSTWICK_HEADLESS=1 OSTWICK_FIXED_STEP=33 \
    OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((frame + 1)) "$game" >"$work/out.txt" 2>&1) || {
  echo "drawn.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
line=$(grep -m1 "^last frame drawn: " "$work/out.txt") || { echo "drawn.sh: no drawn line"; tail -20 "$work/out.txt"; exit 1; }
echo "$name: $line"
read -r zones drawn <<<"$(sed -E 's/^last frame drawn: [0-9]+ instances in ([0-9]+) zones, ([0-9]+) of [0-9]+ soldiers$/\1 \2/' <<<"$line")"
[ "$zones" -ge 1 ] || { echo "FAIL: the world drew no zone"; exit 1; }
[ "$drawn" -ge "$least" ] || { echo "FAIL: $drawn soldiers drawn, at least $least expected"; exit 1; }
if [ -n "$models" ]; then
  vehicles=$(grep -m1 "^vehicles drawn: " "$work/out.txt") || { echo "drawn.sh: no vehicles line"; exit 1; }
  echo "$name: $vehicles"
  for model in $models; do
    grep -qE "(: |, )$model [0-9]+(,|$)" <<<"$vehicles" || { echo "FAIL: no vehicle drawn with the model $model"; exit 1; }
  done
fi
echo PASS
