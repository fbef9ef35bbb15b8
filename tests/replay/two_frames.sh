# Sourced by the picture checks that compare two frames of one recording (darker.sh, map_drawn.sh,
# noise.sh, thrown.sh). two_frames SCRIPT NAME GAME DATA KEY LEAD MORE replays
# tests/replay/NAME.input once under Xvfb on the OpenGL device (the stage its "# stage" line names,
# a 33 ms step, MORE frames past the second picture) and writes the two frames its "# KEY FIRST
# SECOND" line names to $work/first.png and $work/second.png, setting $first and $second. LEAD 3
# draws only the three frames before each picture (OSTWICK_SNAPSHOT_LEAD), 0 every frame. Exits 77
# without xvfb-run, 2 when the recording names no such frames, 1 when the run fails.
two_frames() {
  local script=$1 name=$2 game=$3 data=$4 key=$5 lead=$6 more=$7
  local input="$here/$name.input" stage
  command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
  stage=$(awk '/^# stage / { print $3; exit }' "$input")
  read -r first second <<<"$(awk -v key="$key" '$1 == "#" && $2 == key { print $3, $4; exit }' "$input")"
  [ -n "${first:-}" ] && [ -n "${second:-}" ] && [ "$first" -lt "$second" ] ||
    { echo "$script: $input names no \"# $key\" frames"; exit 2; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home"
  local leads=()
  [ "$lead" -gt 0 ] && leads=("OSTWICK_SNAPSHOT_LEAD=$lead")
  (cd "$data" && unset OSTWICK_HEADLESS && env OSTWICK_HOME="$work/home" OSTWICK_GFX=gl OSTWICK_SOUND=null \
      "${leads[@]}" OSTWICK_FIXED_STEP=33 OSTWICK_START_STAGE="${stage:-Demo.dll}" OSTWICK_SETUP=auto \
      OSTWICK_INPUT="$input" OSTWICK_FRAMES=$((second + more)) \
      OSTWICK_SNAPSHOT="$first:$work/first.png,$second:$work/second.png" \
      timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" "$game" >"$work/out.txt" 2>&1) || {
    echo "$script: the run failed:"; tail -20 "$work/out.txt"; exit 1; }
  if grep -E "null graphics device|OpenGL cannot be used|OpenGL device cannot be made" "$work/out.txt"; then
    echo "$script: the run did not use the OpenGL device"; exit 1
  fi
  [ -s "$work/first.png" ] && [ -s "$work/second.png" ] || { echo "$script: no pictures written"; exit 1; }
}
