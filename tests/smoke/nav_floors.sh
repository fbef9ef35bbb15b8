# owenv's marker floors on the demo world: built as the game builds them, the markers over the
# corridor and rooms B and C stand on the roofs and those over room A's and room C's crates on the
# crates' tops, and `owenv nav check` lists them; made with --floors (as the demo is shipped),
# every marker stands within a step of a floor, beside the crates, and the check passes. The navigation
# files are written into a scratch folder beside links to the built data. Every other shipped
# level's markers, as built, stand on their floors too (LevelA's cabin floor over the land far
# below is its floor, not the land).
set -euo pipefail
owenv=$(realpath "$1")
data=$(realpath "$2")
[ -f "$data/Demo.env" ] || { echo "SKIP: the demo level is not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$data"/*; do
  case "$(basename "$f")" in Demo.qtd|Demo.rmd) ;; *) ln -s "$f" "$work/" ;; esac
done
fail() { echo "FAIL: $*"; exit 1; }
overlay="$3"
"$owenv" nav make "$work" Demo --overlay "$overlay" >/dev/null 2>&1 || fail "nav make failed"
if "$owenv" nav check "$work" Demo >"$work/roofs.txt" 2>/dev/null; then fail "the check passed markers on the roofs"; fi
grep -q "^marker .* 352 .*above the floor" "$work/roofs.txt" || { cat "$work/roofs.txt"; fail "no roof marker listed"; }
grep -q "^marker .*on a box's top" "$work/roofs.txt" || { cat "$work/roofs.txt"; fail "no crate-top marker listed"; }
"$owenv" nav make "$work" Demo --overlay "$overlay" --floors >/dev/null 2>&1 || fail "nav make --floors failed"
"$owenv" nav check "$work" Demo >"$work/floors.txt" 2>/dev/null || { cat "$work/floors.txt"; fail "markers off their floors"; }
"$owenv" nav check "$data" Demo >"$work/shipped.txt" 2>/dev/null || { cat "$work/shipped.txt"; fail "the shipped demo's markers off their floors"; }
levels=0
for rmd in "$data"/OW_*.rmd; do
  level=$(basename "$rmd" .rmd)
  "$owenv" nav check "$data" "$level" >"$work/$level.txt" 2>/dev/null || { cat "$work/$level.txt"; fail "$level: markers off their floors"; }
  levels=$((levels + 1))
done
[ "$levels" -ge 1 ] || fail "no least world's navigation built"
echo "marker floors: $(grep -c '^marker' "$work/roofs.txt") on roofs or crates as built, none with --floors; $levels other levels on their floors"
