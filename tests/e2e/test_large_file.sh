#!/usr/bin/env bash
# The real binary under a limit on its address space smaller than the file it opens: the
# editor reads the file a page at a time, shows its start while going through the rest, takes
# typing there meanwhile, reaches its last line, and saves every byte of it with both edits.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
start_large_file_test "$quillet"
# 2.2 GB of LF lines, twice the whole address space the editor may take, and past the 2^31
# positions that a 32-bit int counts: blocks of numbered lines, each headed by its number.
python3 - <<'EOF'
lines = b"".join(b"%06d host app: a request served in a few milliseconds, one more line of the "
                 b"log of a busy day on a busy machine\n" % i for i in range(8192))
with open("big.log", "wb") as f:
    for block in range(2400):
        f.write(b"block %04d\n" % block)
        f.write(lines)
EOF
size=$(stat -c %s big.log)
((size > limit)) || fail "the file is not larger than the limit"
expected=$({ printf 'FIRST'; cat big.log; printf 'LAST'; } | sha256sum)

start_limited "$quillet" big.log
WIN=$(wait_window big.log 120) || fail "no window for big.log"
activate "$WIN"
# At once, while most of the file is still to come.
type_text "FIRST"
keys ctrl+End
type_text "LAST"
sleep 0.5
keys ctrl+s
# Up to three minutes on a busy machine: the whole file is written and flushed.
for i in $(seq 1 900); do
    [[ $(stat -c %s big.log) == $((size + 9)) ]] && break
    sleep 0.2
done
kill -0 "$PID" 2>/dev/null || fail "the editor ended"
[[ $(sha256sum <big.log) == "$expected" ]] || {
    head -c 200 big.log | od -c | head >&2
    tail -c 200 big.log | od -c | tail >&2
    fail "the saved file ($(stat -c %s big.log) bytes, the text $((size + 9))) is not the text with both edits"
}
close_without_saving "$PID"
wait_exit "$PID" 60 || fail "the editor did not end"

echo PASS
