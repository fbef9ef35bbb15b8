# The demo level started headless by name and left to run 1400 frames with nobody at the keys, its
# level events and AI changes written to the event log: the AI is on from the level start and,
# once the intro (which holds the world for its first 200 frames) has ended, the monitor gives a
# soldier its turn every frame; the patrol guard sets off from its post (event 10 at Y0), walks the
# yard's east leg to Y2 (event 10) and, within the first 800 frames,
# is routed from the yard into room C over the markers (Y5, a route through door C); the far
# yard's guard is routed over the markers too. The first reinforcement, sent by the level's spawn
# out of room C round the patrol, stops in its doorway on seeing the armed player across the yard
# and his defence raises the alarm (about frame 635): hearers join the group and
# run, soldiers attack, the guard dog goes for the player and the dogs turn to the noise. Exit code
# 0 and no tracker failures.
source "$(dirname "$0")/common.sh"
[ -f "../levels/Demo.so" ] || { echo "SKIP: the demo level is not built"; exit 77; }
unset OSTWICK_INPUT
out="$home/run.txt"
events="$home/events.log"
code=0
OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE=Demo.dll OSTWICK_FRAMES=1400 OSTWICK_EVENT_LOG="$events" "$game" >"$out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -20 "$out"; fail "exit code $code"; }
grep -q "ended after 1400 frames" "$out" || { tail -20 "$out"; fail "the run did not reach its frame limit"; }
check_no_tracker_failures

grep -q "^0 ai ai on: player side 1, other side 1$" "$events" || { head -5 "$events"; fail "the AI is not on from the level start"; }
# One soldier's turn in every frame after the intro.
turns=$(grep -c " ai turn soldier " "$events")
[ "$turns" -ge 1100 ] || fail "only $turns soldier turns in 1400 frames (about 1170 of them after the intro)"
# The patrol into room C, in the first 800 frames.
first600="$home/first600.log"
awk '$1 < 800' "$events" > "$first600"
check_in_order "$first600" \
  " ai PatrolGuard action Action : FOLLOW_WAYPOINTS" \
  " event 10 22 0 -> none" \
  " ai PatrolGuard route HAS_ROUTE length 0 to 100 0 -600" \
  " event 10 22 2 -> none" \
  " ai PatrolGuard search ROUTE_FOUND at 160 8 " \
  " ai PatrolGuard action Action : FOLLOW_ROUTE" \
  " ai PatrolGuard route HAS_ROUTE length 6 to 0 0 1300"
check_in_order "$events" \
  " ai YardGuard search ROUTE_FOUND" \
  " ai YardGuard route HAS_ROUTE length 13 to -300 2 -600" \
  " ai PoolGuard1 defence alarm" \
  " ai alarm on" \
  " ai SleepingGuard alarm join" \
  " ai behaviour started 23 BEHAVIOUR_ALARM_RESPOND"
grep -q " ai behaviour started 44 BEHAVIOUR_ANIMAL_ATTACK$" "$events" || fail "the guard dog does not attack"
grep -q " ai behaviour started [0-9]* BEHAVIOUR_ATTACK$" "$events" || fail "nobody attacks"
# (The dogs' hearing under the alarm is the aggressive one, whose name the game spells so.)
grep -Eq " ai behaviour started [0-9]* (BEHAVIOUR_HEARING|BEHAVOIUR_HEARING_AGGRESSIVE)$" "$events" || fail "nobody turns to a noise"
echo "demo AI run: 1400 frames, AI on, $turns turns, patrol routed into room C, routes, alarm and attack, exit 0"
