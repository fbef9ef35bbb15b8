# Every level module, and the demo, started headless by name for a few frames with the debug
# reports shown: none of them reports a flying vehicle given crew places, a uniform whose hat,
# mesh or texture the level's world lacks (Level22's pursuers all wait inactive and put on their
# uniforms at the level start, when the hat is only looked up, not loaded) or a light whose glow
# sprite the effect sheet does not have. The levels in the table below also run long enough for
# every object's slice update, and none of them may switch an object off for standing outside the
# world's bounds: what their starts switch on stands in their least worlds, not in the store.
source "$(dirname "$0")/common.sh"
unset OSTWICK_INPUT
export OSTWICK_DEBUG=1
# One level a line.
in_bounds=(
  Level03
  Level05
  Level08
  Level10
  Level12
  Level16
)
ran=0
for module in ../levels/*.so; do
  level=$(basename "$module" .so)
  out="$home/$level.txt"
  frames=5
  [[ " ${in_bounds[*]} " == *" $level "* ]] && frames=60
  code=0; OSTWICK_START_STAGE="$level.dll" OSTWICK_FRAMES=$frames "$game" >"$out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { tail -20 "$out"; fail "$level: exit code $code"; }
  grep -q "stages started: $level.dll" "$out" || { tail -20 "$out"; fail "$level did not start"; }
  if grep -E "Cannot have crew for flying vehicle|\" hat!|uniform (mesh|texture)!|unknown glow sprite" "$out"; then
    fail "$level reports the faults above"
  fi
  if [ "$frames" -gt 5 ] && grep "outside the world's bounds" "$out"; then
    fail "$level switches the objects above off outside the world's bounds"
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "SKIP: no level module is built"; exit 77; }
echo "level_start_reports: $ran levels start with no crew, uniform or glow report; ${#in_bounds[@]} keep their objects in the world's bounds"
