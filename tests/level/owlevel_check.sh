#!/bin/bash
# owlevel check on Level01's built data passes with nothing missing; on a copy of the data whose
# world lost region 49 and camera 30 and made object 218 a plain item, whose ending cut-scene has
# lost its manual trigger (the script could never play it), whose texts lost 0x969DA598, whose
# level bank is not a bank, whose map sheet lost its page, whose route markers were made with a link overlay, and with a list
# that also names a part, a clock, routes and a key animation the data lacks, it fails naming
# every one (and not the route the overlay linked); a world whose ground model was refused fails
# the check, naming the ground.
# Usage: owlevel_check.sh BIN_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
data=$bin/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$bin/owlevel" check "$data" Level01) || fail "the built data fails: $out"
echo "$out"
grep -qx "Level01: [0-9]* needs, 0 missing" <<<"$out" || fail "unexpected summary: $out"

"$bin/owlevel" world "$source/levels/Level01/needs.txt" "$source/data/levels/Level01/layout.txt" -o "$work/world" >/dev/null \
  || fail "owlevel world failed"
sed -e '/^region R49 /d' \
    -e '/ object218 218 /{s/^hlo Crate /hlo Item /;s/ stat Crate stattype 4 / stat Food stattype 30 /}' \
    "$work/world/OW_Level01.env.txt" > "$work/broken.env.txt"
grep -q "^hlo Item Camp object218 218 .* stat Food stattype 30 " "$work/broken.env.txt" || fail "object 218 not changed"
mkdir -p "$work/data/Data/EMovies"
for entry in "$data"/*; do
  case "$(basename "$entry")" in OW_Level01.env|OW_Level01.loc|OW_Level01.qtd|OW_Level01.rmd|Level01.sbk|Level01.needs.txt|MAPS_1_plan.png|Data) ;;
    *) ln -s "$entry" "$work/data/" ;; esac
done
for entry in "$data"/Data/*; do
  [ "$(basename "$entry")" = EMovies ] || ln -s "$entry" "$work/data/Data/"
done
for entry in "$data"/Data/EMovies/*; do
  [ "$(basename "$entry")" = EndLevel.txt ] || ln -s "$entry" "$work/data/Data/EMovies/"
done
sed 's/TTYPE_MANUAL/TTYPE_LEVEL_START/' "$data/Data/EMovies/EndLevel.txt" > "$work/data/Data/EMovies/EndLevel.txt"
# Camera 30 is the last camera: its block (four lines) is cut from owcam's description.
sed -e '/^camera CAMFREE C30$/,+3d' "$work/world/cameras.txt" > "$work/cameras.txt"
grep -q "C29" "$work/cameras.txt" && ! grep -q "C30" "$work/cameras.txt" || fail "camera 30 not cut"
"$bin/owcam" build "$work/cameras.txt" --version 99 -o "$work/cameras.section.txt" || fail "owcam build failed"
"$bin/owenv" build "$work/broken.env.txt" -o "$work/data/OW_Level01.env" --version 99 --cameras "$work/cameras.section.txt" \
  || fail "owenv build failed"
sed -e '/^string TEXT_969DA598 /,/^English:/d' "$work/world/OW_Level01.loc.txt" > "$work/broken.loc.txt"
"$bin/owloc" build "$work/broken.loc.txt" -o "$work/data/OW_Level01.loc" >/dev/null || fail "owloc build failed"
echo "not a bank" > "$work/data/Level01.sbk"
# The route overlay links markers 5 and 40 (past the built ones, so added); 0 and 40 are not
# linked and there is no marker 70.
printf 'link 5 40 0 0 0 100 0 100\n' > "$work/routes.txt"
"$bin/owenv" nav make "$work/data" OW_Level01 --overlay "$work/routes.txt" >/dev/null || fail "owenv nav make failed"
{ cat "$data/Level01.needs.txt"; printf 'part 221 PROP\nclock 221\nroute 5 40\nroute 0 40\nroute 0 70\nkan Missing.kan\n'; } \
  > "$work/data/Level01.needs.txt"

out=$("$bin/owlevel" check "$work/data" Level01) && fail "the broken data passes: $out"
echo "$out"
grep -q "missing: region 49: the world's region 49 is R50" <<<"$out" || fail "region 49 not named"
grep -q "missing: object 218: the world's object 218 is of type " <<<"$out" || fail "object 218 not named"
grep -q "missing: movie EndLevel: the cut-scene has no manual trigger" <<<"$out" || fail "EndLevel not named"
for expected in "camera 30: no such camera" "text 0x969DA598: the level's texts lack it" \
    "file Level01.sbk: the file does not read as a bank" "file MAPS_1.img: the sheet's page 0 does not load" \
    "part 221 PROP: object 221's model has no node PROP" \
    "clock 221: the world's object 221 is of type door" "route 0 40: the markers are not linked" \
    "route 0 70: no such marker" \
    "kan Missing.kan: no such animation file"; do
  grep -q "missing: $expected" <<<"$out" || fail "not named: $expected"
done
grep -q "missing: route 5 40" <<<"$out" && fail "the overlay's link is not found"
# world_data ENV_TEXT DIR: a data folder whose world is built from ENV_TEXT, the rest the built data's.
world_data() {
  mkdir -p "$2"
  for entry in "$data"/*; do
    [ "$(basename "$entry")" = OW_Level01.env ] || ln -s "$entry" "$2/"
  done
  "$bin/owcam" build "$work/world/cameras.txt" --version 99 -o "$2.cameras.txt" >/dev/null || fail "owcam build failed"
  "$bin/owenv" build "$1" -o "$2/OW_Level01.env" --version 99 --cameras "$2.cameras.txt" >/dev/null \
    || fail "owenv build of $1 failed"
}
# The demo's box field as the ground: refused as a landscape, the world loses the zone every
# object hangs on (nothing of it would be drawn).
grep -q "^instance Camp FlatGround at 0 0 0 type 5 " "$work/world/OW_Level01.env.txt" || fail "no landscape ground"
sed 's/^instance Camp FlatGround at 0 0 0 type 5 /instance Camp Field at 0 -100 0 type 5 /' \
    "$work/world/OW_Level01.env.txt" > "$work/refused.env.txt"
world_data "$work/refused.env.txt" "$work/refused"
out=$("$bin/owlevel" check "$work/refused" Level01) && fail "the refused ground passed: $out"
grep -q "^  missing: the world's ground Camp did not load" <<<"$out" || fail "the refused ground not named: $out"
grep -q "ground Camp" <<<"$("$bin/owlevel" check "$data" Level01)" && fail "the built data names its ground"
echo "PASS"
