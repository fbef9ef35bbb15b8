# On a desktop (a virtual X server) the launcher's game shows the re-captioned launch and
# settings dialogs as GTK windows; their pictures are kept for the documentation.
source "$(dirname "$0")/launcher_common.sh"
pictures="$3"
command -v xvfb-run >/dev/null || { echo "no xvfb-run"; exit 77; }
unset OSTWICK_HEADLESS
mkdir -p "$pictures"
code=0
NO_AT_BRIDGE=1 OSTWICK_SETUP=dialog OSTWICK_SETUP_SCRIPT="$home/walk.txt" OSTWICK_FRAMES=20 \
  OSTWICK_DIALOG_PICTURES="$home/pictures" \
  timeout 200 xvfb-run -a -s "-screen 0 1280x1024x24" "$launcher" > "$home/out.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || { cat "$home/out.txt"; fail "the launcher ended with $code"; }
check_line "$(dialog_lines "shown 106")" '106 "Ostwick 中文版"' '1029 Button "设置[&S]"' '1 Button "确定[&O]"'
mapfile -t settings < <(dialog_lines "shown 108")
[ "${#settings[@]}" -eq 2 ] || fail "the settings dialog was not shown twice"
check_line "${settings[1]}" '108 "设置"' '1035 Static "3D显卡设置:"' '1034 Button "恢复默认值"'
for shot in 106-1 108-1 107-1 108-2; do
  [ -s "$home/pictures/$shot.png" ] || fail "no picture $shot.png"
done
cp "$home/pictures/106-1.png" "$pictures/launcher-launch.png"
cp "$home/pictures/108-1.png" "$pictures/launcher-settings.png"
echo "desktop: the re-captioned dialogs drawn by GTK; pictures in $pictures"
