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
source "$here/two_frames.sh"
two_frames map_drawn.sh "$name" "$game" "$data" map 3 5
before=$first open=$second
closed=$(python3 "$here/brightness.py" "$work/first.png" river)
shown=$(python3 "$here/brightness.py" "$work/second.png" river)
echo "$name: river pixels at frame $before: $closed, at frame $open (notebook open): $shown"
[ "$closed" -lt 100 ] || { echo "FAIL: river-blue pixels before the notebook opens"; exit 1; }
[ "$shown" -ge 1000 ] || { echo "FAIL: the notebook's map page does not show the map's picture"; exit 1; }
echo PASS
