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
source "$here/two_frames.sh"
two_frames thrown.sh "$name" "$game" "$data" thrown 3 2
before=$first during=$second
held=$(python3 "$here/brightness.py" "$work/first.png" metal)
thrown=$(python3 "$here/brightness.py" "$work/second.png" metal)
echo "$name: pixels of the Metal texture in the middle at frame $before: $held, at frame $during: $thrown"
[ "$thrown" -ge $((held + 200)) ] || { echo "FAIL: no textured thrown model drawn in the air"; exit 1; }
echo PASS
