#!/usr/bin/env bash
# The real binary on Wayland (QT_QPA_PLATFORM=wayland) under weston, twice:
#  - weston's headless back end: the main window is mapped with its caption and the app id of
#    the desktop entry and prints no warning, and a window asked to go somewhere does not get
#    there (CanPlaceWindows is false). The headless back end has no keyboard, so nothing can
#    be typed there.
#  - weston's X11 back end inside a private Xvfb, which gives weston a keyboard: keys typed
#    into weston reach the editor (a stand-in input method reads back the editor's text), a
#    menu opens as a popup and Escape gives the keys back to the editor.
# Both end the editor with SIGTERM: saving and File, Exit are in wayland/test_wayland_save.sh.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")
source "$here/wayland/weston.sh"
placement="$(dirname "$quillet")/tests/test_window_system"
unset DISPLAY
fresh_config

# 1. Headless: the window is mapped with its caption and app id.
start_weston headless
start_editor headless
wait_toplevel headless "Quillet v1.0"
grep -qE 'xdg_toplevel@[0-9]+\.set_app_id\("quillet"\)' "$E2E_TMP/headless.wl" ||
    fail "headless: the app id is not that of quillet.desktop"
stop_editor headless
# Wayland places windows itself: the window system check says so there.
QT_QPA_PLATFORM=wayland ASAN_OPTIONS=$WAYLAND_ASAN_OPTIONS "$placement" >"$E2E_TMP/placement.log" 2>&1 ||
    fail "headless: CanPlaceWindows is wrong on Wayland: $(cat "$E2E_TMP/placement.log")"
grep -q 'platform wayland' "$E2E_TMP/placement.log" || fail "headless: the check did not run on Wayland"
kill "$WESTON_PID"

# 2. A keyboard: weston's X11 back end in a private X server.
start_weston_with_keyboard
# X11, by contrast, puts a window where it is asked to go.
QT_QPA_PLATFORM=xcb "$placement" >"$E2E_TMP/placement-x11.log" 2>&1 ||
    fail "x11: CanPlaceWindows is wrong on X11: $(cat "$E2E_TMP/placement-x11.log")"
start_editor x11
wait_toplevel x11 "Quillet v1.0"
wait_log "$QUILLET_PROBE_LOG" '^active$' || fail "x11: the editor took no keyboard focus"
type_text "Hello Wayland"
wait_log "$QUILLET_PROBE_LOG" '^text: Hello Wayland$' ||
    fail "x11: typed text did not reach the editor: $(tail -n 3 "$QUILLET_PROBE_LOG")"
# A menu opens as a popup placed by the compositor, and Escape closes it again.
keys alt+q
wait_log "$E2E_TMP/x11.wl" '-> xdg_surface@[0-9]+\.get_popup' || fail "x11: Alt+Q opened no menu"
keys Escape Escape Return
type_text "next"
wait_log "$QUILLET_PROBE_LOG" '^text: next$' || fail "x11: keys after the menu did not reach the editor"
stop_editor x11
echo "PASS"
