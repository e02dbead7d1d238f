#!/usr/bin/env bash
# The real binary and the X11 clipboard, with xclip as the other program: a line selected with the
# mouse is the primary selection; a copy of a UTF-8 file of a few megabytes and one of a
# Windows-1252 file reach xclip as UTF-8 with LF breaks, still as copied after the document is
# edited; a text offered by xclip is pasted in, its breaks made the file's, a stray byte U+FFFD.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
stalled_owner=${QUILLET_STALLED_OWNER:?the stalled_selection_owner helper}

# wait_clipboard EXPECTED_FILE [SELECTION [TARGET]]: waits until xclip reads exactly those bytes
# from the clipboard (or the primary selection), as UTF8_STRING or the target given.
wait_clipboard() {
    local _
    for _ in $(seq 1 100); do
        xclip -o -selection "${2:-clipboard}" -target "${3:-UTF8_STRING}" >"$E2E_TMP/got" 2>/dev/null ||
            true
        cmp -s "$E2E_TMP/got" "$1" && return 0
        sleep 0.2
    done
    echo "the clipboard holds $(wc -c <"$E2E_TMP/got") bytes:" >&2
    head -c 200 "$E2E_TMP/got" | od -c | head -5 >&2
    return 1
}

start_x
fresh_config
mkdir -p "$E2E_TMP/work"
cd "$E2E_TMP/work"

# 1. About 2 MB of UTF-8 with CR LF breaks: more than one X request carries, so it goes in parts.
line=$'Caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 and plain words to fill the line\r\n'
for _ in $(seq 1 15); do line+=$line; done  # 2^15 lines
printf '%s' "$line" >utf8.txt
cp utf8.txt "$E2E_TMP/original-utf8"
tr -d '\r' <utf8.txt >"$E2E_TMP/expected-utf8"
"$quillet" utf8.txt &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "utf8.txt") || fail "no window titled 'utf8.txt'"
activate "$win"

# Three clicks select a line with its break, for the primary selection; every line is the same.
xdotool mousemove --window "$win" 300 300 click --repeat 3 --delay 80 1
head -n 1 "$E2E_TMP/expected-utf8" >"$E2E_TMP/expected-line"
wait_clipboard "$E2E_TMP/expected-line" primary || fail "the line selected is not the primary selection"

keys ctrl+a ctrl+c
wait_clipboard "$E2E_TMP/expected-utf8" || fail "the copied UTF-8 text did not reach xclip as it is"
wait_clipboard "$E2E_TMP/expected-utf8" clipboard 'text/plain;charset=utf-8' ||
    fail "the copy is not offered as text/plain;charset=utf-8 too"

# Another window of the editor pastes the copy over its own CR LF text: the 2 MB pass between
# the two as UTF-8 bytes, and the file is the first window's as it was.
printf 'other\r\n' >other.txt
"$quillet" other.txt &
other=$!
E2E_PIDS+=($other)
other_win=$(wait_window "other.txt") || fail "no window titled 'other.txt'"
activate "$other_win"
keys ctrl+a ctrl+v ctrl+s
wait_bytes other.txt "$E2E_TMP/original-utf8" || fail "another window did not paste the copy as it is"
close_without_saving "$other"
wait_exit "$other" || fail "the other window did not close"
activate "$win"

# The document edited after the copy: the clipboard still holds the text as copied.
type_text "x"
sleep 0.5
wait_clipboard "$E2E_TMP/expected-utf8" || fail "an edit after the copy changed the clipboard"

# Text offered by another program as UTF-8 bytes (text/plain;charset=utf-8, as toolkits offer
# it), with every kind of break and a stray byte, pasted after the "x" that replaced the text
# and saved in the file's CR LF.
printf 'a\nb\xc3\xa9\rc\xf0\x9f\x98\x80\xff\r\n' |
    xclip -i -selection clipboard -t 'text/plain;charset=utf-8'
keys ctrl+End ctrl+v ctrl+s
printf 'xa\r\nb\xc3\xa9\r\nc\xf0\x9f\x98\x80\xef\xbf\xbd\r\n' >"$E2E_TMP/expected-pasted-utf8"
wait_bytes utf8.txt "$E2E_TMP/expected-pasted-utf8" || fail "the pasted UTF-8 text was not saved as expected"

# A primary selection offered the same way goes in where the middle button is pressed: below
# the last line, so at the end of the text.
printf 'mid\ndle' | xclip -i -selection primary -t 'text/plain;charset=utf-8'
xdotool mousemove --window "$win" 300 300 click 2
keys ctrl+s
printf 'mid\r\ndle' >>"$E2E_TMP/expected-pasted-utf8"
wait_bytes utf8.txt "$E2E_TMP/expected-pasted-utf8" || fail "the middle button did not paste the selection"

# 2 MB, so that it comes in parts (INCR), offered as X's own UTF8_STRING (xclip's default) and
# then as toolkits name it, pasted over all the text: the file is as it was at first, its breaks
# the file's CR LF. An "x" typed after each paste must be replaced by the next.
for target in UTF8_STRING 'text/plain;charset=utf-8'; do
    xclip -i -selection clipboard -t "$target" "$E2E_TMP/expected-utf8"
    keys ctrl+a ctrl+v ctrl+s
    wait_bytes utf8.txt "$E2E_TMP/original-utf8" || fail "the text offered as $target was not pasted as it is"
    keys ctrl+End
    type_text "x"
done
close_without_saving "$pid"

# 2. A Windows-1252 file: its letters reach the other program as UTF-8.
printf 'Caf\xe9 \x80 \x8a\r\nna\xefve\r\n' >latin.txt
printf 'Caf\xc3\xa9 \xe2\x82\xac \xc5\xa0\nna\xc3\xafve\n' >"$E2E_TMP/expected-latin"
"$quillet" latin.txt &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "latin.txt") || fail "no window titled 'latin.txt'"
activate "$win"
keys ctrl+a ctrl+c
wait_clipboard "$E2E_TMP/expected-latin" || fail "the copied Windows-1252 text did not reach xclip"

# 3. Text offered by another program, pasted at the end and saved: a file of LF breaks stays LF,
# the é in the code page's byte, the emoji one '?'.
printf 'a\nb\xc3\xa9\r\nc\xf0\x9f\x98\x80' | xclip -i -selection clipboard
keys ctrl+End ctrl+v ctrl+s
printf 'Caf\xe9 \x80 \x8a\r\nna\xefve\r\na\r\nb\xe9\r\nc?' >"$E2E_TMP/expected-pasted"
wait_bytes latin.txt "$E2E_TMP/expected-pasted" || fail "the pasted text was not saved as expected"
close_without_saving "$pid"

# 4. A program that offers text and then sends none of it: the paste gives up after its wait,
# nothing goes in, and the key typed meanwhile is not lost.
printf 'kept' >stalled.txt
"$quillet" stalled.txt &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "stalled.txt") || fail "no window titled 'stalled.txt'"
activate "$win"
"$stalled_owner" >"$E2E_TMP/owner.out" &
E2E_PIDS+=($!)
for _ in $(seq 1 50); do grep -q owning "$E2E_TMP/owner.out" && break; sleep 0.1; done
keys ctrl+End ctrl+v z ctrl+s
printf 'keptz' >"$E2E_TMP/expected-stalled"
for _ in $(seq 1 3); do cmp -s stalled.txt "$E2E_TMP/expected-stalled" && break; sleep 5; done
wait_bytes stalled.txt "$E2E_TMP/expected-stalled" || fail "a stalled paste lost the key typed after it"
close_without_saving "$pid"
echo "PASS"
