#!/usr/bin/env bash
# On Wayland with a keyboard (weston's X11 back end in a private Xvfb): the editor opens the
# file named on its command line, the keys typed reach it, Ctrl+S writes them to disk, and
# File, Exit ends the program with exit code 0, printing nothing.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")
source "$here/wayland/weston.sh"
unset DISPLAY
fresh_config

start_weston_with_keyboard
printf 'abc\r\n' >"$E2E_TMP/doc.txt"
start_editor save doc.txt
wait_toplevel save "doc.txt"
wait_log "$QUILLET_PROBE_LOG" '^active$' || fail "the editor took no keyboard focus"
type_text "Hello "
wait_log "$QUILLET_PROBE_LOG" '^text: Hello abc$' ||
    fail "typed text did not reach the editor: $(tail -n 3 "$QUILLET_PROBE_LOG")"
keys ctrl+s
expected=$(printf 'Hello abc\r\n' | od -An -tx1)
for i in $(seq 1 50); do
    [[ "$(od -An -tx1 "$E2E_TMP/doc.txt")" == "$expected" ]] && break
    sleep 0.1
done
[[ "$(od -An -tx1 "$E2E_TMP/doc.txt")" == "$expected" ]] ||
    fail "Ctrl+S did not save the typed text: $(od -An -c "$E2E_TMP/doc.txt")"
# The Alt key went down in the editor and marked the document modified: File, Exit asks
# whether to save, and the close that follows asks again; No to both.
keys alt+f x
for answer in 1 2; do
    for i in $(seq 1 100); do
        (($(grep -cE 'set_title\("Confirm"\)' "$E2E_TMP/save.wl") >= answer)) && break
        sleep 0.1
    done
    (($(grep -cE 'set_title\("Confirm"\)' "$E2E_TMP/save.wl") >= answer)) ||
        fail "File, Exit did not ask whether to save"
    sleep 0.3
    keys alt+n
done
wait_exit "$EDITOR_PID" || fail "File, Exit did not end the editor"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
quiet_editor save
echo "PASS"
