#!/usr/bin/env bash
# The real binary on Wayland (QT_QPA_PLATFORM=wayland) under weston, twice:
#  - weston's headless back end: the main window is mapped with its caption and the app id of
#    the desktop entry and prints no warning, and a window asked to go somewhere does not get
#    there (CanPlaceWindows is false). The headless back end has no keyboard, so nothing can
#    be typed there.
#  - weston's X11 back end inside a private Xvfb, which gives weston a keyboard: keys typed
#    into weston reach the editor (a stand-in input method reads back the editor's text) and
#    a menu opens as a popup and Escape gives the keys back to the editor.
# Both end the editor with SIGTERM.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")
probe="$(dirname "$quillet")/tests/e2e/wayland/quillet_wayland_probe"
[[ -x "$probe" ]] || fail "no $probe: install libwayland-dev and wayland-protocols, then rebuild"

# lib.sh gives this run a private XDG_RUNTIME_DIR, where weston puts its socket.
export QUILLET_PROBE_LOG="$E2E_TMP/probe.log"
: >"$QUILLET_PROBE_LOG"
cat >"$E2E_TMP/weston.ini" <<INI
[core]
idle-time=0
[input-method]
path=$probe
INI

# start_weston BACKEND: a private weston on its own socket; sets WAYLAND_DISPLAY.
start_weston() {
    local socket="quillet-$1-$$" i
    weston --backend="$1-backend.so" --socket="$socket" --config="$E2E_TMP/weston.ini" \
        --width=1280 --height=1024 ${2:+"$2"} >"$E2E_TMP/weston-$1.log" 2>&1 </dev/null &
    E2E_PIDS+=($!)
    WESTON_PID=$!
    for i in $(seq 1 100); do
        [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break
        sleep 0.05
    done
    [[ -S "$XDG_RUNTIME_DIR/$socket" ]] || fail "weston ($1) did not start: $(tail "$E2E_TMP/weston-$1.log")"
    export WAYLAND_DISPLAY=$socket
}

# wait_log FILE PATTERN [SECONDS]: waits for a line of FILE to match the extended regex.
wait_log() {
    local i
    for i in $(seq 1 $((${3:-20} * 10))); do
        grep -qE -e "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# start_editor NAME: the editor on Wayland, its protocol traffic in NAME.wl.
start_editor() {
    cd "$E2E_TMP"
    QT_QPA_PLATFORM=wayland QT_WAYLAND_TEXT_INPUT_PROTOCOL=zwp_text_input_v1 \
        WAYLAND_DEBUG=client "$quillet" 2>"$E2E_TMP/$1.wl" &
    EDITOR_PID=$!
    E2E_PIDS+=($EDITOR_PID)
}

# stop_editor NAME: the editor is still running, ends on SIGTERM, and printed nothing but its
# protocol traffic: no warning, no error.
stop_editor() {
    kill -0 "$EDITOR_PID" 2>/dev/null || fail "$1: the editor ended by itself"
    kill -TERM "$EDITOR_PID"
    wait_exit "$EDITOR_PID" || fail "$1: the editor did not end on SIGTERM"
    local noise
    noise=$(grep -vE '^\[ *[0-9]+\.[0-9]+\]|^$' "$E2E_TMP/$1.wl" || true)
    [[ -z "$noise" ]] || fail "$1: the editor printed: $noise"
}

unset DISPLAY QT_IM_MODULE
fresh_config

# 1. Headless: the window is mapped with its caption and app id.
start_weston headless
start_editor headless
wl="$E2E_TMP/headless.wl"
wait_log "$wl" 'xdg_toplevel@[0-9]+\.set_title\("Quillet v1\.0"\)' ||
    fail "headless: no toplevel titled 'Quillet v1.0': $(grep -v "^\\[" "$wl" | head -5)"
grep -qE 'xdg_toplevel@[0-9]+\.set_app_id\("quillet"\)' "$wl" ||
    fail "headless: the app id is not that of quillet.desktop"
# Mapped: the compositor configured the surface and the editor drew into it.
wait_log "$wl" '-> xdg_surface@[0-9]+\.ack_configure' || fail "headless: never configured"
wait_log "$wl" '-> wl_surface@[0-9]+\.attach\(wl_buffer@' || fail "headless: nothing drawn"
stop_editor headless
# Wayland places windows itself: the window system check says so there.
placement="$(dirname "$quillet")/tests/test_window_system"
QT_QPA_PLATFORM=wayland "$placement" >"$E2E_TMP/placement.log" 2>&1 ||
    fail "headless: CanPlaceWindows is wrong on Wayland: $(cat "$E2E_TMP/placement.log")"
grep -q 'platform wayland' "$E2E_TMP/placement.log" || fail "headless: the check did not run on Wayland"
kill "$WESTON_PID"

# 2. A keyboard: weston's X11 back end in a private X server.
start_x
# X11, by contrast, puts a window where it is asked to go.
QT_QPA_PLATFORM=xcb "$placement" >"$E2E_TMP/placement-x11.log" 2>&1 ||
    fail "x11: CanPlaceWindows is wrong on X11: $(cat "$E2E_TMP/placement-x11.log")"
start_weston x11 --use-pixman
weston_win=
for i in $(seq 1 100); do
    weston_win=$(xdotool search --onlyvisible --class weston 2>/dev/null | head -n1 || true)
    [[ -n "$weston_win" ]] && break
    sleep 0.1
done
[[ -n "$weston_win" ]] || fail "no weston window on the X server"
xdotool windowactivate --sync "$weston_win" 2>/dev/null || xdotool windowfocus --sync "$weston_win"
wait_log "$QUILLET_PROBE_LOG" '^ready$' || fail "x11: the text probe did not start"
start_editor x11
wl="$E2E_TMP/x11.wl"
wait_log "$wl" 'set_title\("Quillet v1\.0"\)' || fail "x11: no toplevel titled 'Quillet v1.0'"
wait_log "$QUILLET_PROBE_LOG" '^active$' || fail "x11: the editor took no keyboard focus"
type_text "Hello Wayland"
wait_log "$QUILLET_PROBE_LOG" '^text: Hello Wayland$' ||
    fail "x11: typed text did not reach the editor: $(tail -n 3 "$QUILLET_PROBE_LOG")"
# A menu opens as a popup placed by the compositor, and Escape closes it again.
keys alt+q
wait_log "$wl" '-> xdg_surface@[0-9]+\.get_popup' || fail "x11: Alt+Q opened no menu"
keys Escape Escape
keys Return
type_text "next"
wait_log "$QUILLET_PROBE_LOG" '^text: next$' || fail "x11: keys after the menu did not reach the editor"
stop_editor x11
echo "PASS"
