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
flags=(-std=c++20 -O0 -w -I"$root" -I"$root/tests" -I"$root/tests/unit" -I"$root/tests/gl" -I"$root/tests/fuzz"
       -I"$root/tools/owstats" -I"$root/tools/owdyn" -isystem /usr/include/stb)
for package in sdl2 gtk+-3.0 openal freetype2 libavformat libavcodec libswscale libswresample libavutil; do
  if pkg-config --exists "$package" 2>/dev/null; then
    read -r -a more <<<"$(pkg-config --cflags "$package")"
    flags+=("${more[@]}")
  fi
done

folders=(Core render shell media world dynamics objects ai player platform levels launcher tools tests bench)
mapfile -t headers < <(for folder in "${folders[@]}"; do
  [ -d "$folder" ] && find "$folder" -name '*.h' -not -path '*/build*'
done | sort)
[ ${#headers[@]} -gt 0 ] || { echo "check-headers: no headers under $root"; exit 1; }

export work compiler
export flags_text
flags_text=$(printf '%q ' "${flags[@]}")
check_one() {
  local header=$1 stem
  stem=${header//\//__}
  printf '#include "%s"\n' "$header" >"$work/$stem.cpp.new"
  # An unchanged source keeps its time, so the compiler cache can answer from it.
  if cmp -s "$work/$stem.cpp.new" "$work/$stem.cpp"; then rm -f "$work/$stem.cpp.new"
  else mv "$work/$stem.cpp.new" "$work/$stem.cpp"; fi
  local out
  # Parsing is the check: no object is written (the compiler cache keeps syntax-only results too).
  # The dependency list lets the cache work in its depend mode (CCACHE_DEPEND, set by test.sh):
  # it hashes the headers the compiler read instead of running the preprocessor a second time.
  if ! out=$(eval "$compiler $flags_text -fsyntax-only -MD -MF \"$work/$stem.d\" \"$work/$stem.cpp\"" 2>&1); then
    printf '%s does not compile on its own:\n%s\n' "$header" "$(head -5 <<<"$out" | sed 's/^/    /')"
    return 1
  fi
}
export -f check_one

status=0
printf '%s\n' "${headers[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check_one "$@"' _ {} || status=1
if [ $status -ne 0 ]; then
  echo "check-headers: some headers do not compile on their own (each must include what it uses)"
  exit 1
fi
echo "check-headers: all ${#headers[@]} headers compile on their own"
