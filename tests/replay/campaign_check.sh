#!/usr/bin/env bash
# campaign_check.sh: checks the campaign's order over the kept logs alone (no run). The stage
# table's rows, in order, are read from shell/StageTable.cpp; for every level whose success log
# tests/replay/<Level>.events is kept:
#   - the log holds music 23 and "MissionEnd (2, 0)" exactly once, and no mission failure
#     ("MissionEnd (1, ...)");
#   - after it, the log's "stage next" lines are the table's rows from the level's row on, up to
#     and including the next level's row (the videos and briefings between are taken by the
#     missing-video path), or up to the Dedication for the last level;
#   - the next level's recording, when kept, starts from that row ("# stage" line).
# Every kept save-and-load log (<Level>_saveload.events) whose recording's header says it plays on
# to "mission complete" must end in that success too: "MissionEnd (2, 0)" once and no failure.
# Prints one line a level; exit 0 when every kept success log passes. Levels without a kept
# success log are listed as not covered (not a failure).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
table="$source_dir/shell/StageTable.cpp"
[ -f "$table" ] || { echo "campaign_check.sh: no stage table $table"; exit 2; }

# The stage names in table order: the first quoted field of each row.
mapfile -t stages < <(sed -n 's/^ *{[0-9]*, "\([^"]*\)", STAGE_.*/\1/p' "$table")
[ ${#stages[@]} -gt 0 ] || { echo "campaign_check.sh: no rows read from $table"; exit 2; }

is_level() { [[ $1 == Level*.dll ]]; }
status=0
covered=0
for ((i = 0; i < ${#stages[@]}; ++i)); do
  stage=${stages[i]}
  is_level "$stage" || continue
  level=${stage%.dll}
  log="$here/$level.events"
  if [ ! -f "$log" ]; then
    echo "$level: not covered (no kept success log)"
    continue
  fi
  covered=$((covered + 1))
  # The rows expected after the level's success: up to the next level, or to the Dedication.
  expected=()
  next_level=""
  for ((j = i + 1; j < ${#stages[@]}; ++j)); do
    expected+=("${stages[j]}")
    if is_level "${stages[j]}"; then next_level=${stages[j]}; break; fi
    [ "${stages[j]}" = Dedication ] && break
  done
  ends=$(grep -c "script MissionEnd (2, 0)" "$log")
  music=$(grep -c "SoundPlayMusic (.*sound 23," "$log")
  end_line=$(grep -n "script MissionEnd (2, 0)" "$log" | head -1 | cut -d: -f1)
  mapfile -t seen < <(tail -n +"${end_line:-1}" "$log" | sed -n 's/^[0-9]* stage next \(.*\)$/\1/p')
  problems=()
  [ "$ends" -eq 1 ] || problems+=("MissionEnd (2, 0) appears $ends times")
  failures=$(grep -c "script MissionEnd (1, " "$log")
  [ "$failures" -eq 0 ] || problems+=("a success log holds $failures mission failure(s)")
  [ "$music" -ge 1 ] || problems+=("no music 23")
  if [ -n "$end_line" ]; then
    for ((k = 0; k < ${#expected[@]}; ++k)); do
      if [ "${seen[k]:-}" != "${expected[k]}" ]; then
        problems+=("stage $((k + 1)) after the end is '${seen[k]:-none}', the table orders '${expected[k]}'")
        break
      fi
    done
  fi
  if [ -n "$next_level" ]; then
    next_input="$here/${next_level%.dll}.input"
    if [ -f "$next_input" ]; then
      start=$(awk '/^# stage / { print $3; exit }' "$next_input")
      [ "$start" = "$next_level" ] || problems+=("${next_level%.dll}.input starts from '${start:-the demo}'")
    fi
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$level: ends once, then ${expected[*]}"
  else
    status=1
    for p in "${problems[@]}"; do echo "$level: FAIL: $p"; done
  fi
done
echo "campaign_check.sh: $covered level(s) with a kept success log"

# The save-and-load logs that promise the success in their header.
for input in "$here"/*_saveload.input; do
  [ -f "$input" ] || continue
  name=$(basename "$input" .input)
  log="$here/$name.events"
  [ -f "$log" ] || continue
  header=$(sed -n 's/^# \{0,1\}//p' "$input" | tr '\n' ' ' | tr -s ' ')
  grep -qi "mission complete" <<<"$header" || continue
  ends=$(grep -c "script MissionEnd (2, 0)" "$log")
  failures=$(grep -c "script MissionEnd (1, " "$log")
  if [ "$ends" -eq 1 ] && [ "$failures" -eq 0 ]; then
    echo "$name: ends in the success its header names"
  else
    status=1
    echo "$name: FAIL: its header names mission complete; the log holds MissionEnd (2, 0) $ends time(s) and $failures failure(s)"
  fi
done
exit $status
