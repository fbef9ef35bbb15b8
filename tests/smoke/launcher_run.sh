# The launcher starts the game with its hook, the three set-up dialogs read in Chinese (the
# settings dialog at both of its openings), the game runs its frames and ends, and the launcher
# ends with 1 and leaves its lock free. The user's own LD_PRELOAD stays in force.
source "$(dirname "$0")/launcher_common.sh"
user_preload=$(ldconfig -p | awk '/libz\.so\.1 .*x86-64/ && !found { print $NF; found = 1 }')
[ -n "$user_preload" ] || fail "no libz.so.1 to preload"

code=0
LD_PRELOAD="$user_preload" OSTWICK_SETUP=auto OSTWICK_SETUP_SCRIPT="$home/walk.txt" OSTWICK_FRAMES=60 \
  timeout 120 "$launcher" > "$home/out.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || { cat "$home/out.txt"; fail "the launcher ended with $code, not 1"; }
grep -q "headless run ended after 60 frames" "$home/out.txt" || { cat "$home/out.txt"; fail "the game did not run its frames"; }

launch_texts=('106 "Ostwick 中文版"' '1029 Button "设置[&S]"' '1 Button "确定[&O]"' '2 Button "取消[&C]"')
settings_texts=('108 "设置"' '1035 Static "3D显卡设置:"' '1036 Static "分辨率:"' '1037 Static "颜色深度:"'
  '1021 Button "高级设置"' '1034 Button "恢复默认值"' '1 Button "确定[&O]"' '2 Button "取消[&C]"'
  '1017 Button "Reset Window Position"' '1025 Button "&Windowed"')
advanced_texts=('107 "高级设置"' '1021 Button "阴影效果"' '1022 Button "象素光源效果"' '1024 Button "延长描绘距离"'
  '1027 Button "减少植物"' '1028 Button "强化纹理贴图"' '1030 Button "贴图"' '1031 Button "纹理反射"'
  '1 Button "确定[&O]"' '2 Button "取消[&C]"')
mapfile -t launch < <(dialog_lines "shown 106")
mapfile -t settings < <(dialog_lines "shown 108")
mapfile -t advanced < <(dialog_lines "shown 107")
[ "${#launch[@]}" -eq 1 ] && [ "${#settings[@]}" -eq 2 ] && [ "${#advanced[@]}" -eq 1 ] ||
  { cat "$OSTWICK_DIALOG_LOG"; fail "expected the launch dialog once, settings twice, advanced settings once"; }
check_line "${launch[0]}" "${launch_texts[@]}"
check_line "${settings[0]}" "${settings_texts[@]}"
check_line "${settings[1]}" "${settings_texts[@]}"
check_line "${advanced[0]}" "${advanced_texts[@]}"

# The hook was installed for the game's process and removed after it ended.
mapfile -t hook < "$OSTWICK_HOOK_LOG"
[[ "${hook[0]:-}" =~ ^InstallHook\ [0-9]+$ ]] && [ "${hook[1]:-}" = "UninstallHook" ] && [ "${#hook[@]}" -eq 2 ] ||
  { cat "$OSTWICK_HOOK_LOG"; fail "the hook's calls are not InstallHook <id>, UninstallHook"; }
flock -n "$home/state/"0xbe8e2ce1*.lock true || fail "the launcher's lock is still held"
check_no_tracker_failures
echo "launcher: three dialogs in Chinese, settings re-labelled twice, 60 frames, exit 1, lock free"

# A second launcher while the first waits for its game: the message, exit 0; the first goes on.
rm -f "$OSTWICK_HOOK_LOG"
OSTWICK_SETUP=auto OSTWICK_FRAMES=100000000 "$launcher" > "$home/first.txt" 2>&1 &
first=$!
for _ in $(seq 1 100); do
  [ -s "$OSTWICK_HOOK_LOG" ] && break
  sleep 0.1
done
game_pid=$(awk '/^InstallHook/ { print $2 }' "$OSTWICK_HOOK_LOG")
[ -n "$game_pid" ] || fail "the first launcher started no game"
code=0; timeout 20 "$launcher" > "$home/second.txt" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "the second launcher ended with $code (124: it did not end)"
[ "$(cat "$home/second.txt")" = "错误: 应用程序已经运行" ] || { cat "$home/second.txt"; fail "the second launcher's message"; }
kill -0 "$first" 2>/dev/null || fail "the first launcher is no longer running"
kill -0 "$game_pid" 2>/dev/null || fail "the first launcher's game is no longer running"
kill "$game_pid"
code=0; wait "$first" || code=$?
[ "$code" -eq 1 ] || fail "the first launcher ended with $code after its game"
echo "second launcher: \"错误: 应用程序已经运行\", exit 0; the first ended with 1 with its game"
