#!/usr/bin/env bash
# screen_texts_planted.sh SOURCE_DIR: the missing-text scan fails on a copy of a kept level log
# holding a locale's hash fallback and on a picture's frame texts holding "*no string*", naming
# the file and the line; it passes on the unchanged copies.
set -euo pipefail
src=${1:?usage: screen_texts_planted.sh SOURCE_DIR}
scan="$src/tests/replay/screen_texts.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/tests/replay/Level01.events" "$work/Level01.events"
printf 'Health\nNew objective.\nMeet the senior officer in the west hut.\n' >"$work/Level01.png.txt"
bash "$scan" "$work/Level01.events" "$work/Level01.png.txt" >"$work/out" || { cat "$work/out"; echo "FAIL: clean copies do not pass"; exit 1; }

cases=("Level01.events|12 script HudShowMessage (text Objective 0x969DA575) -> -"
       "Level01.png.txt|Inventory *no string*")
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  line=${entry#*|}
  cp "$work/$file" "$work/saved"
  echo "$line" >>"$work/$file"
  if bash "$scan" "$work/Level01.events" "$work/Level01.png.txt" >"$work/out"; then
    echo "FAIL: $file with \"$line\" passes"; exit 1
  fi
  grep -qF "$file shows a text that has none" "$work/out" && grep -qF "$line" "$work/out" || {
    cat "$work/out"; echo "FAIL: the report does not name $file and its line"; exit 1; }
  cp "$work/saved" "$work/$file"
done
echo "screen_texts_planted: both planted texts are caught"
