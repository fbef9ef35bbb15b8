# What ./play.sh builds is what a player's run reads: play.sh builds the target ostwick_play, and
# that target's closure holds every file the build writes into the data folder and the level
# modules' folder (the demo level's module, the stage videos, the conversations...), apart from
# the tests' own fixtures. Arguments: the build folder and the source folder.
set -euo pipefail
build="$1"
source="$2"
fail() { echo "FAIL: $*"; exit 1; }
command -v ninja > /dev/null && [ -f "$build/build.ninja" ] || { echo "SKIP: not a Ninja build"; exit 77; }
grep -q '^targets=(ostwick_play)$' "$source/play.sh" || fail "play.sh does not build ostwick_play"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ninja -C "$build" -t targets all | cut -d: -f1 | grep -E '^bin/(data|levels)/' | sort -u > "$work/made"
ninja -C "$build" -t graph ostwick_play | grep -o '"bin/[^"]*"' | tr -d '"' | sort -u > "$work/play"
for needed in bin/levels/Demo.so bin/data/Data/FMV/Legal.bik bin/data/Data/FMV/Logo1.bik bin/data/Demo.env; do
  grep -qx "$needed" "$work/made" || fail "the build makes no $needed"
done
missing=0
while IFS= read -r file; do
  # A test's fixture is made for its test from a source under tests/.
  # grep reads the whole answer: an early exit (-q) would cut ninja off and, with pipefail, fail
  # the pipeline at random.
  ninja -C "$build" -t query "$file" | grep "/tests/" > /dev/null && continue
  echo "ostwick_play does not build $file"
  missing=1
done < <(comm -23 "$work/made" "$work/play")
[ "$missing" -eq 0 ] || fail "play.sh would start a run without these files"
echo "play targets: $(wc -l < "$work/play") files of the data and level folders built by ./play.sh"
