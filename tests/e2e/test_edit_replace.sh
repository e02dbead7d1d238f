#!/usr/bin/env bash
# The real binary under X, driven by the keyboard: type into a document opened from the command
# line, select all, cut, paste twice, open Replace from the Edit menu, replace every whole word
# "the" with "a" (so "bathed" keeps its "the"), save with Ctrl+S and check the bytes on disk.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
cd "$E2E_TMP"
printf 'old text\r\n' >doc.txt
"$quillet" doc.txt &
pid=$!
E2E_PIDS+=($pid)

win=$(wait_window "doc.txt") || fail "no window titled 'doc.txt'"
activate "$win"

type_text "the cat bathed on the mat"
keys Return
type_text "The end"
keys ctrl+a ctrl+x ctrl+v ctrl+v

# Edit, Replace...; the find box has the focus, Tab goes on to the replace box.
keys alt+e e
dialog=$(wait_window "Replace") || fail "the Replace dialog did not open"
type_text "the"
keys Tab
type_text "a"
keys alt+w
[[ -n "${QUILLET_SCREENSHOT_DIALOG:-}" ]] && screenshot "$QUILLET_SCREENSHOT_DIALOG"
keys alt+a Escape
activate "$win"
keys ctrl+s

# The text typed stands before the file's own, at the caret; the second paste follows the first.
once=$'a cat bathed on a mat\r\na endold text\r\n'
expected="$once$once"
for _ in $(seq 1 100); do
    cmp -s doc.txt <(printf '%s' "$expected") && break
    sleep 0.1
done
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && screenshot "$QUILLET_SCREENSHOT"
if ! cmp -s doc.txt <(printf '%s' "$expected"); then
    echo "on disk:" >&2
    od -c doc.txt >&2
    fail "doc.txt does not hold the replaced text"
fi

# The Alt key of Alt+F4 reaches the editor first and marks the document modified, so closing
# asks; No closes without saving.
keys alt+F4
box=$(wait_window "Confirm") || fail "closing did not ask whether to save"
activate "$box"
keys alt+n
wait_exit "$pid" || fail "the editor did not end after No"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
cmp -s doc.txt <(printf '%s' "$expected") || fail "answering No changed doc.txt"
echo "PASS"
