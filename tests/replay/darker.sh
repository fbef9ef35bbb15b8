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
source "$here/two_frames.sh"
two_frames darker.sh "$name" "$game" "$data" darker 3 5
before=$first after=$second
lit=$(python3 "$here/brightness.py" "$work/first.png")
dark=$(python3 "$here/brightness.py" "$work/second.png")
echo "$name: brightness below the sky at frame $before: $lit, at frame $after: $dark"
awk -v lit="$lit" -v dark="$dark" 'BEGIN { exit !(dark * 2 <= lit) }' || { echo "FAIL: not darker by half"; exit 1; }
echo PASS
