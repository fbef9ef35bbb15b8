# The launcher without its game: exit 0 at once, nothing said, no hook installed, and no program
# of the game's name in the working folder or on the search path started. A game that dies
# before its dialogs ends the launcher's wait at once with 1. Without its hook library the
# launcher does not load.
source "$(dirname "$0")/launcher_common.sh"
hook_library="$3"
bin="$home/bin"
mkdir -p "$bin" "$home/path" "$home/work"
# The launcher finds its hook library beside itself, and the game beside itself too.
cp "$launcher" "$hook_library" "$bin/"
decoy='#!/bin/sh
touch "$OSTWICK_HOME/decoy-ran"'
for folder in "$home/work" "$home/path"; do
  printf '%s\n' "$decoy" > "$folder/Ostwick.bin"
  chmod +x "$folder/Ostwick.bin"
done

cd "$home/work"
start=$(date +%s%N)
code=0; PATH="$home/path:$PATH" timeout 20 "$bin/launcher" > "$home/out.txt" 2> "$home/err.txt" || code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$code" -eq 0 ] || fail "without its game the launcher ended with $code"
[ ! -s "$home/err.txt" ] || { cat "$home/err.txt"; fail "the launcher said something"; }
[ ! -e "$OSTWICK_HOOK_LOG" ] || { cat "$OSTWICK_HOOK_LOG"; fail "the hook was installed"; }
[ ! -e "$home/decoy-ran" ] || fail "a decoy of the game's name was started"
echo "no game: exit 0 after ${elapsed_ms} ms, nothing on stderr, no hook, no decoy started"

# A game that is killed before its launch dialog.
printf '#!/bin/sh\nkill -KILL $$\n' > "$bin/Ostwick.bin"
chmod +x "$bin/Ostwick.bin"
code=0; timeout 20 "$bin/launcher" > "$home/out.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "after a killed game the launcher ended with $code (124: it did not end)"
mapfile -t hook < "$OSTWICK_HOOK_LOG"
[[ "${hook[0]:-}" =~ ^InstallHook\ [0-9]+$ ]] && [ "${hook[1]:-}" = "UninstallHook" ] ||
  { cat "$OSTWICK_HOOK_LOG"; fail "the hook's calls"; }
[ ! -s "$OSTWICK_DIALOG_LOG" ] || fail "a dialog was shown"
echo "killed game: the launcher ended with 1 at once"

# Without its hook library the launcher does not start: the loader says which library is missing.
mkdir -p "$home/alone"
cp "$launcher" "$home/alone/"
code=0; "$home/alone/launcher" > "$home/out.txt" 2>&1 || code=$?
[ "$code" -ne 0 ] && [ "$code" -ne 1 ] || fail "without its hook library the launcher ended with $code"
grep -q "libOstwickHook.so" "$home/out.txt" || { cat "$home/out.txt"; fail "the loader's report does not name the hook library"; }
echo "no hook library: the loader stops the launcher ($code): $(head -1 "$home/out.txt")"
