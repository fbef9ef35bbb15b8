#!/usr/bin/env bash
# parked_planted.sh OWLEVEL SOURCE_DIR DATA_DIR LEVEL_WORK: owlevel check fails on LevelA's world
# made from a copy of its layout whose panels (110-123, 130-142) and flames (40, 42) are parked again,
# naming them, with or without the allow-list (which names none of them: they are placed).
set -euo pipefail
owlevel=${1:?usage: parked_planted.sh OWLEVEL SOURCE_DIR DATA_DIR LEVEL_WORK}
src=${2:?}
data=${3:?}
files=${4:?}/files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The panels and flames lose their layout lines; their "shown" line stays.
grep -vE '^object (11[0-9]|12[0-3]|13[0-9]|14[0-2]|40|42) at ' "$src/data/levels/LevelA/layout.txt" >"$work/layout.txt"
"$owlevel" world "$src/levels/LevelA/needs.txt" "$work/layout.txt" -o "$work/world" >"$work/world.out" 2>&1 || {
  cat "$work/world.out"; echo "FAIL: owlevel world"; exit 1; }
check() { "$owlevel" check "$data" LevelA --files "$files" --parked "$work/world/LevelA.parked.txt" \
            --logs "$src/tests/replay" "$@" >"$work/out" 2>&1; }
if check; then cat "$work/out"; echo "FAIL: LevelA with its panels parked passes"; exit 1; fi
for entry in "object 110: shown" "object 142: shown" "object 40: shown" "object 42: shown"; do
  grep -qF "parked in play: $entry" "$work/out" || { cat "$work/out"; echo "FAIL: \"$entry\" not named"; exit 1; }
done
grep -qE "^LevelA: [0-9]+ needs, [0-9]+ placed, [0-9]+ parked, 0 missing, [1-9][0-9]* parked in play" "$work/out" || {
  cat "$work/out"; echo "FAIL: no placed and parked counts"; exit 1; }
# The allow-list the data build passes holds none of them: placed, they may not be parked again.
if check --allow "$src/data/levels/parked-allowed.txt"; then
  cat "$work/out"; echo "FAIL: LevelA with its panels parked passes with the allow-list"; exit 1
fi
grep -qF "parked in play: object 110: shown" "$work/out" || { cat "$work/out"; echo "FAIL: panel 110 not named"; exit 1; }
echo "parked_planted: LevelA's parked panels and flames are named"
