#!/usr/bin/env bash
# The session manager's log-off query, against a real peer (tests/helpers/session_manager, on
# libSM): with interaction the save prompt appears and Cancel cancels the logout; without, the
# journal and the settings are saved, and the next start brings the text back.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
manager=${QUILLET_SESSION_MANAGER:?the session_manager helper}

start_x
fresh_config
export ICEAUTHORITY="$E2E_TMP/iceauthority"
cd "$E2E_TMP"
mkfifo sm-in
"$manager" <sm-in >sm-out 2>sm-err &
E2E_PIDS+=($!)
exec 5>sm-in

# wait_line TEXT: waits until the manager has reported a line starting with TEXT.
wait_line() {
    local i
    for i in $(seq 1 200); do
        grep -q "^$1" sm-out 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the session manager never reported '$1'; it said: $(tr '\n' ' ' <sm-out) $(cat sm-err)"
}
wait_line SESSION_MANAGER=
export SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' sm-out)

"$quillet" &
pid=$!
E2E_PIDS+=($pid)
wait_line registered
win=$(wait_window "Quillet v1.0") || fail "no main window"
activate "$win"
type_text "kept over the logout"
sleep 0.5

# With interaction: the save prompt, and Cancel cancels the logout.
echo logout >&5
wait_line interact-request
box=$(wait_window "Confirm") || fail "no save prompt at the log-off query"
activate "$box"
keys Escape
wait_line "interact-done cancel=1"
wait_line shutdown-cancelled
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the editor ended although the logout was cancelled"
echo "PASS: log-off with interaction: the save prompt, Cancel cancels the logout"

# Without interaction: nothing asked, the journal and the settings on disk.
rm -f "$XDG_CONFIG_HOME/quillet/user.reg"
echo logout-silent >&5
wait_line "save-done success=1"
wait_line die
wait_exit "$pid" || fail "the editor did not end at Die"
[[ -s "$XDG_CONFIG_HOME/quillet/user.reg" ]] || fail "the settings were not stored"
ls "$XDG_STATE_HOME"/quillet/*.journal >/dev/null 2>&1 || fail "no journal was kept"
echo "PASS: log-off without interaction: settings stored, journal kept"

unset SESSION_MANAGER
"$quillet" &
pid=$!
E2E_PIDS+=($pid)
box=$(wait_window "Confirm") || fail "the next start offered nothing"
activate "$box"
keys alt+y
win=$(wait_window "Quillet v1.0") || fail "no main window after Yes"
activate "$win"
keys ctrl+s
dialog=$(wait_window "Save As") || fail "no Save As dialog"
activate "$dialog"
keys ctrl+a
type_text "$E2E_TMP/back.txt"
keys Return
for i in $(seq 1 100); do [[ -s back.txt ]] && break; sleep 0.1; done
[[ "$(cat back.txt)" == "kept over the logout" ]] || fail "brought back: '$(cat back.txt)'"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end"
echo "PASS: the text kept over the logout is brought back whole"
