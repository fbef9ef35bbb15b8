# The kept log of the demo_search recording (replayed byte for byte by smoke_replay_demo_search)
# shows, in order: a guard turning to the player's shot (his hearing behaviour), the alarm, the
# guards attacking and joining the player's group, the guards losing sight of the player, and the
# patrol guard's search around where he was until it ends: over (event 53), given up when the
# alarm against the prowler (unit 21) or the level's distraction of the patrol guard calls him
# away (both outrank a search), or given up when he comes upon the prowler and attacks him; the
# player lives.
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
want=(" ai behaviour started 23 BEHAVIOUR_HEARING"
      " ai alarm on"
      " ai behaviour started 23 BEHAVIOUR_ATTACK"
      " alarm join 24 "
      " ai seen 22 drops 24"
      " ai behaviour started 22 BEHAVIOUR_SEARCH"
      " ai PatrolGuard search near 24 "
      " ai behaviour stopped 22 BEHAVIOUR_SEARCH")
at=0
while IFS= read -r line; do
  if [ "$at" -lt "${#want[@]}" ] && [[ "$line" == *"${want[$at]}"* ]]; then at=$((at + 1)); fi
done < "$events"
[ "$at" -eq "${#want[@]}" ] || fail "the log stops before \"${want[$at]}\""
# How the search ended: the line after it names the reason.
stopped=$(grep -n " ai behaviour stopped 22 BEHAVIOUR_SEARCH" "$events" | tail -1 | cut -d: -f1)
ending=$(sed -n "$((stopped - 2)),$((stopped + 3))p" "$events")
if grep -q " event 53 22 -> none" <<<"$ending"; then
  how="over"
elif grep -q " ai PatrolGuard alarm join " <<<"$ending"; then
  how="given up for an alarm"
elif grep -q " ai PatrolGuard attack start 21 " <<<"$ending"; then
  how="given up for the prowler he finds"
elif grep -q " ai behaviour started 22 BEHAVIOUR_DISTRACTED$" <<<"$ending"; then
  how="given up for the level's distraction"
else
  fail "the patrol guard's search stops neither over nor for an alarm or the distraction"
fi
grep -q " player unit 24 died" "$events" && fail "the player dies"
attackers=$(grep -Ec " ai behaviour started [0-9]+ BEHAVIOUR_ATTACK$" "$events")
[ "$attackers" -ge 3 ] || fail "only $attackers attacks"
echo "demo search: the shot heard, the alarm, $attackers attacks, the group, the player lost, searched for and the search $how"
