# A headless run on OpenAL's wave writer while the first stage video (the legal notice) plays:
# the mix holds the tone of its track 0 (440 Hz for language 0), and the summary names the video.
source "$(dirname "$0")/common.sh"
tone_tool="$3"
export OSTWICK_SOUND=openal
printf 'drivers=wave\n[wave]\nfile=%s/mix.wav\n' "$home" > "$home/alsoft.conf"
export ALSOFT_CONF="$home/alsoft.conf"
unset ALSOFT_DRIVERS OSTWICK_VIDEO

# Headless frames take microseconds: enough of them for the legal notice's three seconds to be
# heard in part (the measure takes the first half second of sound only).
code=0; OSTWICK_FRAMES=300000 "$game" 2> "$home/run.log" || code=$?
[ "$code" -eq 0 ] || { cat "$home/run.log"; fail "exit code $code"; }
grep -q "no audio device" "$home/run.log" && { echo "OpenAL has no wave writer here"; exit 77; }
[ -s "$home/mix.wav" ] || fail "no wave output"
grep -q '^video Legal: 640 x 480, 75 frames, track 0, [1-9][0-9]* frames shown$' "$home/run.log" \
  || { cat "$home/run.log"; fail "the summary does not show the legal notice playing"; }
hz=$("$tone_tool" "$home/mix.wav") || fail "no tone in the mix"
awk -v hz="$hz" 'BEGIN { exit !(hz >= 439 && hz <= 441) }' || fail "the mix's tone is $hz Hz, not 440"
echo "video sound: the legal notice's 440 Hz track heard ($hz Hz)"
