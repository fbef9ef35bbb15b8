#!/bin/bash
# owlevel probe on the built level modules: LevelA's set-up names its six banks, its animation
# sets, the barter idle table and its map sheet; Level02's and Level03's their map sheets;
# Level20's start cuts its three fence links and re-plans the routes after them when the links
# answer connected, and leaves them when the level's animations are kept; a folder without the
# module and an answer that names no row are refused.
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
out=$("$owlevel" probe "$3" Level20 --answer 225=1) || fail "Level20 does not load: $out"
cuts=$(grep -E '^  row 22[34] ' <<<"$out" | sed -E 's/^  row [0-9]+ //')
expected=$'RouteDisconnect (91, 86, 1) -> 0\nRouteDisconnect (90, 87, 1) -> 0\nRouteDisconnect (89, 88, 1) -> 0\nRouteRepathAfterCuts () -> -'
[ "$cuts" = "$expected" ] || fail "Level20's fence cuts: $cuts"
out=$("$owlevel" probe "$3" Level20 --answer 225=1 --answer 133=1) || fail "Level20 does not load (kept): $out"
grep -qE '^  row 22[345] ' <<<"$out" && fail "Level20 with its animations kept touches the routes: $out"
"$owlevel" probe "$3" Level20 --answer 999=1 >/dev/null 2>&1 && fail "an answer for row 999 is taken"
out=$("$owlevel" probe "$3" NoSuchLevel) && fail "a missing module probes: $out"
grep -q "^not loaded: " <<<"$out" || fail "no reason for the missing module: $out"
echo "PASS"
