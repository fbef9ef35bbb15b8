# A headless run of a fixed number of frames ends through the message loop with exit code 0,
# and the memory tracker logged no failure.
source "$(dirname "$0")/common.sh"
# A stale log from an earlier run must be gone once the program has started.
mkdir -p "$home/state"
echo "left over" > "$home/state/memory.log"

code=0; OSTWICK_FRAMES=120 "$game" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
if [ -s "$home/state/memory.log" ]; then
  cat "$home/state/memory.log"
  fail "memory.log holds tracker failures"
fi
echo "headless run: 120 frames, exit 0, no tracker failures"
