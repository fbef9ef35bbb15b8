#!/usr/bin/env bash
# Fuzzes the game's file loaders with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh [TARGET ...] [--time SECONDS] [--parallel N] [--cpus LIST]
#
# Builds every target of tests/fuzz with clang in build-fuzz/ (installing clang first when it is
# missing), makes seeds from the demo data (the Release build's data, built when missing), and
# runs each target named (all by default) for SECONDS (default 300), N at a time (default 1) on
# the processors LIST (default 2-7). New corpus entries are kept in build-fuzz/corpus/<target>/,
# crashes with their inputs in build-fuzz/crashes/<target>/, and each run's log with the
# sanitizer report in build-fuzz/logs/<target>.log. Prints executions, coverage and corpus size
# per target; exits 1 when any target found a crash, hang or sanitizer report.
#
# Inputs worth keeping (one that found a fault, or a small one that adds coverage) are copied
# into tests/fuzz/corpus/<target>/ by hand; the unit tests replay that folder on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

time_per_target=300
parallel=1
cpus=2-7
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time_per_target=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

# What fuzzing needs beyond the project's own packages: clang with libFuzzer and the sanitizer
# runtimes. CI does not fuzz, so this is not among the packages test.sh installs.
source scripts/deps.sh
ostwick_install_deps
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "install ok"; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

export CCACHE_DIR="${CCACHE_DIR:-$root/.ccache}"
jobs=$(( $(nproc) > 6 ? 6 : $(nproc) ))
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTWICK_FUZZ=ON >/dev/null
taskset -c "$cpus" cmake --build build-fuzz -j "$jobs"
if [ ${#targets[@]} -eq 0 ]; then mapfile -t targets < build-fuzz/fuzz-targets.txt; fi

# Seeds from the demo data, made by the project's tools in the Release build.
if [ ! -f build/bin/data/catalog.dat ] || [ ! -f build/bin/levels/Demo.so ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTWICK_TESTS=ON >/dev/null
  taskset -c "$cpus" cmake --build build -j "$jobs" --target demo_data DemoLevel
fi
# The save target restores into the demo level of the Release build.
export OSTWICK_FUZZ_GAME="$root/build/bin"
bash tests/fuzz/make_seeds.sh build/bin/data build-fuzz/seeds

# Sanitizer settings: leaks are not looked for (the game keeps its managers until exit), every
# report stops the run, and the report's stack is symbolised.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local name=$1
  local program=build-fuzz/bin/fuzz_$name
  # Absolute paths: the targets work in a folder of their own.
  local corpus=$root/build-fuzz/corpus/$name crashes=$root/build-fuzz/crashes/$name
  mkdir -p "$corpus" "$crashes" build-fuzz/logs build-fuzz/seeds/"$name"
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: no target $name" >&2
    return 1
  fi
  # The committed corpus and the seeds are read; new entries go to the first folder only.
  taskset -c "$cpus" "$program" -max_total_time="$time_per_target" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -max_len=65536 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" "$root/tests/fuzz/corpus/$name" "$root/build-fuzz/seeds/$name" \
    > "build-fuzz/logs/$name.log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf "%-16s %8s %12s %10s %8s %8s %s\n" target seconds executions exec/s cov ft result
for name in "${targets[@]}"; do
  log=build-fuzz/logs/$name.log
  execs=$(awk '/^stat::number_of_executed_units:/ {n = $2} END {print n}' "$log")
  speed=$(awk '/^stat::average_exec_per_sec:/ {n = $2} END {print n}' "$log")
  line=$(grep -a -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$line" | grep -o 'cov: [0-9]*' | awk '{print $2}' || true)
  ft=$(echo "$line" | grep -o 'ft: [0-9]*' | awk '{print $2}' || true)
  result=clean
  if ! grep -aqE '^#[0-9]+[[:space:]]+DONE' "$log"; then
    result="did not finish (see $log)"
    failed=1
  fi
  if ls build-fuzz/crashes/"$name"/* >/dev/null 2>&1 || grep -aqE 'ERROR: (AddressSanitizer|libFuzzer)|runtime error:' "$log"; then
    result="FAULT (see $log)"
    failed=1
  fi
  printf "%-16s %8s %12s %10s %8s %8s %s\n" "$name" "$time_per_target" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
