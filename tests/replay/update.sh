#!/usr/bin/env bash
# update.sh NAME [GAME [DATA]]: rewrites the kept tests/replay/NAME.events from a replay, after a
# reviewed change of behaviour (two replays must still agree with each other).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=${1:?usage: update.sh NAME [GAME [DATA]]}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
OSTWICK_REPLAY_OUT="$out" bash "$here/run.sh" "$@" >/dev/null 2>&1 || true
[ -s "$out" ] || { echo "update.sh: the replay wrote no log"; exit 1; }
# The two replays must agree before a log is kept.
tmpdir=$(mktemp -d)
trap 'rm -rf "$tmpdir" "$out"' EXIT
cp "$out" "$tmpdir/first"
OSTWICK_REPLAY_OUT="$out" bash "$here/run.sh" "$@" >/dev/null 2>&1 || true
cmp -s "$out" "$tmpdir/first" || { echo "update.sh: two replays differ; nothing kept"; exit 1; }
cp "$out" "$here/$name.events"
echo "update.sh: kept $(wc -l < "$here/$name.events") lines in $name.events"
