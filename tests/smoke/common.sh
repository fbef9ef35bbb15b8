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
