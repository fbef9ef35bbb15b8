# New game played in the program, headless, on the shipped data: Enter on New game and Enter on
# Easy lead through the campaign's opening rows into LevelA, the campaign's own first level (not
# the demo): its opening cut-scene plays and ends (event 20 for LevelA_Opening), its six
# objectives are added with their texts, and the crewman's first conversation starts after it.
# Exit code 0 and no tracker failures.
source "$(dirname "$0")/common.sh"

script="$home/newgame.txt"
new_game_input "$script"

log="$home/newgame.log"
eventlog="$home/events.log"
code=0
OSTWICK_EVENT_LOG="$eventlog" OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=2000 "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
check_no_tracker_failures
check_in_order "$log" "stage LevelA.dll" "loading screen 0x05A4A915"
grep -q "could not be started" "$log" && { cat "$log"; fail "LevelA did not start"; }
check_in_order "$eventlog" "event 0 -> none" \
  "script MissionAddObjective (text 2526913944, region 6, region 11, -1, 0, 0) -> 0" \
  "script MissionAddObjective (text 2526913987, region 6, region 12, -1, 0, 0) -> 5" \
  "event 20 movie LevelA_Opening -> none" \
  "script SpeechQueueAddUnitLine (0, unit 5, sound 823,"
grep -q " missing " "$eventlog" && { grep " missing " "$eventlog"; fail "a row named nothing in LevelA's world"; }
echo "new game: New game and Easy into the campaign's LevelA; its opening cut-scene ends, its objectives are set and"
echo "its first conversation starts; exit 0"
