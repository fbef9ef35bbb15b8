# The game started without the launcher shows the English texts of its language data in the
# three set-up dialogs (the texts the launcher matches), and the hook library exports only its
# three entries.
source "$(dirname "$0")/launcher_common.sh"
game_program="$3"
hook_library="$4"
code=0
OSTWICK_SETUP_SCRIPT="$home/walk.txt" OSTWICK_FRAMES=5 timeout 120 "$game_program" > "$home/out.txt" 2>&1 || code=$?
[ "$code" -eq 0 ] || { cat "$home/out.txt"; fail "the game ended with $code"; }

# string id, dialog, what the dialog shows from it
table='0x689008B8 106 1 Button "OK"
0x396FDE64 106 2 Button "Cancel"
0x13A04984 106 1029 Button "Settings..."
0x13A04984 108 108 "Settings..."
0x689008B8 108 1 Button "OK"
0x396FDE64 108 2 Button "Cancel"
0x93A8C9D5 108 1035 Static "3d Device:"
0x6957D179 108 1036 Static "Resolution:"
0x59F9CB57 108 1037 Static "Color Depth:"
0x41675386 108 1034 Button "Restore Defaults"
0xFA33F976 108 1021 Button "Advanced Settings..."
0xBF913A80 108 1017 Button "Reset Window Position"
0xFA33F976 107 107 "Advanced Settings..."
0x689008B8 107 1 Button "OK"
0x396FDE64 107 2 Button "Cancel"
0x898EB76A 107 1021 Button "Volumetric shadows"
0x10A47AF5 107 1022 Button "Per pixel lighting"
0x9F836562 107 1024 Button "Extended draw distance"
0x9A207DE1 107 1027 Button "Less shrubs"
0x95CF52AC 107 1028 Button "Detail textures"
0x50D95502 107 1030 Button "Decals"
0x7D030CD6 107 1031 Button "Textured reflections"'
ids=()
while read -r id dialog shown; do
  while IFS= read -r line; do
    check_line "$line" "$shown"
  done < <(dialog_lines "shown $dialog")
  [ -n "$(dialog_lines "shown $dialog")" ] || fail "dialog $dialog was not shown"
  ids+=("$id")
done <<< "$table"
[ "$(printf '%s\n' "${ids[@]}" | sort -u | wc -l)" -eq 16 ] || fail "the table does not cover the sixteen strings"
echo "game alone: the sixteen English texts in the three dialogs"

exports=$(nm -D --defined-only "$hook_library" | awk '{ print $3 }' | grep -vE '^_(init|fini|edata|end|_bss_start)$' | sort | tr '\n' ' ')
[ "$exports" = "InstallHook OstwickDialogObserver UninstallHook " ] || fail "the hook library exports: $exports"
echo "hook library exports: $exports"
