#!/usr/bin/env bash
# Installs what is missing, builds the game and its demo data, and starts it: in a window when
# there is a display, otherwise headless for a fixed number of frames.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ostwick_install_deps

ostwick_compiler_cache
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target Ostwick demo_data

cd build/bin/data
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${OSTWICK_HEADLESS:-0}" != "1" ]; then
  exec ../Ostwick
fi

frames="${OSTWICK_FRAMES:-600}"
echo "No display: running Ostwick headless for $frames frames in $PWD"
set +e
OSTWICK_HEADLESS=1 OSTWICK_FRAMES="$frames" ../Ostwick
code=$?
set -e
state="${OSTWICK_HOME:+$OSTWICK_HOME/state}"
state="${state:-${XDG_STATE_HOME:-$HOME/.local/state}/ostwick}"
echo "Ostwick ended with exit code $code"
if [ -s "$state/memory.log" ]; then
  echo "memory.log ($state/memory.log):"
  cat "$state/memory.log"
else
  echo "memory.log: no tracker failures"
fi
exit $code
