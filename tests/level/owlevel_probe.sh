#!/bin/bash
# owlevel probe on the built level modules: LevelA's set-up names its six banks, its animation
# sets, the barter idle table and its map sheet; Level02's and Level03's their map sheets; a
# folder without the module is refused.
# Usage: owlevel_probe.sh OWLEVEL LEVELA_FOLDER LEVELS_FOLDER
set -u
owlevel=$1
fail() { echo "FAIL: $*"; exit 1; }

out=$("$owlevel" probe "$2" LevelA) || fail "LevelA does not load: $out"
banks=$(grep -cE '^  (music )?bank "' <<<"$out")
[ "$banks" = 6 ] || fail "LevelA names $banks banks: $(grep -E '^  (music )?bank' <<<"$out")"
for expected in '  music bank "Level0AMusic.sbk"' '  animation set AnimLoadStandardSet, 125 slots' \
    '  animation set AnimLoadAAGunSet, 2 slots' \
    '  idle table, 15 entries, variant barter: "barter00.prs" for rows 11-15' '  map images "MAPS_a.img"'; do
  grep -qxF "$expected" <<<"$out" || fail "LevelA: not printed: $expected"
done
for level in Level02:2 Level03:3; do
  out=$("$owlevel" probe "$3" "${level%:*}") || fail "${level%:*} does not load"
  grep -qxF "  map images \"MAPS_${level#*:}.img\"" <<<"$out" || fail "${level%:*}: no map sheet MAPS_${level#*:}.img"
  grep -qF '  idle table, 15 entries, variant standard: ' <<<"$out" || fail "${level%:*}: not the standard idle table"
done
# A data folder finds the modules in the levels folder beside it.
out=$("$owlevel" probe "$3/../data" Level03) || fail "Level03 not found beside the data folder: $out"
grep -qxF '  map images "MAPS_3.img"' <<<"$out" || fail "Level03 from the data folder: no map sheet"
out=$("$owlevel" probe "$3" NoSuchLevel) && fail "a missing module probes: $out"
grep -q "^not loaded: " <<<"$out" || fail "no reason for the missing module: $out"
echo "PASS"
