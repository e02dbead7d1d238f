#!/usr/bin/env bash
# The real binary with a file too large for it to read whole, read a page at a time, that
# another program cuts short while it is open: the editor says so when it next reads from the
# file, goes on running, and Save writes the text it could keep with the user's edits in place.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
start_large_file_test "$quillet"
python3 - <<'EOF'
with open("big.log", "wb") as f:
    f.write(b"".join(b"line %07d of a log that another program cuts short\n" % i
                     for i in range(4000000)))
EOF
size=$(stat -c %s big.log)
head -c 1000 big.log >"$E2E_TMP/kept"

start_limited "$quillet" big.log
WIN=$(wait_window big.log 60) || fail "no window for big.log"
activate "$WIN"
type_text "FIRST"
# The keys are taken before the file is cut: a message that comes up meanwhile would take
# the keys still on their way.
sleep 1
truncate -s 1000 big.log
# The last screen is read from the file now: the editor finds it short and says so.
keys ctrl+End
box=$(wait_window Quillet 20) || fail "no message about the file cut short"
activate "$box"
keys Return
kill -0 "$PID" 2>/dev/null || fail "the editor ended"
# Back in its window, the editor asks whether to read the changed file again: No.
box=$(wait_window Confirm 20) || fail "no question about the file changed on disk"
activate "$box"
keys alt+n
activate "$WIN"
keys ctrl+End
type_text "LAST"
sleep 0.3
keys ctrl+s
# Saved by a new file put in place of the short one.
for i in $(seq 1 300); do
    [[ $(stat -c %s big.log) != 1000 ]] && break
    sleep 0.2
done
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the editor ended"
cmp -s <(head -c 5 big.log) <(printf 'FIRST') || fail "the first edit is not saved"
cmp -s <(head -c 1005 big.log | tail -c 1000) "$E2E_TMP/kept" || fail "the text still there is lost"
cmp -s <(tail -c 4 big.log) <(printf 'LAST') || fail "the last edit is not saved"
cmp -s <(tail -c 104 big.log | head -c 100) <(head -c 100 /dev/zero) ||
    fail "the text the file lost is not NUL"
# Every position of the text is saved: the editor held each LF as CR LF, two positions, which
# stay two NULs where the file lost its line.
lines=4000000
kept_breaks=$(tr -cd '\n' <big.log | wc -c)
expected=$((size + lines - kept_breaks + 9))
[[ $(stat -c %s big.log) == "$expected" ]] ||
    fail "the saved file holds $(stat -c %s big.log) bytes, not $expected"
close_without_saving "$PID"
wait_exit "$PID" 60 || fail "the editor did not end"

echo PASS
