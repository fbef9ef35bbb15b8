#!/usr/bin/env bash
# gl_same.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input once under Xvfb on the OpenGL
# device (the stage its "# stage" line names, a 33 ms step, as run.sh replays it headless) and
# compares the event log with the kept NAME.events: drawing in a window does not change play.
# Exit 77 without xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: gl_same.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
kept="$here/$name.events"
[ -f "$input" ] && [ -f "$kept" ] || { echo "gl_same.sh: no recording or kept log for $name"; exit 2; }
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
stage=$(awk '/^# stage / { print $3; exit }' "$input")
last=$(awk '!/^#/ && NF { if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }' "$input")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
(cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
    OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" \
    OSTWICK_FRAMES=$((last + 30)) OSTWICK_EVENT_LOG="$work/gl.events" \
    timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
  echo "gl_same.sh: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
  echo "gl_same.sh: the run did not use the OpenGL device"; exit 1
fi
if ! cmp -s "$kept" "$work/gl.events"; then
  echo "gl_same.sh: the OpenGL run's log differs from the kept one; first differing lines:"
  diff "$kept" "$work/gl.events" | head -20
  exit 1
fi
echo "gl_same.sh: $name under OpenGL logs the same $(wc -l < "$kept") lines"
