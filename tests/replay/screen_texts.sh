#!/usr/bin/env bash
# screen_texts.sh [FILE...]: fails when a player would read a text that was never written: the
# hash a level's locale falls back to ("Objective 0x...") or the locale's "*no string*". With no
# FILE it scans every kept level log (tests/replay/*.events) and every picture's frame texts (the
# "<picture>.png.txt" OSTWICK_SNAPSHOT writes beside it) in the build's screenshots/ and in
# docs/screenshots/; run.sh and picture.sh scan the screen texts of each replay and picture (the
# OSTWICK_SCREEN_TEXT record) the same way. Prints each offending line with its file.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pattern='Objective 0x[0-9A-Fa-f]|\*no string\*'
files=("$@")
scan_all=0
if [ ${#files[@]} -eq 0 ]; then
  scan_all=1
  shopt -s nullglob
  files=("$here"/*.events "$here"/../../build/screenshots/*.png.txt "$here"/../../docs/screenshots/*.png.txt)
  [ ${#files[@]} -gt 0 ] || { echo "screen_texts.sh: no kept logs found in $here"; exit 2; }
fi
status=0
for file in "${files[@]}"; do
  # A picture test running beside this one rewrites its frame texts; one gone since the listing is
  # checked by that test's own scan (picture.sh), so only a named file that is missing fails.
  if [ ! -f "$file" ]; then
    [ $scan_all -eq 1 ] && continue
    echo "screen_texts.sh: $file is missing"; status=1; continue
  fi
  if hits=$(grep -nE "$pattern" "$file"); then
    echo "screen_texts.sh: $(basename "$file") shows a text that has none:"
    echo "$hits" | head -10
    status=1
  fi
done
[ $status -eq 0 ] && echo "screen_texts.sh: ${#files[@]} files scanned, no missing text"
exit $status
