#!/usr/bin/env bash
# The header check passes a tree whose headers include what they use, and fails on a header planted
# without its include, naming it.
set -uo pipefail
check=$1
fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{Core,shell}
printf '#pragma once\n#include <cstdint>\nconstexpr uint32_t kGood = 1;\n' >"$scratch/Core/Good.h"
printf '#pragma once\n#include "Core/Good.h"\nconstexpr uint32_t kAlsoGood = kGood;\n' >"$scratch/shell/Uses.h"
"$check" "$scratch" "$scratch/work" >/dev/null || fail "headers that include what they use were refused"

printf '#pragma once\n\nconstexpr uint32_t kCastFlags = 2050;\n' >"$scratch/shell/Planted.h"
out=$("$check" "$scratch" "$scratch/work") && fail "a header without its include passed the check"
grep -q "shell/Planted.h does not compile on its own" <<<"$out" || fail "the planted header is not named in: $out"
grep -q "Core/Good.h does not compile" <<<"$out" && fail "a good header was named in: $out"
echo "header check test passed"
