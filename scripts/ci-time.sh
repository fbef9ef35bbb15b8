#!/usr/bin/env bash
# Measures what CI costs: runs ./test.sh on a fresh clone restricted to two processors, first
# with an empty compiler cache (cold), then on a second fresh clone with the cache the first run
# left (warm), and prints wall time, processor time and the phase times test.sh reports.
#
#   scripts/ci-time.sh [REF] [CPUS]     REF defaults to HEAD, CPUS to 0,1
#
# The clones and the cache live in a temporary folder that is removed at the end; the logs of
# both runs are kept in it when OSTWICK_KEEP=1. OSTWICK_REPO names another repository to measure.
set -euo pipefail
cd "${OSTWICK_REPO:-$(dirname "$0")/..}"
repo=$PWD
ref=${1:-HEAD}
cpus=${2:-0,1}
rev=$(git rev-parse --short "$ref")

work=$(mktemp -d /tmp/ostwick-ci-time.XXXXXX)
cleanup() { if [ "${OSTWICK_KEEP:-0}" != 1 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

run_once() {
  local label=$1 dir="$work/$1"
  git clone -q "$repo" "$dir"
  git -C "$dir" checkout -q "$rev"
  local start end status=0
  start=$(date +%s.%N)
  # Processor time of the run and all its children, from the kernel's accounting.
  (cd "$dir" && CCACHE_DIR="$work/ccache" \
     bash -c "time taskset -c $cpus ./test.sh" >"$work/$label.log" 2>&1) || status=$?
  end=$(date +%s.%N)
  local wall cpu
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
  cpu=$(awk '/^(user|sys)/ { split($2, t, /[ms]/); s += t[1] * 60 + t[2] } END { printf "%.0f", s }' \
        "$work/$label.log")
  printf '%-5s wall %4d s (%5.1f min)  processor %5d s  exit %d\n' "$label" "$wall" \
    "$(awk -v w="$wall" 'BEGIN { print w / 60 }')" "$cpu" "$status"
  # test.sh ends with a table of its phases.
  sed -n '/^phase times/,/^total/p' "$work/$label.log" | sed 's/^/      /'
  if [ "$status" -ne 0 ]; then
    echo "      ./test.sh failed; last lines of its log:"
    tail -20 "$work/$label.log" | sed 's/^/      /'
  fi
}

echo "ci-time: $rev on processors $cpus ($(nproc) on this machine)"
run_once cold
run_once warm
