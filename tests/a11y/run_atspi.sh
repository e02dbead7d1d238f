#!/usr/bin/env bash
# Starts the real editor under a private X server with its own session bus, the AT-SPI bus
# launcher and registry, and Qt's accessibility bridge switched on; then the Python client
# (system Python with pyatspi) reads and drives it and prints a table of checks.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/lib.sh"
quillet=$(realpath "$1")
python=/usr/bin/python3

"$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
launcher=/usr/libexec/at-spi-bus-launcher
registryd=/usr/libexec/at-spi2-registryd
[[ -x "$launcher" && -x "$registryd" ]] || fail "at-spi2-core is not installed"

start_x
fresh_config

# The session bus: --nofork keeps it this shell's child, so its id is known.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_TMP/bus" \
    >"$E2E_TMP/dbus.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 1 100); do
    [[ -s "$E2E_TMP/bus" ]] && break
    sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_TMP/bus")
[[ -n "$DBUS_SESSION_BUS_ADDRESS" ]] || fail "no session bus could be started"
export DBUS_SESSION_BUS_ADDRESS
unset AT_SPI_BUS_ADDRESS

# The accessibility bus. The launcher starts a bus daemon of its own: its id is read from the
# launcher's children and stopped with the rest (listed before the launcher so it goes first).
"$launcher" --launch-immediately >"$E2E_TMP/launcher.log" 2>&1 &
launcher_pid=$!
a11y_address=""
for _ in $(seq 1 100); do
    a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
    [[ -n "$a11y_address" ]] && break
    sleep 0.05
done
[[ -n "$a11y_address" ]] || fail "the AT-SPI bus launcher did not answer"
for child in $(ps -o pid= --ppid "$launcher_pid"); do E2E_PIDS+=("$child"); done
E2E_PIDS+=("$launcher_pid")

# The registry, on that bus, before anything asks the bus to start one.
AT_SPI_BUS_ADDRESS=$a11y_address "$registryd" >"$E2E_TMP/registryd.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 1 100); do
    dbus-send --bus="$a11y_address" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry \
        2>/dev/null | grep -q 'boolean true' && break
    sleep 0.05
done

cd "$E2E_TMP"
printf 'one two\r\nthree\r\n' >doc.txt
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$quillet" doc.txt \
    >"$E2E_TMP/quillet.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "doc.txt") || { cat "$E2E_TMP/quillet.log" >&2; fail "no window titled doc.txt"; }
activate "$win"

status=0
"$python" "${A11Y_CLIENT:-$here/atspi_client.py}" --pid "$pid" --doc "$E2E_TMP/doc.txt" --window "$win" || status=$?
# The client's last act answered the save prompt with No: the editor ends, and cleanly.
if [[ $status -eq 0 ]]; then
    wait_exit "$pid" 10 || { echo "FAIL: the editor did not end" >&2; status=1; }
    [[ $status -ne 0 || $EXIT_CODE -eq 0 ]] ||
        { echo "FAIL: the editor ended with exit code $EXIT_CODE" >&2; status=1; }
fi
if [[ $status -ne 0 ]]; then
    echo "--- the editor's output:" >&2
    cat "$E2E_TMP/quillet.log" >&2
fi
exit $status
