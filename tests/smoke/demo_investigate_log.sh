# The kept log of the demo_investigate recording (replayed byte for byte by
# smoke_replay_demo_investigate) shows, in order: the player's stone landing as an investigation
# noise; the seated guard (23) hearing it while the player lies out of his sight, rising from
# PASSIVE to ALERT, saying 510, turning, walking to 100 short of the noise, looking around for 10 to
# 12 seconds, saying 1332 and setting off back to his post; then seeing the player (event 62) and
# raising the alarm at level 1.
set -euo pipefail
events="$1"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$events" ] || fail "no kept log $events"
want=(" weapon thrown alert at "
      " ai behaviour chosen 23 BEHAVIOUR_HEARING "
      " ai SleepingGuard say 510 "
      " ai behaviour started 23 BEHAVIOUR_HEARING"
      " ai SleepingGuard action Action : TURN_ON_SPOT_TO_FACE_POSITION "
      " ai SleepingGuard alertness ALERT "
      " ai SleepingGuard route HAS_ROUTE length 0 to "
      " ai SleepingGuard say 1332 "
      " ai behaviour stopped 23 BEHAVIOUR_HEARING"
      " ai behaviour started 23 BEHAVIOUR_IDLE"
      " ai SleepingGuard route HAS_ROUTE length 0 to -600 5 -500 "
      " ai seen 23 fills 24"
      " event 62 23 "
      " ai alarm on"
      " ai alarm level 1")
at=0
declare -A frame line
alertness=""
while IFS= read -r text; do
  if [ "$at" -lt "${#want[@]}" ] && [[ "$text" == *"${want[$at]}"* ]]; then
    frame[$at]=${text%% *}
    line[$at]=$text
    # The rise is one step: the guard was PASSIVE until he heard the stone.
    if [ "$at" -eq 5 ] && [ "$alertness" != "PASSIVE" ]; then fail "the guard rose from ${alertness:-nothing}, not PASSIVE"; fi
    at=$((at + 1))
    continue
  fi
  # Until he has said 1332 the player stays out of his sight and nobody raises the alarm.
  if [ "$at" -ge 1 ] && [ "$at" -le 7 ]; then
    [[ "$text" == *" ai seen 23 fills 24"* ]] && fail "the guard sees the player during his investigation: $text"
    [[ "$text" == *" ai alarm on"* ]] && fail "the alarm goes on during the investigation: $text"
  fi
  if [[ "$text" =~ " ai SleepingGuard alertness "([A-Z]+)" " ]]; then alertness=${BASH_REMATCH[1]}; fi
done < "$events"
[ "$at" -eq "${#want[@]}" ] || fail "the log stops before \"${want[$at]}\""

# Where the stone landed, where the walk was ordered to and where the guard stood saying 1332.
read -r nx nz <<< "$(sed -E 's/.* thrown alert at ([-0-9.]+) [-0-9.]+ ([-0-9.]+) from .*/\1 \2/' <<< "${line[0]}")"
read -r wx wz <<< "$(sed -E 's/.* length 0 to ([-0-9.]+) [-0-9.]+ ([-0-9.]+) at .*/\1 \2/' <<< "${line[6]}")"
read -r sx sz <<< "$(sed -E 's/.* say 1332 at ([-0-9.]+) [-0-9.]+ ([-0-9.]+).*/\1 \2/' <<< "${line[7]}")"
short=$(awk -v a="$wx" -v b="$wz" -v c="$nx" -v d="$nz" 'BEGIN { printf "%.0f", sqrt((a-c)^2 + (b-d)^2) }')
[ "$short" -ge 90 ] && [ "$short" -le 110 ] || fail "the walk ends $short from the noise, not 100"
# He stops where the yard's dog, investigating the same noise, stands in his way: still by it.
near=$(awk -v a="$sx" -v b="$sz" -v c="$nx" -v d="$nz" 'BEGIN { printf "%.0f", sqrt((a-c)^2 + (b-d)^2) }')
[ "$near" -le 250 ] || fail "the guard looks around $near from the noise"
# The look-around runs 10 to 12 s (33 ms frames) from the walk's order to the 1332.
ms=$(( (${frame[7]} - ${frame[6]}) * 33 ))
[ "$ms" -ge 9967 ] && [ "$ms" -le 12033 ] || fail "the look-around lasts $ms ms"
echo "demo investigate: the stone heard at $nx $nz, the walk to $short short of it, $ms ms of looking around by it, 1332, back to the post, the player seen and the alarm at level 1"
