#!/usr/bin/env bash
# flying_crew_planted.sh OWLEVEL OWSTATS SOURCE_DIR DATA_DIR LEVEL_WORK: the planes of the levels'
# worlds carry no crew places. owlevel check passes on Level22's built world (two planes); with
# the planes' base statistics given crew places again it fails, naming both planes; and owlevel
# world refuses a layout that seats a unit in a plane.
set -euo pipefail
owlevel=${1:?usage: flying_crew_planted.sh OWLEVEL OWSTATS SOURCE_DIR DATA_DIR LEVEL_WORK}
owstats=${2:?}
src=${3:?}
data=$(cd "${4:?}" && pwd)
files=${5:?}/files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { cat "$work/out"; echo "FAIL: $*"; exit 1; }

"$owlevel" check "$data" Level22 --files "$files" >"$work/out" 2>&1 || fail "Level22's built world does not pass"

# The same data folder with the planes' base row given two crew places.
sed '/^  name PlaneBase$/,/^record/ s/^  crewSize 0$/  crewSize 2/' "$src/data/stats/Demo.txt" >"$work/Demo.txt"
grep -q "crewSize 2" <(sed -n '/^  name PlaneBase$/,/^record/p' "$work/Demo.txt") || {
  echo "FAIL: the plant did not take"; exit 1; }
mkdir "$work/stats" "$work/data"
"$owstats" build "$work/Demo.txt" -o "$work/stats" >"$work/out" 2>&1 || fail "owstats build"
for entry in "$data"/*; do ln -s "$entry" "$work/data/$(basename "$entry")"; done
for table in "$work/stats"/*; do
  rm -f "$work/data/$(basename "$table")"
  cp "$table" "$work/data/"
done
if "$owlevel" check "$work/data" Level22 --files "$files" >"$work/out" 2>&1; then
  fail "Level22 passes with crew places on its planes"
fi
for plane in 78 84; do
  grep -qF "missing: vehicle $plane plane: the flying vehicle DemoPlane has 2 crew places (PlaneBase)" "$work/out" ||
    fail "plane $plane not named"
done

# A layout that seats a unit in a plane is refused with its line.
{ cat "$src/data/levels/Level22/layout.txt"; echo "crew 78 44 0"; } >"$work/layout.txt"
if "$owlevel" world "$src/levels/Level22/needs.txt" "$work/layout.txt" -o "$work/world" >"$work/out" 2>&1; then
  fail "owlevel world seats a unit in a plane"
fi
grep -qF "crew: vehicle 78 is a plane, which flies with no crew" "$work/out" || fail "the crew line's fault not named"
echo "flying_crew_planted: the planes' crew places and a crew line in a plane are refused"
