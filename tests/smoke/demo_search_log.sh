# The kept log of the demo_search recording (replayed byte for byte by smoke_replay_demo_search)
# shows, in order: a guard turning to the player's shot (his hearing behaviour), the alarm, the
# guards attacking and joining the player's group, the guards losing sight of the player, and the
# pooled dog sent for him taking up his footprints and then following him down the walkway into
# room A, where it seizes him on the room's floor; the patrol guard comes after him down the
# walkway. No line puts the pooled dog below the yard's lowest ground (it once walked off the
# yard's edge and came to stand under room A), and the player lives.
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
want=(" ai behaviour started 23 BEHAVIOUR_HEARING"
      " ai alarm on"
      " ai behaviour started 23 BEHAVIOUR_ATTACK"
      " alarm join 24 "
      " ai seen 22 drops 24"
      " ai PoolDog scent found 1 (footprint of 24)"
      " ai PoolDog dog seize 24 at ")
at=0
while IFS= read -r line; do
  if [ "$at" -lt "${#want[@]}" ] && [[ "$line" == *"${want[$at]}"* ]]; then at=$((at + 1)); fi
done < "$events"
[ "$at" -eq "${#want[@]}" ] || fail "the log stops before \"${want[$at]}\""
# Where the dog seized him: on room A's floor (x -300..300, z -2800..-2200, y 0).
read -r x y z < <(grep " ai PoolDog dog seize 24 at " "$events" | head -1 | awk '{print $(NF-2), $(NF-1), $NF}')
awk -v x="$x" -v y="$y" -v z="$z" 'BEGIN { exit !(x > -300 && x < 300 && z > -2800 && z < -2200 && y > -5 && y < 5) }' ||
  fail "the dog seized him at $x $y $z, not on room A's floor"
low=$(grep " ai PoolDog .* at [-0-9.]* [-0-9.]* [-0-9.]*$" "$events" | awk '$(NF-1) < -60 { print; exit }')
[ -z "$low" ] || fail "the pooled dog under the ground: $low"
grep " ai PatrolGuard .* at [-0-9.]* [-0-9.]* [-0-9.]*$" "$events" | awk '$NF < -1100 { found = 1 } END { exit !found }' ||
  fail "the patrol guard never follows him down the walkway"
grep -q " player unit 24 died" "$events" && fail "the player dies"
attackers=$(grep -Ec " ai behaviour started [0-9]+ BEHAVIOUR_ATTACK$" "$events")
[ "$attackers" -ge 3 ] || fail "only $attackers attacks"
echo "demo search: the shot heard, the alarm, $attackers attacks, the group, the player lost to sight, tracked by the pooled dog into room A and seized there"
