# Shared set-up of the smoke tests: a private home folder and a headless run.
set -euo pipefail
game="$1"
data="$2"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export OSTWICK_HOME="$home"
export OSTWICK_HEADLESS=1
cd "$data"
fail() { echo "FAIL: $*"; exit 1; }
