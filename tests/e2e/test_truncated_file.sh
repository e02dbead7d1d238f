#!/usr/bin/env bash
# The real binary with a large file that another program cuts short while it is open: the
# editor keeps the whole text it read and the edit typed into it, says that the file changed
# when its window is next activated, and after No a Save writes the text it holds, byte for
# byte.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
mkdir -p "$E2E_TMP/work"
cd "$E2E_TMP/work"
# 40 MB of numbered LF lines, so that a line lost, doubled or moved shows in the bytes.
python3 -c '
import sys
with open("big.txt", "wb") as f:
    f.write(b"".join(b"line %07d of the file that another program cuts short\n" % i
                     for i in range(640000)))
'
cp big.txt "$E2E_TMP/original"
printf 'other\n' >other.txt

"$quillet" big.txt &
PID=$!
E2E_PIDS+=($PID)
WIN=$(wait_window big.txt) || fail "no window for big.txt"
activate "$WIN"
keys ctrl+End
type_text "EDITED"
sleep 0.5

# Another program cuts the file to 1,000 bytes while the user is in another window.
"$quillet" other.txt &
OTHER=$!
E2E_PIDS+=($OTHER)
OTHER_WIN=$(wait_window other.txt) || fail "no window for other.txt"
activate "$OTHER_WIN"
truncate -s 1000 big.txt
# Back in the editor, which asks at once: its question, not its window, then has the focus.
xdotool windowactivate "$WIN" 2>/dev/null || true
box=$(wait_window Confirm 10) || fail "no question about the file changed on disk"
activate "$box"
keys alt+n
sleep 0.3
activate "$WIN"
kill -0 "$PID" 2>/dev/null || fail "the editor ended"
keys ctrl+s
{
    cat "$E2E_TMP/original"
    printf 'EDITED'
} >"$E2E_TMP/expected"
wait_bytes big.txt "$E2E_TMP/expected" || fail "the saved file is not the text and the edit"
close_without_saving "$PID"
wait_exit "$PID" || fail "the editor did not end"
close_without_saving "$OTHER"

echo PASS
