#!/usr/bin/env bash
# The dialogs of the real binary under a window manager: Find and Replace open with their
# outer frame at the computed point, the first time too; the about box is centred by its
# frame and Esc does not close it; after "Finished Searching" the dialog that searched is
# active again, so the next Return searches again; a minimised dialog comes back at its
# command.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
cd "$E2E_TMP"
printf 'About this editor.\n' >"About Quillet.txt"
printf 'one two\r\n' >doc.txt
"$quillet" doc.txt &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "doc.txt") || fail "no window titled 'doc.txt'"
activate "$win"

# wait_corner WIN "L T" [WHAT]: waits until the window's outer frame has its top-left corner
# there.
wait_corner() {
    local win=$1 want=$2 what=${3:-} got i
    for i in $(seq 1 50); do
        got=$(outer_bounds "$win" | cut -d' ' -f1-2)
        [[ "$got" == "$want" ]] && return 0
        sleep 0.1
    done
    fail "$what (window $win) has its frame at '$got', expected '$want'"
}

# wait_active WIN WHAT: waits until WIN is the active window.
wait_active() {
    local win=$1 what=$2 i
    for i in $(seq 1 50); do
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$win" ]] && return 0
        sleep 0.1
    done
    fail "$what: the active window is '$(xdotool getactivewindow getwindowname 2>/dev/null)'"
}

wait_gone() {
    local name=$1 i
    for i in $(seq 1 50); do
        xdotool search --onlyvisible --name "^${name}\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "'$name' is still shown"
}

# Each row: the keys that open the dialog in the main window, its caption, where its frame
# goes (the editor's Left and Top, below the 29-pixel toolbar, plus 100 or 150).
dialogs=(
    "ctrl+f|Find|100 129"
    "alt+e e|Replace|150 179"
)

for row in "${dialogs[@]}"; do
    IFS='|' read -r open title corner <<<"$row"
    # The first opening in the run, then another after closing it.
    for opening in first second; do
        activate "$win"
        keys $open
        dialog=$(wait_window "$title") || fail "$title did not open"
        wait_corner "$dialog" "$corner" "$title, $opening opening"
        wait_active "$dialog" "$title, $opening opening"
        keys Escape
        wait_gone "$title"
    done
    echo "PASS: $title opens with its frame at $corner"
done

# After "Finished Searching" the dialog is active again: Return searches once more instead
# of reaching the editor, where it would replace the selected match with a line break.
# (After a match the editor has the focus, as the user expects: they go on typing there.)
for row in "${dialogs[@]}"; do
    IFS='|' read -r open title corner <<<"$row"
    activate "$win"
    keys ctrl+Home  # nothing selected: the search starts at the top
    keys $open
    dialog=$(wait_window "$title") || fail "$title did not open"
    wait_active "$dialog" "$title"
    type_text "two"
    # A match: the editor takes the focus, and its window becomes active.
    keys Return
    wait_active "$win" "$title after a match"
    activate "$dialog"
    for search in end again; do
        keys Return
        box=$(wait_window "Finished Searching") || fail "$title: no 'Finished Searching' ($search)"
        wait_active "$box" "the box"
        keys Return
        wait_gone "Finished Searching"
        wait_active "$dialog" "$title after 'Finished Searching'"
    done
    keys Escape
    wait_gone "$title"
    echo "PASS: $title is active again after 'Finished Searching'"
done
activate "$win"
keys ctrl+s
sleep 0.5
cmp -s doc.txt <(printf 'one two\r\n') || {
    od -c doc.txt >&2
    fail "the searches changed the document"
}

# A minimised dialog comes back, in front and active, when its command is chosen again.
minimisable=(
    "ctrl+f|Find"
    "alt+e e|Replace"
    "alt+q p|Preferences"
)
for row in "${minimisable[@]}"; do
    IFS='|' read -r open title <<<"$row"
    activate "$win"
    keys $open
    dialog=$(wait_window "$title") || fail "$title did not open"
    wait_active "$dialog" "$title"
    xdotool windowminimize "$dialog"
    wait_gone "$title"
    activate "$win"
    keys $open
    again=$(wait_window "$title" 5) || fail "$title stayed minimised"
    [[ "$again" == "$dialog" ]] || fail "$title came back as another window"
    wait_active "$dialog" "$title restored"
    keys Escape
    wait_gone "$title"
    echo "PASS: a minimised $title is restored by its command"
done

# The about box: its outer frame centred on the screen, and Esc leaves it open; the close
# box closes it.
activate "$win"
keys alt+q a
about=$(wait_window "About") || fail "the about box did not open"
wait_active "$about" "About"
read -r _ _ ow oh <<<"$(outer_bounds "$about")"
screen=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*x[0-9]*\).*/\1/p')
sw=${screen%x*}
sh=${screen#*x}
wait_corner "$about" "$(((sw - ow) / 2)) $(((sh - oh) / 2))" "the about box"
keys Escape
sleep 0.5
xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1 || fail "Esc closed the about box"
keys alt+F4
wait_gone "About"
echo "PASS: the about box is centred by its frame and only OK or the close box close it"

activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the editor did not end"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS"
