#!/usr/bin/env bash
# The real binary under X: the main window appears with its caption, and Alt+F4 (with No when
# it asks whether to save) ends the program with exit code 0.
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
activate "$win"
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && screenshot "$QUILLET_SCREENSHOT"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end after Alt+F4"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS: start and Alt+F4"

# A file on the command line that cannot be read: the error box comes first, before any
# main window; after OK the main window shows with the untitled document.
"$quillet" missing.txt &
pid=$!
E2E_PIDS+=($pid)
box=$(wait_window "Quillet") || fail "no error box for the unreadable file"
if xdotool search --onlyvisible --name '^Quillet v1\.0$' >/dev/null 2>&1; then
    fail "the main window showed before the error box was answered"
fi
activate "$box"
keys Return
win=$(wait_window "Quillet v1.0") || fail "no main window after the error box"
activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end after Alt+F4"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS: error box before the window"
