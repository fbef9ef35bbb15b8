# Every level module, and the demo, started headless by name for a few frames with the debug
# reports shown: none of them reports a flying vehicle given crew places, a uniform whose hat,
# mesh or texture the level's world lacks (Level22's pursuers all wait inactive and put on their
# uniforms at the level start, when the hat is only looked up, not loaded) or a light whose glow
# sprite the effect sheet does not have, nor a glass section refused its room for panes, a weapon
# animation its statistics name that the data lacks or one it is asked for that they do not name, a
# particle of a kind the table has no row for, or a file it cannot open. The levels of the table
# below run on past their start's own steps (long enough for every object's slice update), and must
# not report what it names either: what their starts switch on stands in their least worlds, not in
# the store outside the world's bounds.
source "$(dirname "$0")/common.sh"
unset OSTWICK_INPUT
export OSTWICK_DEBUG=1
# level_run LEVEL: "frames|reports" for a level whose least world places what its start switches on
# (nothing of it parked in the store and switched off) and lacks no other thing named; one line a
# level.
level_run() {
  case "$1" in
    Level03) echo "60|outside the world's bounds" ;;
    Level05) echo "60|outside the world's bounds" ;;
    Level08) echo "60|outside the world's bounds" ;;
    Level10) echo "60|outside the world's bounds" ;;
    Level12) echo "60|outside the world's bounds" ;;
    Level16) echo "60|outside the world's bounds" ;;
    Level13) echo "300|outside the world's bounds" ;;
    LevelA) echo "300|outside the world's bounds|FormationPlane" ;;
    Level21) echo "300|has no node for seat" ;;
    *) echo "5|" ;;
  esac
}
ran=0
for module in ../levels/*.so; do
  level=$(basename "$module" .so)
  out="$home/$level.txt"
  run=$(level_run "$level")
  frames=${run%%|*}
  own=${run#*|}
  code=0; OSTWICK_START_STAGE="$level.dll" OSTWICK_FRAMES=$frames "$game" >"$out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { tail -20 "$out"; fail "$level: exit code $code"; }
  grep -q "stages started: $level.dll" "$out" || { tail -20 "$out"; fail "$level did not start"; }
  if grep -E "Cannot have crew for flying vehicle|\" hat!|uniform (mesh|texture)!|unknown glow sprite|Glass section: room|unable to load animation|required anim|has no row|Couldn't open" "$out"; then
    fail "$level reports the faults above"
  fi
  if [ -n "$own" ] && grep -E "$own" "$out"; then
    fail "$level reports the faults above"
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "SKIP: no level module is built"; exit 77; }
echo "level_start_reports: $ran levels start with no crew, uniform, glow, glass, animation, particle, file or level-table report"
