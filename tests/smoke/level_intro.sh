# The demo level's intro played in the program, headless, on the shipped data: New game and the
# difficulty lead to LevelA, the demo level copied in as LevelA; its level-start trigger plays
# the intro, DemoIntro.txt from the level's catalogue: the two events of its "Initialise" scene
# when the level loads, the nine of "Main" and the three of "Finished", which ends the movie
# through the game's MovieEnd, and the level is told (event 20). Its ME_PLAYSOUND finds the chime in the level's cache (Interface.sbk,
# named in the movie's header, comes from the catalogue too), and the null sound device's trace
# shows a voice started at the chime's 32000 Hz. The level's script starts its music, which
# streams on the music voice to the end of the run. Exit code 0 and no tracker failures.
source "$(dirname "$0")/common.sh"
# The demo level stands in for LevelA here: the build's levels with the demo module copied as
# LevelA.so, in a levels folder of the run's own.
mkdir -p "$home/levels"
cp "$(dirname "$game")"/levels/*.so "$home/levels/"
cp "$(dirname "$game")/levels/Demo.so" "$home/levels/LevelA.so"
export OSTWICK_LEVELS="$home/levels"

script="$home/intro.txt"
new_game_input "$script"

# The intro lasts six and a half seconds from the level's start (a few hundred frames after the
# key): 1400 frames at 60 a second leave it time to end.
log="$home/intro.log"
trace="$home/sound.txt"
eventlog="$home/events.log"
code=0
OSTWICK_EVENT_LOG="$eventlog" OSTWICK_INPUT="$script" OSTWICK_DEBUG=1 OSTWICK_FRAMES=1400 OSTWICK_SOUND_TRACE="$trace" "$game" > "$log" 2>&1 \
  || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
check_no_tracker_failures
grep -q 'Movie "DemoIntro.txt" could not be loaded' "$log" && { cat "$log"; fail "the intro was not loaded"; }
grep -q 'Sound bank Interface.sbk not found' "$log" && { cat "$log"; fail "the intro's sound bank was not found"; }

events=(
  ME_SETPOSITIONROTATION ME_DISABLEAI
  ME_FADESCREENUP ME_ENABLELETTERBOX ME_ACTIVATECAMERA ME_CAMERASHAKE ME_PLAYSOUND ME_DISPLAYOVERLAYSPRITE
  ME_ACTIVATECAMERA ME_ACTORPLAYSOUND ME_ACTIVATESCENE
  ME_DISABLELETTERBOX ME_RESTOREGAMECAMERA ME_MOVIEFINISH
)
expected=("stage LevelA.dll")
for event in "${events[@]}"; do expected+=("movie DemoIntro: $event"); done
check_in_order "$log" "${expected[@]}"
# The game's MovieEnd tells the level the intro ended (event 20).
grep -q "^[0-9]* event 20 " "$eventlog" || { cat "$eventlog"; fail "the level was not told the intro ended (event 20)"; }
count=$(grep -c '^movie DemoIntro: ' "$log")
[ "$count" -eq 14 ] || { cat "$log"; fail "the intro ran $count events, not 14"; }

# The chime: a voice set to 32000 Hz, then played.
voice=$(sed -n 's/^SetFrequency \([0-9]*\) 32000$/\1/p' "$trace" | head -n 1)
[ -n "$voice" ] || fail "no voice was set to the chime's 32000 Hz"
awk -v voice="$voice" '$0 == "SetFrequency " voice " 32000" { set = 1 } set && $1 == "Play" && $2 == voice { found = 1 }
  END { exit !found }' "$trace" || fail "the chime's voice $voice was not played"

# The level's music: its script starts event 24 of its music bank, which the music voice plays
# (the row answers 1), and the voice streams on from its last start until the game's end stops it. The null device numbers its
# buffers as they are made: 1 the primary buffer, 2 the sound manager's first voice, the music's.
grep -q "script SoundPlayMusic (.*, sound 24, 1) -> 1$" "$eventlog" || { cat "$eventlog"; fail "the level's music did not start"; }
refills=$(awk '$1 == "Play" && $2 == "2" { played = 1; refills = 0; stopped = 0 }
  played && $1 == "Stop" && $2 == "2" { stopped = 1 }
  played && !stopped && $1 == "Lock" && $2 == "2" && $4 == "176400" { refills++ }
  END { print refills + 0 }' "$trace")
[ "$refills" -ge 8 ] || fail "the music voice streamed $refills half-buffers after its last start, not 8 or more"
echo "level intro: LevelA (the demo level) played DemoIntro's 14 events to MovieEnd; the chime started on voice $voice;"
echo "the level's music streamed $refills half-buffers (a second each) on the music voice"
