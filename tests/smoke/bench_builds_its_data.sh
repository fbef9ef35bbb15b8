#!/usr/bin/env bash
# bench_builds_its_data.sh NINJA BUILD BENCH...: each named benchmark runs the game's own frames,
# so building it alone (ninja BENCH in a fresh tree) must build every data file and level module
# the whole build makes. A data folder missing some of them (the interface layouts, say) makes the
# game's units do different things, and the benchmark then measures another game. Reads the build
# graph only: nothing is built. Exit 77 (skipped) when the build is not a ninja one.
set -euo pipefail
ninja=${1:?usage: bench_builds_its_data.sh NINJA BUILD BENCH...}
build=${2:?usage: bench_builds_its_data.sh NINJA BUILD BENCH...}
shift 2
[ -f "$build/build.ninja" ] || { echo "not a ninja build: $build"; exit 77; }
cd "$build"

# The data files (as inputs of the targets that need them) and the level modules (as the link
# commands that write them) a target's build makes.
made() {
  { "$ninja" -t inputs "$1" | grep -E '^bin/data/' || true
    "$ninja" -t commands "$1" | grep -o -E -- '-o bin/levels/[A-Za-z0-9_]+\.so' | sed 's/^-o //' || true
  } | sort -u
}

everything=$(made all)
[ -n "$everything" ] || { echo "the whole build makes no data: wrong build folder?"; exit 1; }
status=0
for bench in "$@"; do
  if ! "$ninja" -t query "$bench" >/dev/null 2>&1; then
    echo "$bench: no such target"
    status=1
    continue
  fi
  missing=$(comm -23 <(printf '%s\n' "$everything") <(made "$bench"))
  if [ -n "$missing" ]; then
    echo "$bench built alone leaves out $(printf '%s\n' "$missing" | wc -l) files the game reads, among them:"
    printf '%s\n' "$missing" | head -5
    status=1
  fi
done
[ $status -eq 0 ] && echo "each of $* builds the whole data folder and every level module"
exit $status
