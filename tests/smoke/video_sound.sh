# A headless run whose null sound device records what it plays (OSTWICK_SOUND_WAVE) while the
# first stage video (the legal notice) plays on the stepped clock: the mix holds the tone of its
# track 0 (440 Hz for language 0), and the summary names the video. The recording takes no real
# time, so it is the same on every machine: two runs give the same file.
source "$(dirname "$0")/common.sh"
tone_tool="$3"
unset OSTWICK_SOUND OSTWICK_VIDEO

for run in first second; do
  code=0; OSTWICK_FRAMES=200 OSTWICK_SOUND_WAVE="$home/$run.wav" "$game" 2> "$home/$run.log" || code=$?
  [ "$code" -eq 0 ] || { cat "$home/$run.log"; fail "exit code $code"; }
  [ -s "$home/$run.wav" ] || fail "no wave output"
done
grep -q '^video Legal: 640 x 480, 75 frames, track 0, [1-9][0-9]* frames shown$' "$home/first.log" \
  || { cat "$home/first.log"; fail "the summary does not show the legal notice playing"; }
cmp -s "$home/first.wav" "$home/second.wav" || fail "two runs recorded different mixes"
hz=$("$tone_tool" "$home/first.wav") || fail "no tone in the mix"
awk -v hz="$hz" 'BEGIN { exit !(hz >= 439 && hz <= 441) }' || fail "the mix's tone is $hz Hz, not 440"
echo "video sound: the legal notice's 440 Hz track heard ($hz Hz), the same mix twice"
