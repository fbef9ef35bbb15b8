#!/usr/bin/env bash
# Compiles every header of the project on its own (a source that holds only its include line), in
# parallel, so that a header that leans on an include its users happen to make before it fails at
# once. Batched ("unity") compilation hides such a header: the batch's earlier files include for it.
#
#   scripts/check-headers.sh [ROOT [WORK]]
#     ROOT  the checkout (default: the one this script is in)
#     WORK  folder for the one-line sources (default ROOT/build/check-headers);
#           the compiler cache, when there is one, serves headers that did not change
#
# Prints each header that fails with the compiler's first lines, and exits 1 when there is any.
set -euo pipefail
root=$(cd "${1:-"$(dirname "$0")/.."}" && pwd)
work=${2:-$root/build/check-headers}
mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$root"

compiler=${CXX:-g++}
if command -v ccache >/dev/null; then compiler="ccache $compiler"; fi
# The include folders the project's targets use, and the libraries' own (the platform layer's).
system_flags=(-std=c++20 -O0 -w -isystem /usr/include/stb)
for package in sdl2 gtk+-3.0 openal freetype2 libavformat libavcodec libswscale libswresample libavutil; do
  if pkg-config --exists "$package" 2>/dev/null; then
    read -r -a more <<<"$(pkg-config --cflags "$package")"
    system_flags+=("${more[@]}")
  fi
done
flags=(-I"$root" -I"$root/tests" -I"$root/tests/unit" -I"$root/tests/gl" -I"$root/tests/fuzz"
       -I"$root/tools/owstats" -I"$root/tools/owdyn" "${system_flags[@]}")

folders=(Core render shell media world dynamics objects ai player platform levels launcher tools tests bench)
mapfile -t headers < <(for folder in "${folders[@]}"; do
  [ -d "$folder" ] && find "$folder" -name '*.h' -not -path '*/build*'
done | sort)
[ ${#headers[@]} -gt 0 ] || { echo "check-headers: no headers under $root"; exit 1; }

# The test framework's header, parsed once: a test-support header whose first include is the
# framework (after comments and `#pragma once` only) is checked from a source that includes the
# framework first, from a precompiled copy, then the header. The header sees exactly what it would
# alone (its own include of the framework comes before anything else it declares, and is then
# skipped by the framework's include guard), so a missing include fails as before; such a header
# costs about a second and a half of parsing instead of four. GCC reads a precompiled header only
# as the first include of the source itself, and falls back to the real header when the copy does
# not fit the command line, so the copy can slow the check down but not change its answer.
pch=$work/pch
rm -f "$pch/ready" "$pch/failed"
framework=$(printf '#include <gtest/gtest.h>\n' | ${CXX:-g++} "${flags[@]}" -x c++ -M - 2>/dev/null |
            tr ' \\' '\n\n' | grep -m1 '/gtest/gtest\.h$' || true)
if [ -n "$framework" ]; then
  mkdir -p "$pch/gtest"
  ln -sfn "$framework" "$pch/gtest/gtest.h"
  # The compiler cache stores the precompiled copy and the compilations that read it once told
  # that the copy's macros and time stamps need no check of their own (it is remade from the same
  # header, byte for byte, in every run).
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
  # Made beside the first headers checked: the test-support headers come late in the list.
  # Made without the checkout's folders, which the framework does not read: the same command in
  # every checkout, so the compiler cache answers for it in a fresh clone and in the check's test.
  (if $compiler "${system_flags[@]}" -x c++-header "$framework" -o "$pch/gtest/gtest.h.gch" \
        -MD -MF "$pch/gtest.h.d" 2>"$pch/log"; then touch "$pch/ready"; else touch "$pch/failed"; fi) &
else
  mkdir -p "$pch" && touch "$pch/failed"
fi

# True when the header's first line other than blank lines, line comments and `#pragma once` is
# the framework's include: nothing before it can change what the framework declares.
first_include_is_framework() {
  awk '/^[ \t]*$/ || /^[ \t]*\/\// || /^#pragma once[ \t]*$/ { next }
       { found = 1; exit !/^#include <gtest\/gtest\.h>[ \t]*$/ }
       END { if (!found) exit 1 }' "$1"
}

export work compiler pch
export flags_text
flags_text=$(printf '%q ' "${flags[@]}")
check_one() {
  local header=$1 stem
  stem=${header//\//__}
  local extra=""
  if first_include_is_framework "$header"; then
    while [ ! -e "$pch/ready" ] && [ ! -e "$pch/failed" ]; do sleep 0.2; done
    if [ -e "$pch/ready" ]; then extra="-I$(printf '%q' "$pch")"; fi
    printf '#include <gtest/gtest.h>\n#include "%s"\n' "$header" >"$work/$stem.cpp.new"
  else
    printf '#include "%s"\n' "$header" >"$work/$stem.cpp.new"
  fi
  # An unchanged source keeps its time, so the compiler cache can answer from it.
  if cmp -s "$work/$stem.cpp.new" "$work/$stem.cpp"; then rm -f "$work/$stem.cpp.new"
  else mv "$work/$stem.cpp.new" "$work/$stem.cpp"; fi
  local out
  # Parsing is the check: no object is written (the compiler cache keeps syntax-only results too).
  # The dependency list lets the cache work in its depend mode (CCACHE_DEPEND, set by test.sh):
  # it hashes the headers the compiler read instead of running the preprocessor a second time.
  if ! out=$(eval "$compiler $extra $flags_text -fsyntax-only -MD -MF \"$work/$stem.d\" \"$work/$stem.cpp\"" 2>&1); then
    printf '%s does not compile on its own:\n%s\n' "$header" "$(head -5 <<<"$out" | sed 's/^/    /')"
    return 1
  fi
}
export -f check_one first_include_is_framework

status=0
printf '%s\n' "${headers[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check_one "$@"' _ {} || status=1
wait
if [ $status -ne 0 ]; then
  echo "check-headers: some headers do not compile on their own (each must include what it uses)"
  exit 1
fi
echo "check-headers: all ${#headers[@]} headers compile on their own"
