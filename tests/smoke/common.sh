# Shared set-up of the smoke tests: a private home folder and a headless run.
set -euo pipefail
game="$1"
data="$2"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export OSTWICK_HOME="$home"
export OSTWICK_HEADLESS=1
cd "$data"
fail() { echo "FAIL: $*"; exit 1; }

# Fails unless the tracker's log in the private home is empty.
check_no_tracker_failures() {
  if [ -s "$home/state/memory.log" ]; then
    cat "$home/state/memory.log"
    fail "memory.log holds tracker failures"
  fi
}

# check_in_order LOG TEXT...: fails unless LOG has lines holding each TEXT, in that order.
check_in_order() {
  local log="$1"; shift
  local expected=("$@") at=0 line
  while IFS= read -r line; do
    if [ "$at" -lt "${#expected[@]}" ] && [[ "$line" == *"${expected[$at]}"* ]]; then at=$((at + 1)); fi
  done < "$log"
  if [ "$at" -lt "${#expected[@]}" ]; then
    cat "$log"
    fail "the walk stopped before \"${expected[$at]}\""
  fi
}

# stage_demo_level_as_levelA OWCAT MODULE STAGE [LEFT_OUT...]: the demo level made the campaign's first level in
# the private home, as New game -> Easy reaches it: the data folder linked into the home (without
# the stage videos: a headless run does not wait for them), the level's module copied as LevelA
# into a private levels folder, and its files packed again under LevelA's names (the level start
# opens the catalogue, octrees, cache and music bank named after the level); files of the
# catalogue named after the stage folder are left out. Ends with the working directory in the
# home's data folder.
stage_demo_level_as_levelA() {
  local owcat="$1" module="$2" stage="$3"
  shift 3
  [ -d "$stage" ] || { echo "the demo level's staging folder $stage is not built"; exit 77; }
  cp -rs "$data" "$home/data"
  rm -rf "$home/data/Data/FMV"
  mkdir -p "$home/levels" "$home/levelA"
  cp "$module" "$home/levels/LevelA.so"
  export OSTWICK_LEVELS="$home/levels"
  cp -rL "$stage/." "$home/levelA/"
  local kind
  for kind in OCT hmp FAS; do mv "$home/levelA/Demo.$kind" "$home/levelA/LevelA.$kind"; done
  local left_out
  for left_out in "$@"; do rm "$home/levelA/$left_out"; done
  mv "$home/levelA/DemoMusic.sbk" "$home/levelA/LevelAMusic.sbk"
  "$owcat" pack "$home/levelA" "$home/data/levela.dat" > /dev/null || fail "LevelA's catalogue could not be packed"
  cp "$data/Demo.sch" "$home/data/LevelA.sch"
  cd "$home/data"
}
