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

# new_game_input FILE: writes an input script that starts a campaign from the front end: Enter on
# New game (after the legal notice and the logo), Enter on Easy.
new_game_input() {
  {
    echo "0 activate 1"
    echo "400 key down 0x1C"; echo "402 key up 0x1C"
    echo "440 key down 0x1C"; echo "442 key up 0x1C"
  } > "$1"
}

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
