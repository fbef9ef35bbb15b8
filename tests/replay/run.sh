#!/usr/bin/env bash
# run.sh NAME [GAME [DATA]]: replays tests/replay/NAME.input headless twice with a fixed step of
# 33 ms, the stage its "# stage NAME.dll" line names (else the demo level) as the first stage,
# and compares the two event logs with each other and
# with the kept NAME.events, printing the first differing lines. GAME defaults to the build's
# program, DATA to the data folder beside it. Exit 0 when all three logs are byte for byte equal
# and no text drawn in the first replay is a missing one (screen_texts.sh). A recording with a
# "# heard HZ..." line also has the first replay's mix recorded by the null sound device
# (OSTWICK_SOUND_WAVE), which must hold each tone (ostwick_wave_heard, beside the game): the
# sounds a story is told by are each a tone of their own in the demo data. Every step a replay
# takes is the game's own: the run ends naming no stand-in ("stand-ins in use: none").
# A recording with an "# inside world ID..." line has its first replay write the game's debug lines,
# and none of those objects may switch itself off for standing outside the world's bounds: the
# level moves them through its world, where a switched-off object is not drawn.
# A recording with "# debug TEXT" lines has its first replay write the game's debug lines too, and
# they must hold each TEXT as a whole line, in the order the recording gives them (e.g. the states
# a soldier under local control goes through: "soldier 24: upper-body state 7").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: run.sh NAME [GAME [DATA]]}
game=${2:-$here/../../build/bin/Ostwick}
data=${3:-$(dirname "$game")/data}
input="$here/$name.input"
kept="$here/$name.events"
[ -f "$input" ] || { echo "run.sh: no recording $input"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The recording's last frame and a second more.
last=$(awk '!/^#/ && NF { if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }' "$input")
frames=$((last + 30))
stage=$(awk '/^# stage / { print $3; exit }' "$input")
stage=${stage:-Demo.dll}
heard=$(awk '/^# heard / { $1 = ""; $2 = ""; print; exit }' "$input")
inside=$(awk '/^# inside world / { $1 = ""; $2 = ""; $3 = ""; print; exit }' "$input")
debugs=$(awk '/^# debug / { sub(/^# debug /, ""); print }' "$input")

replay() {
  mkdir -p "$work/home$1"
  local extra=()
  if [ -n "$heard" ] && [ "$1" = 1 ]; then extra=("OSTWICK_SOUND_WAVE=$work/run1.wav"); fi
  if { [ -n "$inside" ] || [ -n "$debugs" ]; } && [ "$1" = 1 ]; then extra+=("OSTWICK_DEBUG=1"); fi
  (cd "$data" && env "${extra[@]}" OSTWICK_HOME="$work/home$1" OSTWICK_SCREEN_TEXT="$work/run$1.texts" OSTWICK_HEADLESS=1 OSTWICK_FIXED_STEP=33 \
      OSTWICK_START_STAGE="$stage" OSTWICK_SETUP=auto OSTWICK_INPUT="$input" OSTWICK_FRAMES=$frames \
      OSTWICK_EVENT_LOG="$work/run$1.events" "$game" >"$work/run$1.out" 2>&1) || {
    echo "run.sh: replay $1 failed:"; tail -20 "$work/run$1.out"; exit 1; }
}

# Prints the first differing lines of two logs; fails when they differ.
same() {
  if cmp -s "$1" "$2"; then return 0; fi
  echo "run.sh: $3 differ; first differing lines:"
  diff "$1" "$2" | head -20
  return 1
}

replay 1
replay 2
status=0
same "$work/run1.events" "$work/run2.events" "the two replays" || status=1
grep -q "^stand-ins in use: none$" "$work/run1.out" || {
  echo "run.sh: the replay leaned on a stand-in:"; grep "^stand-ins in use" "$work/run1.out" || echo "(no summary line)"; status=1; }
bash "$here/screen_texts.sh" "$work/run1.texts" >"$work/texts.out" || { cat "$work/texts.out"; status=1; }
if [ -n "$heard" ]; then
  # shellcheck disable=SC2086
  "$(dirname "$game")/ostwick_wave_heard" "$work/run1.wav" $heard >"$work/heard.out" 2>&1 || {
    echo "run.sh: the mix lacks a sound the recording is kept for:"; cat "$work/heard.out"; status=1; }
fi
for id in $inside; do
  if grep -E "^(feature|vehicle) $id: (outside|left) the world's bounds" "$work/home1/state/OWSYSTEM.LOG" \
      >"$work/outside.out" 2>/dev/null; then
    echo "run.sh: object $id left the world's bounds and switched itself off:"; head -1 "$work/outside.out"; status=1
  fi
done
if [ -n "$debugs" ]; then
  # Each text after the line the one before it was found on.
  after=0
  while IFS= read -r text; do
    found=$(awk -v t="$text" -v a="$after" 'NR > a && $0 == t { print NR; exit }' "$work/home1/state/OWSYSTEM.LOG")
    if [ -z "$found" ]; then
      echo "run.sh: the debug lines lack \"$text\" (after line $after)"; status=1; break
    fi
    after=$found
  done <<< "$debugs"
fi
if [ -n "${OSTWICK_REPLAY_OUT:-}" ]; then cp "$work/run1.events" "$OSTWICK_REPLAY_OUT"; fi
if [ -f "$kept" ]; then
  same "$kept" "$work/run1.events" "the kept log and the replay" || status=1
else
  echo "run.sh: no kept log $kept (update.sh $name writes it)"
  status=1
fi
[ $status -eq 0 ] && echo "run.sh: $name replays the same $(wc -l < "$kept") lines"
exit $status
