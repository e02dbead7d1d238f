#!/usr/bin/env bash
# The real binary under X: the main window appears with its caption, and Alt+F4 ends the
# program with exit code 0.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
cd "$E2E_TMP"
"$quillet" &
pid=$!
E2E_PIDS+=($pid)

win=$(wait_window "Quillet v1.0") || fail "no window titled 'Quillet v1.0'"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
sleep 0.3
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && screenshot "$QUILLET_SCREENSHOT"
keys alt+F4
wait_exit_status "$pid" || fail "the editor did not end after Alt+F4"
[[ "$EXIT_STATUS" == 0 ]] || fail "exit code $EXIT_STATUS, expected 0"
echo "PASS"
