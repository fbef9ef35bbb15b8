# Every level module, and the demo, started headless by name for a few frames with the debug
# reports shown: none of them reports a flying vehicle given crew places, a uniform whose hat,
# mesh or texture the level's world lacks (Level22's pursuers all wait inactive and put on their
# uniforms at the level start, when the hat is only looked up, not loaded) or a light whose glow
# sprite the effect sheet does not have; nor a weapon animation its statistics name that the data
# lacks or one it is asked for that they do not name, a particle of a kind the table has no row for,
# or a file it cannot open.
source "$(dirname "$0")/common.sh"
unset OSTWICK_INPUT
export OSTWICK_DEBUG=1
ran=0
for module in ../levels/*.so; do
  level=$(basename "$module" .so)
  out="$home/$level.txt"
  code=0; OSTWICK_START_STAGE="$level.dll" OSTWICK_FRAMES=5 "$game" >"$out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { tail -20 "$out"; fail "$level: exit code $code"; }
  grep -q "stages started: $level.dll" "$out" || { tail -20 "$out"; fail "$level did not start"; }
  if grep -E "Cannot have crew for flying vehicle|\" hat!|uniform (mesh|texture)!|unknown glow sprite|unable to load animation|required anim|has no row|Couldn't open" "$out"; then
    fail "$level reports the faults above"
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "SKIP: no level module is built"; exit 77; }
echo "level_start_reports: $ran levels start with no crew, uniform, glow, animation, particle or file report"
