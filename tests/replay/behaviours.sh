#!/usr/bin/env bash
# behaviours.sh [--expect FILE]: lists, by behaviour type 0 to 34, the first kept recording of the
# demo level or a least world whose event log starts it ("ai behaviour started UNIT NAME"), from
# the kept logs alone (no run); a type that no log starts is listed with "none". With --expect, the
# types named in FILE (one name a line, # comments) must each be started by some log: exit 1 when
# one is not (a type that no longer starts anywhere), 0 otherwise. Without it, exit 0.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
table="$source_dir/ai/Behaviour.cpp"
expect=""
[ "${1:-}" = "--expect" ] && expect=${2:?usage: behaviours.sh [--expect FILE]}

# The type names in type order, as the debug display prints them.
mapfile -t names < <(grep -o '"BEHAV[A-Z_]*"' "$table" | tr -d '"' | grep -v BEHAVIOUR_NONE | head -35)
[ ${#names[@]} -eq 35 ] || { echo "behaviours.sh: ${#names[@]} type names read from $table, not 35"; exit 2; }

# NAME RECORDING for the first start of each type, the logs read in name order by one awk (a
# few processes per log, over a hundred logs, took most of a minute on a loaded machine).
declare -A first
while read -r name recording; do
  first[$name]=$recording
done < <(awk 'match($0, / ai behaviour started [^ ]* BEHAV[A-Z_]*/) {
                split(substr($0, RSTART, RLENGTH), word, " ")
                if (word[5] in first) next
                recording = FILENAME
                sub(/.*\//, "", recording)
                sub(/\.events$/, "", recording)
                first[word[5]] = recording
                print word[5], recording
              }' "$here"/*.events)

started=0
for ((type = 0; type < 35; ++type)); do
  name=${names[type]}
  printf '%2d %-36s %s\n' "$type" "$name" "${first[$name]:-none}"
  [ -n "${first[$name]:-}" ] && started=$((started + 1))
done
echo "$started of 35 behaviour types start in a kept recording"

[ -n "$expect" ] || exit 0
status=0
while read -r name; do
  [ -z "$name" ] && continue
  if [ -z "${first[$name]:-}" ]; then
    echo "behaviours.sh: $name no longer starts in any kept recording"
    status=1
  fi
done < <(grep -v '^#' "$expect")
exit $status
