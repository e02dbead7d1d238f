#!/usr/bin/env bash
# The real binary under X with files in two encodings. A UTF-8 file and a Windows-1252 file of
# the same text draw the same pixels (a UTF-8 file read as Windows-1252 would show "CafÃ©");
# an é typed into the UTF-8 file is saved as C3 A9 and the LF file stays LF; one typed into
# the Windows-1252 file is saved as E9. Set QUILLET_SCREENSHOT to keep the UTF-8 window's
# picture.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

# open_shot FILE PICTURE: starts the editor with FILE, keeps a picture of its window, and
# leaves the window's id in WIN and the process id in PID.
open_shot() {
    "$quillet" "$1" &
    PID=$!
    E2E_PIDS+=($PID)
    WIN=$(wait_window "$1") || fail "no window titled '$1'"
    activate "$WIN"
    # A loaded machine may show the window before it is drawn: until two pictures agree.
    local i
    import -window "$WIN" "$2"
    for i in $(seq 1 20); do
        sleep 0.3
        import -window "$WIN" "$E2E_TMP/again.png"
        (($(pixels_apart "$2" "$E2E_TMP/again.png") < 120)) && return 0
        cp "$E2E_TMP/again.png" "$2"
    done
}

# pixels_apart A B: how many pixels differ between two pictures.
pixels_apart() {
    local n
    n=$(compare -metric AE "$1" "$2" /dev/null 2>&1 || true)
    [[ "$n" =~ ^[0-9]+$ ]] || fail "could not compare the pictures: $n"
    echo "$n"
}

# Types é. xdotool lends a key code the character for the moment; on a loaded machine the
# editor reads the key map late, so it gets time to before the next key.
type_accented() {
    xdotool type --delay 200 "é"
    sleep 1
}

start_x
fresh_config
mkdir -p "$E2E_TMP/work"
cd "$E2E_TMP/work"
printf 'Caf\xc3\xa9 \xc3\xbcber na\xc3\xafve \xe2\x82\xac\n' >utf8.txt
printf 'Caf\xe9 \xfcber na\xefve \x80\n' >latin.txt

# 1. The UTF-8 file; an é typed at its end is saved as UTF-8, the break still LF.
open_shot utf8.txt "$E2E_TMP/utf8.png"
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && cp "$E2E_TMP/utf8.png" "$QUILLET_SCREENSHOT"
keys ctrl+End
type_accented
keys ctrl+s
printf 'Caf\xc3\xa9 \xc3\xbcber na\xc3\xafve \xe2\x82\xac\n\xc3\xa9' >"$E2E_TMP/expected-utf8"
wait_bytes utf8.txt "$E2E_TMP/expected-utf8" || fail "the typed é was not saved as UTF-8"
close_without_saving "$PID"
wait_exit "$PID" || fail "the editor did not end"

# 2. The Windows-1252 file of the same text draws the same, and stays Windows-1252.
open_shot latin.txt "$E2E_TMP/latin.png"
# The caret may blink in one picture and not the other: a few dozen pixels at most.
differing=$(pixels_apart "$E2E_TMP/utf8.png" "$E2E_TMP/latin.png")
((differing < 120)) || fail "the UTF-8 file draws differently from the same text ($differing pixels)"
keys ctrl+End
type_accented
keys ctrl+s
printf 'Caf\xe9 \xfcber na\xefve \x80\n\xe9' >"$E2E_TMP/expected-latin"
wait_bytes latin.txt "$E2E_TMP/expected-latin" || fail "the typed é was not saved as Windows-1252"
close_without_saving "$PID"
wait_exit "$PID" || fail "the editor did not end"
echo "PASS"
