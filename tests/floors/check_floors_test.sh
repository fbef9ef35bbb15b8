#!/usr/bin/env bash
# The floor check passes on the tree, and fails on planted includes that reach up a floor,
# naming the file and the line of each.
set -uo pipefail
check=$1
tree=$2
fail() { echo "FAIL: $*"; exit 1; }

"$check" "$tree" >/dev/null || fail "the tree itself does not pass the floor check"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{platform/os,Core,render,shell,world}
printf '#include <cstdio>\n#include "platform/os/Os.h"\n' >"$scratch/Core/Fine.cpp"
printf '#include "Core/Vector.h"\n#include "world/ParticleManager.h"\n' >"$scratch/render/Fine.cpp"
printf '#include "render/RenderDevice.h"\n#include "world/Environment.h"\n' >"$scratch/shell/Fine.cpp"
"$check" "$scratch" >/dev/null || fail "allowed includes were refused"

# One planted include for each rule; each must be named with its file and line.
printf '// a layer\n#include "Core/Files.h"\n' >"$scratch/platform/os/Planted.cpp"
printf '#include <vector>\n\n  #  include "render/Colour.h"\n' >"$scratch/Core/Planted.h"
printf '#include "shell/GameSystem.h"\n' >"$scratch/render/Planted.cpp"
printf '#include "world/Environment.h"\n' >"$scratch/render/Planted2.cpp"
printf '#include <SDL.h>\n' >"$scratch/shell/Planted.cpp"
out=$("$check" "$scratch") && fail "planted includes passed the check"
for expected in "platform/os/Planted.cpp:2:" "Core/Planted.h:3:" "render/Planted.cpp:1:" \
                "render/Planted2.cpp:1:" "shell/Planted.cpp:1:"; do
  grep -qF "$expected" <<<"$out" || fail "no report for $expected in: $out"
done
[ "$(grep -c ':[0-9]*: ' <<<"$out")" -eq 5 ] || fail "allowed includes were reported too: $out"
echo "floor check test passed"
