#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build runs the unit, smoke
# and gl tests; a second build with AddressSanitizer and UndefinedBehaviorSanitizer runs the
# unit tests again. Ends with the time each phase took.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

# Phase timing: each phase's wall time, printed at the end (also when a phase fails).
phase_names=()
phase_times=()
phase_name=""
phase_start=0
run_start=$(date +%s.%N)
phase() {
  local now
  now=$(date +%s.%N)
  if [ -n "$phase_name" ]; then
    phase_names+=("$phase_name")
    phase_times+=("$(awk -v a="$phase_start" -v b="$now" 'BEGIN { printf "%.1f", b - a }')")
  fi
  phase_name=$1
  phase_start=$now
}
report_phases() {
  local status=$?
  phase ""
  echo
  echo "phase times (wall, seconds; $(nproc) processors)"
  local i
  for i in "${!phase_names[@]}"; do
    printf '  %-22s %8s\n' "${phase_names[$i]}" "${phase_times[$i]}"
  done
  if [ -n "${sanitizer_build_note:-}" ]; then echo "  ($sanitizer_build_note)"; fi
  printf 'total                    %8s\n' \
    "$(awk -v a="$run_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')"
  exit $status
}
trap report_phases EXIT

phase "install packages"
ostwick_install_deps

jobs=$(nproc)
ostwick_compiler_cache
# On a miss the cache takes the headers a compilation read from the compiler's own dependency
# list (every build compilation and the header check write one) instead of running the
# preprocessor once more: a cold run compiles about a tenth less (measured 5.5 s against 5.1 s
# for an engine batch, 33.9 s against 29.4 s for 80 headers checked alone). Hits are found as
# before.
export CCACHE_DEPEND=1

phase "configure"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTWICK_TESTS=ON >/dev/null

phase "floor check"
scripts/check-floors.sh

# Every header compiles on its own (the compiler cache answers for the headers that did not change).
phase "header check"
scripts/check-headers.sh

phase "release build"
cmake --build build -j "$jobs"

# Every test counts the first time: none waits on the machine's speed (the game's sound is heard
# through the null device's recording on a stepped clock, and the OpenAL tests place their steps
# by the play cursor). The sanitizer build runs beside the release tests at the lowest priority:
# it takes the processor time the tests leave (a test starting its program or its X server, the
# last long test running alone) and yields at once to a test that wants it. Its output and its
# own time are shown after the tests.
phase "release tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTWICK_SANITIZE=ON -DOSTWICK_UNIT_ONLY=ON >/dev/null
asan_log=build-asan/build.log
(start=$(date +%s.%N); status=0
 nice -n 19 cmake --build build-asan -j "$jobs" --target ostwick_unit_tests >"$asan_log" 2>&1 || status=$?
 awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }' >build-asan/build.seconds
 exit $status) &
asan_build=$!
tests_status=0
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600) || tests_status=$?

phase "sanitizer build"
asan_status=0
wait "$asan_build" || asan_status=$?
tail -3 "$asan_log"
[ $asan_status -eq 0 ] || { cat "$asan_log"; echo "sanitizer build failed"; exit $asan_status; }
sanitizer_build_note="the sanitizer build took $(cat build-asan/build.seconds) s from its start beside the release tests"
[ $tests_status -eq 0 ] || exit $tests_status

phase "sanitizer tests"
# The demo data the Release build made (files, the same for every build) serves the sanitizer
# tree's tests that run on the demo level.
rm -rf build-asan/bin/data && cp -r build/bin/data build-asan/bin/data
# What the sanitizers can find: the loaders, the saves, the core, the fuzz corpus and a few short
# runs of the demo level (OSTWICK_SANITIZER_PASS: the demo-level fixture skips its long
# scenarios). The campaign levels' play-throughs in their harness and owhlo's scenarios (a tool
# the sanitizer tree does not build) run in the Release pass only.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 OSTWICK_SANITIZER_PASS=1 \
   GTEST_FILTER='-Level?Test.*:Level??Test.*:Levels/*:*Owhlo*' \
   ctest --output-on-failure -j "$jobs" -L unit --timeout 600)
