# A second copy started while one runs ends at once with exit code 0; the first goes on.
source "$(dirname "$0")/common.sh"
OSTWICK_FRAMES=100000000 "$game" &
first=$!
# Give the first copy time to take the single-instance lock.
for _ in $(seq 1 50); do
  ls "$home/state/"*.lock >/dev/null 2>&1 && break
  sleep 0.1
done
start=$(date +%s%N)
code=0; OSTWICK_FRAMES=100000000 timeout 20 "$game" || code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 "$first" 2>/dev/null || fail "the first copy is no longer running"
kill "$first"; wait "$first" || true
[ "$code" -eq 0 ] || fail "the second copy ended with $code (124 means it did not end)"
echo "second copy ended with 0 after ${elapsed_ms} ms while the first ran"
