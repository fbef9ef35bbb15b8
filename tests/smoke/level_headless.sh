# A level started headless by name with no input script (as ./play.sh runs it without a display):
# nobody can press the loading prompt's key, so the level goes on, and the run's summary names the
# stage started and the mission's first objective. LEVEL and the objective's text id are the
# third and fourth arguments.
source "$(dirname "$0")/common.sh"
level="$3"
objective="$4"
[ -f "../levels/$level.so" ] || { echo "SKIP: $level is not built"; exit 77; }
unset OSTWICK_INPUT
out="$home/run.txt"
code=0; OSTWICK_START_STAGE="$level.dll" OSTWICK_FRAMES=90 "$game" >"$out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { tail -20 "$out"; fail "exit code $code"; }
check_in_order "$out" "stages started: $level.dll" "current $objective"
grep "objectives:" "$out"
