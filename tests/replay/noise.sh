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
source "$here/two_frames.sh"
two_frames noise.sh "$name" "$game" "$data" noise 0 5
during=$first after=$second
whole=$(python3 "$here/brightness.py" "$work/first.png" all)
plain=$(python3 "$here/brightness.py" "$work/second.png" all)
top=$(python3 "$here/brightness.py" "$work/first.png" top)
bottom=$(python3 "$here/brightness.py" "$work/first.png" bottom)
echo "noise.sh: frame $during $whole (top $top, bottom $bottom), frame $after $plain"
awk -v w="$whole" -v p="$plain" -v t="$top" -v b="$bottom" \
  'BEGIN { exit !(w >= 2 * p && t > 100 && b > 100) }' ||
  { echo "noise.sh: no noise overlay over the cut-scene, or letterbox bars"; exit 1; }
