#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build runs the unit, smoke
# and gl tests; a second build with AddressSanitizer and UndefinedBehaviorSanitizer runs the
# unit tests again.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ostwick_install_deps

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTWICK_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTWICK_SANITIZE=ON -DOSTWICK_UNIT_ONLY=ON >/dev/null
cmake --build build-asan -j "$jobs" --target ostwick_unit_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" -L unit --timeout 600)
