#!/usr/bin/env bash
# The floor check passes on the tree, and fails on planted includes that reach up a floor, named
# with file and line each, also when the name climbs there through "./" and "../" steps.
set -uo pipefail
check=$1
tree=$2
fail() { echo "FAIL: $*"; exit 1; }

"$check" "$tree" >/dev/null || fail "the tree itself does not pass the floor check"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{platform/os,Core/sub,render/sub,shell,world,player}
printf '#include <cstdio>\n#include "platform/os/Os.h"\n#include "../Core/Vector.h"\n' >"$scratch/Core/Fine.cpp"
printf '#include "Core/Vector.h"\n#include "world/ParticleManager.h"\n#include "../world/RenderEffect.h"\n' \
  >"$scratch/render/Fine.cpp"
printf '#include "render/RenderDevice.h"\n#include "world/Environment.h"\n#include "./Local.h"\n' >"$scratch/shell/Fine.cpp"
"$check" "$scratch" >/dev/null || fail "allowed includes were refused"

# The planted cases: the file, its text, and the line that must be named.
cases=(
  "platform/os/Planted.cpp|// a layer\n#include \"Core/Files.h\"\n|2"
  "Core/Planted.h|#include <vector>\n\n  #  include \"render/Colour.h\"\n|3"
  "render/Planted.cpp|#include \"shell/GameSystem.h\"\n|1"
  "render/Planted2.cpp|#include \"world/Environment.h\"\n|1"
  "shell/Planted.cpp|#include <SDL.h>\n|1"
  "render/Relative.cpp|#include \"../shell/GameSystem.h\"\n|1"
  "Core/Relative.cpp|#include \"./render/Colour.h\"\n|1"
  "render/sub/Deep.cpp|#include \"../../world/Environment.h\"\n|1"
  "Core/sub/Deep.h|#include \"../../shell/GameSystem.h\"\n|1"
  "platform/os/Relative.cpp|#include \"../../Core/Files.h\"\n|1"
  "player/Planted.cpp|#include \"tests/support/TestUnit.h\"\n|1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file text _ <<<"$entry"
  printf "$text" >"$scratch/$file"
done
out=$("$check" "$scratch") && fail "planted includes passed the check"
for entry in "${cases[@]}"; do
  IFS='|' read -r file _ line <<<"$entry"
  grep -qF "$file:$line:" <<<"$out" || fail "no report for $file:$line in: $out"
done
[ "$(grep -c ':[0-9]*: ' <<<"$out")" -eq "${#cases[@]}" ] || fail "allowed includes were reported too: $out"
grep -qF 'docs/DESIGN.md' <<<"$out" || fail "the message does not point to the floor plan: $out"
echo "floor check test passed"
