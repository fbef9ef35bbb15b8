# Shared set-up of the launcher's tests: common.sh with the launcher as the program, and checks
# of the dialog log the platform layer writes (OSTWICK_DIALOG_LOG).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
launcher="$game"
export OSTWICK_DIALOG_LOG="$home/dialogs.log"
export OSTWICK_HOOK_LOG="$home/hook.log"
# The walk through the three dialogs: settings, advanced settings, cancel, settings again, OK.
printf '106 click 1029\n108 click 1021\n107 ok\n108 cancel\n106 click 1029\n108 ok\n106 ok\n' > "$home/walk.txt"

# The log's lines of one event and dialog ("shown 108"), in order.
dialog_lines() { grep "^$1 " "$OSTWICK_DIALOG_LOG" || true; }

# check_line LINE TEXT...: fails unless the log line holds every TEXT, a control as
# `<id> <class> "<text>"` or the caption as `<template> "<caption>"`.
check_line() {
  local line="$1 |"; shift
  local text
  for text in "$@"; do
    [[ "$line" == *" $text |"* ]] || { echo "$1"; fail "the dialog shows no $text"; }
  done
}
