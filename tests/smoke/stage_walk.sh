# The stage walk headless from the legal screen without stage videos: the run starts Legal, the
# logo stage (whose first part has no video, so the multi-part stage ends), the front end in its
# no-video mode, ends after 300 frames with exit code 0, and names at exit the stages it started
# and the stand-ins in use.
source "$(dirname "$0")/common.sh"
cp -rs "$data" "$home/data"
rm -rf "$home/data/Data/FMV"
cd "$home/data"
log="$home/walk.log"
code=0; OSTWICK_FRAMES=300 "$game" > "$log" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
grep -q "^stages started: Legal, Logo1, FE$" "$log" || { cat "$log"; fail "the walk did not start Legal, Logo1 and FE"; }
grep -q "^stand-ins in use: ." "$log" || { cat "$log"; fail "no stand-in line"; }
echo "stage walk: Legal, Logo1, FE in 300 frames, exit 0"
