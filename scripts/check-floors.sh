#!/usr/bin/env bash
# Checks the engine's floor plan: a lower floor never includes a higher one, and only platform/
# includes the system's and the libraries' own headers. Floors, from the ground up: platform/,
# Core/, render/, then shell/ and the game subsystems (which call each other freely).
#
#   scripts/check-floors.sh [ROOT]     ROOT defaults to the checkout this script is in
#
# Prints one line per offending include, "file:line: ...", and exits 1 when there is any.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

game_folders='Core|render|shell|media|world|dynamics|objects|ai|player|levels|launcher'
above_core='render|shell|media|world|dynamics|objects|ai|player|levels|launcher'
above_render='shell|media|world|dynamics|objects|ai|player|levels|launcher'
# Rendering draws the world's particles and render effects, as its design asks; nothing else of
# the world.
render_may_use='world/ParticleManager\.h|world/RenderEffect\.h'
# Headers of the operating system and of the libraries the platform layer wraps (zlib, which the
# catalogues use directly, is not one of them).
system_headers='SDL|GL/|GLES|EGL/|AL/|gtk/|gdk/|glib|libav|ode/|meshoptimizer|stb_|ft2build|unistd\.h|sys/|dlfcn\.h|pthread\.h|fcntl\.h|dirent\.h|X11/'

failures=0
# check FOLDER PATTERN MESSAGE [ALLOWED]: every #include in FOLDER whose name matches PATTERN
# (and not ALLOWED) is reported.
check() {
  local folder=$1 pattern=$2 message=$3 allowed=${4:-}
  [ -d "$folder" ] || return 0
  local hits
  # A name may begin with "./" or "../" steps ("../shell/GameSystem.h" reaches the same header).
  hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inl' \
           "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](\.\.?/)*($pattern)" "$folder" || true)
  if [ -n "$allowed" ] && [ -n "$hits" ]; then
    hits=$(grep -vE "[<\"](\.\.?/)*($allowed)[>\"]" <<<"$hits" || true)
  fi
  if [ -n "$hits" ]; then
    while IFS= read -r hit; do
      local place=${hit%%:*} rest=${hit#*:}
      local line=${rest%%:*} text=${rest#*:}
      echo "$place:$line: $message: $(sed 's/^[[:space:]]*//' <<<"$text")"
      failures=$((failures + 1))
    done <<<"$hits"
  fi
}

check platform "($game_folders)/" "platform/ includes a game folder"
check Core "($above_core)/" "Core/ includes a higher floor"
check render "($above_render)/" "render/ includes a higher floor" "$render_may_use"
for folder in Core render shell media world dynamics objects ai player levels launcher; do
  check "$folder" "$system_headers" "only platform/ includes system and library headers"
  # Test support (recording tables, test units) lives in tests/support, which the game never links.
  check "$folder" "tests/" "the game includes test support"
done

if [ "$failures" -ne 0 ]; then
  echo "floor check: $failures include(s) reach past their floor (see \"Floor plan\" in docs/DESIGN.md)"
  exit 1
fi
echo "floor check: every include keeps to its floor"
