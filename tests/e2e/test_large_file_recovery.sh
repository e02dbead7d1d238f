#!/usr/bin/env bash
# The real binary killed while it edits a file too large for it to read whole: its journal
# names the file instead of holding a copy of it, the next start brings the edits back onto the
# file read in pages again, and Save writes the file with them, byte for byte. Killed again
# after more edits and the file changed meanwhile, the next start says the text is gone and
# keeps the journal aside.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
start_large_file_test "$quillet"
state="$XDG_STATE_HOME/quillet"
python3 - <<'EOF2'
import hashlib
lines = b"".join(b"line %07d of a log edited, killed and brought back\n" % i
                 for i in range(4000000))
with open("big.log", "wb") as f:
    f.write(lines)
# What Save is to write: the edits at the start and at the end, the file's LF breaks kept.
with open("expected.sha256", "w") as f:
    f.write(hashlib.sha256(b"FIRST" + lines + b"LAST").hexdigest())
EOF2
size=$(stat -c %s big.log)

# The size of everything in the journal folder, in bytes.
journal_bytes() { du -sb "$state" 2>/dev/null | cut -f1; }
# has_typed TEXT [FILE...]: whether the journals' edits, their inserted bytes one after the
# other, hold TEXT (typing goes to the journal in several edits).
has_typed() {
    local text=$1
    shift
    (($# > 0)) && [[ -f "$1" ]] || return 1
    python3 - "$text" "$@" <<'EOF2'
import sys
text, found = sys.argv[1].encode(), False
for path in sys.argv[2:]:
    data, at, typed = open(path, "rb").read(), 10, b""
    while at + 13 <= len(data):
        size = int.from_bytes(data[at + 1:at + 9], "little")
        if data[at:at + 1] == b"E":
            typed += data[at + 9 + 16:at + 9 + size]
        at += 13 + size
    found = found or text in typed
sys.exit(0 if found else 1)
EOF2
}
# wait_for_journal TEXT MESSAGE: waits until the journals hold TEXT, which a busy machine may
# take a while to write, and fails with MESSAGE when they never do.
wait_for_journal() {
    local i
    for i in $(seq 1 600); do
        has_typed "$1" "$state"/*.journal && return
        sleep 0.1
    done
    fail "$2"
}

start_limited "$quillet" big.log
WIN=$(wait_window big.log 60) || fail "no window for big.log"
activate "$WIN"
type_text "FIRST"
keys ctrl+End
type_text "LAST"
# On disk within the journal's delay once typed.
wait_for_journal FIRSTLAST "the journal does not hold the edits"
(($(journal_bytes) < 1048576)) || fail "the journal folder holds $(journal_bytes) bytes"
kill -9 "$PID"
wait_exit "$PID" 20 || fail "the editor did not end after SIGKILL"

start_limited "$quillet"
box=$(wait_window Confirm 60) || fail "no question about the text kept"
activate "$box"
keys alt+y
WIN=$(wait_window big.log 60) || fail "no window for the text brought back"
# The journal of this run goes on on the file: still no copy of it.
sleep 0.5
(($(journal_bytes) < 1048576)) || fail "the journal folder holds $(journal_bytes) bytes"
activate "$WIN"
keys ctrl+s
expected=$(cat expected.sha256)
for i in $(seq 1 300); do
    if [[ $(stat -c %s big.log) == $((size + 9)) ]] &&
        [[ $(sha256sum big.log | cut -d' ' -f1) == "$expected" ]]; then
        break
    fi
    sleep 0.5
done
[[ $(stat -c %s big.log) == $((size + 9)) ]] ||
    fail "the saved file holds $(stat -c %s big.log) bytes, not $((size + 9))"
[[ $(sha256sum big.log | cut -d' ' -f1) == "$expected" ]] ||
    fail "the saved file is not the text with its edits: $(head -c 40 big.log | od -c | head -3)"
# Saved: nothing is left to recover.
for i in $(seq 1 50); do
    compgen -G "$state/*.journal" >/dev/null || break
    sleep 0.1
done
compgen -G "$state/*.journal" >/dev/null && fail "a journal is left after Save"
kill -0 "$PID" 2>/dev/null || fail "the editor ended"

# Edited again after the save, killed, and the file changed before the next start: the edits
# are not applied to the changed text; the editor says so and keeps the journal aside.
activate "$WIN"
keys ctrl+End
type_text "MORE"
wait_for_journal MORE "the journal does not hold the edit after the save"
journal=$(ls "$state"/*.journal)
kill -9 "$PID"
wait_exit "$PID" 20 || fail "the editor did not end after SIGKILL"
printf 'appended by another program\n' >>big.log
cp big.log "$E2E_TMP/changed"
start_limited "$quillet"
box=$(wait_window Quillet 60) || fail "no message that the text is no longer there"
activate "$box"
keys Return
[[ -f "$journal.kept" ]] || fail "the journal is not kept aside: $(ls -a "$state")"
has_typed MORE "$journal.kept" || fail "the journal kept aside lost its edit"
compgen -G "$state/*.journal" >/dev/null && fail "the journal is still offered"
cmp -s big.log "$E2E_TMP/changed" || fail "the changed file was written to"
kill -0 "$PID" 2>/dev/null || fail "the editor ended"
close_without_saving "$PID"
wait_exit "$PID" 60 || fail "the editor did not end"

echo PASS
