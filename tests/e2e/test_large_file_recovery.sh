#!/usr/bin/env bash
# The real binary killed while it edits a file too large for it to read whole: its journal
# names the file instead of holding a copy of it, the next start brings the edits back onto the
# file read in pages again, and Save writes the file with them, byte for byte.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
skip_under_address_sanitizer "$quillet"

start_x
fresh_config
mkdir -p "$E2E_TMP/work"
cd "$E2E_TMP/work"
state="$XDG_STATE_HOME/quillet"
# Under this limit the editor reads whole no file over 128 MiB.
limit=$((1 << 30))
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

prlimit --as=$limit "$quillet" big.log &
PID=$!
E2E_PIDS+=($PID)
WIN=$(wait_window big.log 60) || fail "no window for big.log"
activate "$WIN"
type_text "FIRST"
keys ctrl+End
type_text "LAST"
# On disk within the journal's delay once typed, which a busy machine may take a while to do.
for i in $(seq 1 600); do
    compgen -G "$state/*.journal" >/dev/null && grep -qa LAST "$state"/*.journal && break
    sleep 0.1
done
grep -qa LAST "$state"/*.journal || fail "the journal does not hold the last edit"
(($(journal_bytes) < 1048576)) || fail "the journal folder holds $(journal_bytes) bytes"
kill -9 "$PID"
wait_exit "$PID" 20 || fail "the editor did not end after SIGKILL"

prlimit --as=$limit "$quillet" &
PID=$!
E2E_PIDS+=($PID)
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
close_without_saving "$PID"
wait_exit "$PID" 60 || fail "the editor did not end"

echo PASS
