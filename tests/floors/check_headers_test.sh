#!/usr/bin/env bash
# The header check passes a tree whose headers include what they use, and fails on a header planted
# without its include, naming it: a plain header, and a test-support header whose first include is
# the test framework (checked after a precompiled copy of the framework).
set -uo pipefail
check=$1
fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{Core,shell,tests/unit}
printf '#pragma once\n#include <cstdint>\nconstexpr uint32_t kGood = 1;\n' >"$scratch/Core/Good.h"
printf '#pragma once\n#include "Core/Good.h"\nconstexpr uint32_t kAlsoGood = kGood;\n' >"$scratch/shell/Uses.h"
printf '#pragma once\n// A helper.\n#include <gtest/gtest.h>\n#include "Core/Good.h"\nconstexpr uint32_t kSupport = kGood;\n' \
  >"$scratch/tests/unit/GoodSupport.h"
"$check" "$scratch" "$scratch/work" >/dev/null || fail "headers that include what they use were refused"

printf '#pragma once\n\nconstexpr uint32_t kCastFlags = 2050;\n' >"$scratch/shell/Planted.h"
out=$("$check" "$scratch" "$scratch/work") && fail "a header without its include passed the check"
grep -q "shell/Planted.h does not compile on its own" <<<"$out" || fail "the planted header is not named in: $out"
grep -q "Core/Good.h does not compile" <<<"$out" && fail "a good header was named in: $out"
rm "$scratch/shell/Planted.h"

printf '#pragma once\n\n#include <gtest/gtest.h>\nconstexpr uint32_t kPlantedSupport = kGood;\n' \
  >"$scratch/tests/unit/PlantedSupport.h"
out=$("$check" "$scratch" "$scratch/work") && fail "a test-support header without its include passed the check"
grep -q "tests/unit/PlantedSupport.h does not compile on its own" <<<"$out" ||
  fail "the planted test-support header is not named in: $out"
grep -q "GoodSupport.h does not compile" <<<"$out" && fail "a good test-support header was named in: $out"
echo "header check test passed"
