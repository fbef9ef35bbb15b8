# Under Xvfb, with the OpenGL backend and the set-up dialogs accepted automatically, a run of 60
# frames builds the whole game, ends through the message loop with exit code 0, and the memory
# tracker logged no failure. Skipped (77) where xvfb-run is not installed.
source "$(dirname "$0")/common.sh"
unset OSTWICK_HEADLESS
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }

errors="$home/stderr.txt"
code=0
OSTWICK_GFX=gl OSTWICK_SETUP=auto OSTWICK_FRAMES=60 timeout 240 xvfb-run -a "$game" 2>"$errors" || code=$?
cat "$errors"
[ "$code" -eq 0 ] || fail "exit code $code (124 means it did not end)"
# A run that fell back to no window or to the null device would prove nothing about OpenGL.
if grep -E "running without a window|null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$errors"; then
  fail "the run did not use a window with the OpenGL backend"
fi
if [ -s "$home/state/memory.log" ]; then
  cat "$home/state/memory.log"
  fail "memory.log holds tracker failures"
fi
echo "OpenGL run under Xvfb: 60 frames, exit 0, no tracker failures"
