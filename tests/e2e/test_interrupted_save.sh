#!/usr/bin/env bash
# The real binary killed in the middle of an in-place save (a file with a second hard link is
# saved in place): the old content is kept aside while the file is rewritten, and the next
# start of the editor puts it back, tells the user so in a message box, and leaves nothing in
# the kept-copy folder.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")

start_x
fresh_config
export XDG_CACHE_HOME="$E2E_TMP/cache"
kept="$XDG_CACHE_HOME/quillet/kept"
dir="$E2E_TMP/docs"
mkdir -p "$dir"
# Large enough that the rewrite lasts long enough to be caught.
head -c 60000000 /dev/urandom | base64 -w 76 >"$dir/big.txt"
ln "$dir/big.txt" "$dir/other-name.txt"
cp "$dir/big.txt" "$E2E_TMP/old.txt"

"$quillet" "$dir/big.txt" &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "big.txt" 60) || fail "no window for the large file"
activate "$win"
type_text "x"
keys ctrl+s
# Killed the moment the old content is kept aside whole, while the file is being rewritten.
for i in $(seq 1 3000); do
    compgen -G "$kept/*.kept" >/dev/null && break
    sleep 0.005
done
compgen -G "$kept/*.kept" >/dev/null || fail "the save kept no copy of the old content"
kill -KILL "$pid"
wait_exit "$pid" || fail "the editor survived SIGKILL"

# The next start puts the old content back and says so.
"$quillet" &
pid=$!
E2E_PIDS+=($pid)
# The "x" typed before the save is in the recovery journal when the kill comes after its
# snapshot: its question comes first, and No leaves the file to the kept copy.
box=$(wait_window "(Confirm|Quillet)" 60) || fail "the next start said nothing of the save cut short"
if [[ "$(xdotool getwindowname "$box")" == Confirm ]]; then
    activate "$box"
    keys alt+n
    box=$(wait_window "Quillet" 60) || fail "the next start said nothing of the save cut short"
fi
cmp -s "$dir/big.txt" "$E2E_TMP/old.txt" || fail "the old content was not put back"
cmp -s "$dir/other-name.txt" "$E2E_TMP/old.txt" || fail "the other name does not see the old content"
[[ -z "$(ls -A "$kept")" ]] || fail "left in the kept-copy folder: $(ls -A "$kept")"
[[ "$(ls -A "$dir")" == "$(printf 'big.txt\nother-name.txt')" ]] || fail "left beside the file: $(ls -A "$dir")"
activate "$box"
keys Return
win=$(wait_window "Quillet v1.0") || fail "no main window after the message"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS"
