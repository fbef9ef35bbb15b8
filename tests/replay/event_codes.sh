#!/usr/bin/env bash
# event_codes.sh: lists the level event codes the game can send (the table of
# player/script/LevelContract.h less its reserved codes) that appear in no kept replay log
# (tests/replay/*.events, "<frame> event <code> ...") and in no "expect ... event" line of the AI
# and object scenarios (data/ai/scenarios/*.scn, data/objects/scenarios/*.scn: the unit tests run
# each scenario with its expect lines, which fail the run when their event does not come, so the
# scenarios need not be run again here). Exit 0 when the codes never seen are exactly those
# tests/replay/unseen_event_codes.txt keeps (a code seen at last is taken off it, a code no longer
# seen fails the check until it is seen again or written back).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The table: "E( 7, Name, ..." lines; the reserved codes are sent by nothing.
awk '/define OW_LEVEL_EVENTS/ { on = 1 } on && /E\( *[0-9]+,/ {
       line = $0; sub(/.*E\( */, "", line); split(line, f, /, */);
       if (f[2] !~ /^Reserved/) print f[1], f[2] } on && !/\\$/ { on = 0 }' \
  "$source_dir/player/script/LevelContract.h" | sort -n > "$work/sent"
[ -s "$work/sent" ] || { echo "event_codes.sh: no event table read"; exit 2; }

cat "$here"/*.events | awk '$2 == "event" { print $3 }' > "$work/seen"
cat "$source_dir"/data/ai/scenarios/*.scn "$source_dir"/data/objects/scenarios/*.scn |
  awk '$1 == "expect" && $3 == "event" { print $4 }' >> "$work/seen"
sort -un "$work/seen" > "$work/seen.sorted"
awk 'NR == FNR { seen[$1] = 1; next } !($1 in seen)' "$work/seen.sorted" "$work/sent" > "$work/unseen"

echo "event_codes.sh: $(wc -l < "$work/sent") codes the game can send; $(($(wc -l < "$work/sent") - $(wc -l < "$work/unseen"))) seen in the logs"
echo "never seen:"
sed 's/^/  /' "$work/unseen"
kept="$here/unseen_event_codes.txt"
grep -v '^#' "$kept" | awk 'NF { print $1, $2 }' > "$work/kept"
if ! cmp -s "$work/unseen" "$work/kept"; then
  echo "event_codes.sh: the codes never seen differ from $kept:"
  diff "$work/kept" "$work/unseen" || true
  exit 1
fi
