# Every built level module, the demo's among them, started headless by name and run for 3000
# frames with the game's debug lines: no sound bank it loads (its surfaces', its animals', its
# units' and weapons') is missing from the shipped data, and no bank names a sample the level's
# cache lacks.
source "$(dirname "$0")/common.sh"
unset OSTWICK_INPUT
levels=("$(dirname "$game")"/levels/*.so)
[ -e "${levels[0]}" ] || { echo "SKIP: no level module is built"; exit 77; }
bad=0
for module in "${levels[@]}"; do
  level=$(basename "$module" .so)
  out="$home/$level.txt"
  code=0
  OSTWICK_START_STAGE="$level.dll" OSTWICK_DEBUG=1 OSTWICK_FRAMES=3000 "$game" >"$out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { tail -20 "$out"; fail "$level: exit code $code"; }
  grep -q "^stages started: $level.dll" "$out" || { tail -20 "$out"; fail "$level did not start"; }
  if grep -E "Sound bank .*(not found|is damaged|is not in the sound cache)" "$out" | sort -u | sed "s/^/$level: /"; then
    bad=1
  fi
done
[ "$bad" -eq 0 ] || fail "a level's sound bank or sample is missing"
echo "level sound banks: ${#levels[@]} levels loaded every bank they asked for"
