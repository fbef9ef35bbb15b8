# The stage walk headless on the shipped data, as play.sh runs it: on the stepped clock the legal
# notice (3 s) and the first logo (2 s) play out in game time, the logo stage's second part has no
# video and is reported missing, and the front end starts; the run ends after its 600 frames with
# exit code 0, names the stages it started and the stand-ins in use, and prints the same every
# time. Then the same walk without the stage videos: Legal, the logo stage (whose first part has
# no video, so the multi-part stage ends) and the front end in its no-video mode.
source "$(dirname "$0")/common.sh"
run() {
  local log="$1"
  code=0; OSTWICK_DEBUG=1 OSTWICK_FRAMES=600 "$game" > "$log" 2>&1 || code=$?
  [ "$code" -eq 0 ] || { cat "$log"; fail "exit code $code"; }
  grep -q "^stages started: Legal, Logo1, FE$" "$log" || { cat "$log"; fail "the walk did not start Legal, Logo1 and FE"; }
  grep -q "^stand-ins in use: ." "$log" || { cat "$log"; fail "no stand-in line"; }
}
run "$home/first.log"
grep -q 'Logo2.bik" cannot be played: the file is missing' "$home/first.log" \
  || { cat "$home/first.log"; fail "the missing Logo2 video is not reported as missing"; }
grep -q "^video Legal: 640 x 480, 75 frames, track 0, 7[45] frames shown$" "$home/first.log" \
  || { cat "$home/first.log"; fail "the legal notice did not play out"; }
run "$home/second.log"
diff "$home/first.log" "$home/second.log" > /dev/null || { diff "$home/first.log" "$home/second.log"; fail "two runs differ"; }

cp -rs "$data" "$home/data"
rm -rf "$home/data/Data/FMV"
cd "$home/data"
run "$home/novideo.log"
echo "stage walk: Legal, Logo1 (Logo2 missing), FE in 600 frames, the same twice; without videos Legal, Logo1, FE; exit 0"
