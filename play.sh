#!/usr/bin/env bash
# Installs what is missing, builds the game with everything a run reads (the demo data, the stage
# videos, the conversations and the level modules: the target ostwick_play), and starts it: in a
# window when there is a display, otherwise headless for a fixed number of frames.
#   ./play.sh --launcher   starts the localised edition's launcher instead, which starts the game
set -euo pipefail
cd "$(dirname "$0")"
program=Ostwick
targets=(ostwick_play)
if [ "${1:-}" = "--launcher" ]; then
  program=launcher
  targets+=(launcher)
elif [ $# -gt 0 ]; then
  echo "usage: ./play.sh [--launcher]" >&2
  exit 2
fi
source scripts/deps.sh
ostwick_install_deps

ostwick_compiler_cache
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target "${targets[@]}"

cd build/bin/data
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${OSTWICK_HEADLESS:-0}" != "1" ]; then
  exec "../$program"
fi

frames="${OSTWICK_FRAMES:-600}"
echo "No display: running $program headless for $frames frames in $PWD"
set +e
OSTWICK_HEADLESS=1 OSTWICK_FRAMES="$frames" "../$program"
code=$?
set -e
if [ "$program" = launcher ]; then
  # The launcher ends with 1 once its game has ended, 0 when it could not start it.
  echo "launcher ended with exit code $code"
  [ "$code" -eq 1 ] && code=0 || code=1
fi
state="${OSTWICK_HOME:+$OSTWICK_HOME/state}"
state="${state:-${XDG_STATE_HOME:-$HOME/.local/state}/ostwick}"
if [ "$program" = Ostwick ]; then
  echo "Ostwick ended with exit code $code"
fi
if [ -s "$state/memory.log" ]; then
  echo "memory.log ($state/memory.log):"
  cat "$state/memory.log"
else
  echo "memory.log: no tracker failures"
fi
exit $code
