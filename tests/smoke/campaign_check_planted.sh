#!/usr/bin/env bash
# campaign_check_planted.sh SOURCE_DIR: the campaign check fails on a copy of the kept logs where a
# success log holds a mission failure, or where a save-and-load log that promises the success ends
# in a failure instead; it passes on the unchanged copy.
set -euo pipefail
src=${1:?usage: campaign_check_planted.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tests/replay" "$work/shell"
cp "$src/shell/StageTable.cpp" "$work/shell/"
cp "$src/tests/replay/campaign_check.sh" "$src"/tests/replay/*.events "$src"/tests/replay/*.input "$work/tests/replay/"
check() { bash "$work/tests/replay/campaign_check.sh" >"$work/out" 2>&1; }
check || { cat "$work/out"; echo "FAIL: the unchanged copy does not pass"; exit 1; }

# A failure inserted into a success log, just before its success.
log="$work/tests/replay/Level05.events"
cp "$log" "$work/saved"
line=$(grep -n "script MissionEnd (2, 0)" "$log" | head -1 | cut -d: -f1)
frame=$(sed -n "${line}p" "$log" | cut -d' ' -f1)
sed -i "${line}i $frame script MissionEnd (1, 1) -> -" "$log"
if check; then echo "FAIL: a success log with a failure passes"; exit 1; fi
grep -q "Level05: FAIL: a success log holds 1 mission failure" "$work/out" || { cat "$work/out"; exit 1; }
cp "$work/saved" "$log"

# A save-and-load log whose header promises mission complete, ending in a failure.
log="$work/tests/replay/Level17_saveload.events"
sed -i 's/script MissionEnd (2, 0)/script MissionEnd (1, 1)/' "$log"
if check; then echo "FAIL: a save-and-load log ending in failure passes"; exit 1; fi
grep -q "Level17_saveload: FAIL" "$work/out" || { cat "$work/out"; exit 1; }
echo "campaign_check_planted: both planted failures are caught"
