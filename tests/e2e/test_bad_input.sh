#!/usr/bin/env bash
# The real binary started on a file it cannot take: a folder, a pipe no one writes to, and a
# device without end. Each time the error box comes up at once (nothing waits on the pipe or
# reads the device for ever), Enter dismisses it, the main window opens as on a start without
# a file, and Alt+F4 ends the program with exit code 0.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
cd "$E2E_TMP"
mkdir "a folder"
mkfifo pipe.txt

for bad in "a folder" pipe.txt /dev/zero; do
    "$quillet" "$bad" &
    pid=$!
    E2E_PIDS+=($pid)
    box=$(wait_window "Quillet") || fail "$bad: no error box"
    activate "$box"
    keys Return
    win=$(wait_window "Quillet v1.0") || fail "$bad: no main window after the error box"
    activate "$win"
    close_without_saving "$pid"
    wait_exit "$pid" || fail "$bad: the editor did not end after Alt+F4"
    [[ "$EXIT_CODE" == 0 ]] || fail "$bad: exit code $EXIT_CODE, expected 0"
done
echo "PASS"
