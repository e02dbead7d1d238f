#!/usr/bin/env bash
# The command line is the editor's alone: Qt's own options (-reverse, -qwindowtitle, -display,
# -style ...) are file names like any other argument, while the environment (QT_QPA_PLATFORM)
# still chooses the platform. --help and --version answer on standard output without any
# window or display, "--" ends the options, and a failed answer is an error. A file name need not
# be valid UTF-8.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

# --help and --version need no display: they are answered before any window system is asked.
(
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    for option in --help --version; do
        out=$("$quillet" "$option" 2>"$E2E_TMP/err") || fail "$option: exit code $?, expected 0"
        [[ ! -s "$E2E_TMP/err" ]] || fail "$option wrote to standard error: $(cat "$E2E_TMP/err")"
        case $option in
        --help)
            grep -q '^Usage: quillet \[FILE\]$' <<<"$out" || fail "--help shows no usage: $out"
            grep -q -- '--version' <<<"$out" || fail "--help does not list --version: $out"
            ;;
        --version)
            [[ "$out" == "quillet 1.0" ]] || fail "--version printed '$out'"
            ;;
        esac
    done
    # An answer that cannot be written is an error, not a silent success.
    if "$quillet" --version >/dev/full 2>"$E2E_TMP/err"; then
        fail "--version into a full device ended with exit code 0"
    fi
    grep -q 'quillet: ' "$E2E_TMP/err" || fail "no message for the failed write: $(cat "$E2E_TMP/err")"
) || exit 1
echo "PASS: --help and --version without a display"

start_x
fresh_config
work="$E2E_TMP/work"
mkdir -p "$work"
cd "$work"

# opens_as_file ARGS...: starts the editor with ARGS and checks that the file named by the last
# of them opened: its name is the caption. Then closes it.
opens_as_file() {
    local name=${!#} win
    printf 'text of %s\n' "$name" >"./$name"
    "$quillet" "$@" &
    pid=$!
    E2E_PIDS+=($pid)
    win=$(wait_window "$(sed 's/[][\.*^$]/\\&/g' <<<"$name")" 10) ||
        fail "quillet $*: no window captioned '$name'; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
    activate "$win"
    close_without_saving "$pid"
    wait_exit "$pid" || fail "quillet $*: the editor did not end after Alt+F4"
    [[ "$EXIT_CODE" == 0 ]] || fail "quillet $*: exit code $EXIT_CODE, expected 0"
    rm -f "./$name"
}

# Arguments that Qt would take for itself; each is a file name here.
opens_as_file -reverse
opens_as_file -qwindowtitle
opens_as_file -style
opens_as_file -platform
opens_as_file -display
opens_as_file -geometry
# "--" ends the options: what follows is a file name even when it looks like one.
opens_as_file -- --help
opens_as_file -- --version
opens_as_file -- -reverse
opens_as_file -- --
echo "PASS: Qt's options and '--'"

# The caption is the file's name exactly, Qt's "[*]" mark included.
opens_as_file 'notes[*].txt'
opens_as_file '[*]'
echo "PASS: a caption with [*]"

# Before the fix, Qt took "-display nosuch" and aborted with exit code 134; now "-display" is
# the file, and the second argument is not used.
printf 'x\n' >./-display
"$quillet" -display nosuch &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window -display 10) || fail "quillet -display nosuch: no window for the file -display"
activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end after Alt+F4"
[[ "$EXIT_CODE" == 0 ]] || fail "quillet -display nosuch: exit code $EXIT_CODE, expected 0"
echo "PASS: -display nosuch"

# -qwindowtitle X does not change the caption: the file "-qwindowtitle" names the window.
printf 'x\n' >./-qwindowtitle
"$quillet" -qwindowtitle Other &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window -qwindowtitle 10) || fail "quillet -qwindowtitle Other: caption not the file's name"
activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end after Alt+F4"
echo "PASS: -qwindowtitle"

# A name that is not valid UTF-8 (a Latin-1 'é') names the file by its bytes: the caption shows
# the stray byte as U+FFFD, and Ctrl+S writes that same file, with no other file made beside it.
raw="$E2E_TMP/raw"
mkdir -p "$raw"
cd "$raw"
name=$'caf\xe9.txt'
printf 'old\n' >"$name"
"$quillet" "$name" &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'caf.*\.txt' 10) ||
    fail "quillet caf\\xe9.txt: no window; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
caption=$(xdotool getwindowname "$win")
[[ "$caption" == $'caf\xef\xbf\xbd.txt' ]] ||
    fail "caption '$(od -An -c <<<"$caption")', expected caf U+FFFD .txt"
activate "$win"
type_text x
keys ctrl+s
printf 'xold\n' >"$E2E_TMP/expected"
wait_bytes "$name" "$E2E_TMP/expected" || fail "Ctrl+S did not write the file caf\\xe9.txt"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end after Alt+F4"
entries=$(ls -A | od -An -tx1 | tr -d ' \n')
[[ "$entries" == "636166e92e7478740a" ]] || fail "the folder holds $(ls -A -b | tr '\n' ' ')"
cd "$work"
echo "PASS: a name that is not UTF-8"

# The environment still chooses the platform: an unknown one is Qt's error, as before.
if QT_QPA_PLATFORM=nosuchplatform "$quillet" >"$E2E_TMP/out" 2>&1; then
    fail "QT_QPA_PLATFORM=nosuchplatform started the editor"
fi
grep -q 'nosuchplatform' "$E2E_TMP/out" || fail "QT_QPA_PLATFORM is not heeded: $(cat "$E2E_TMP/out")"
echo "PASS: QT_QPA_PLATFORM still chooses the platform"
