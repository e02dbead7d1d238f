# Shared by the Wayland end-to-end tests, after lib.sh: a private weston, the text probe as
# its input method, and the editor on Qt's Wayland platform. Source it with $quillet set to
# the editor's absolute path.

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
unset QT_IM_MODULE

# Qt's Wayland plugin leaves its protocol objects to the end of the process, and under the
# sanitizers LeakSanitizer would report them. The editor's own leaks are looked for in the X11
# and offscreen runs; here, only in what it does on Wayland.
WAYLAND_ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# start_weston BACKEND [OPTION]: a private weston on its own socket; sets WAYLAND_DISPLAY and
# WESTON_PID.
start_weston() {
    local socket="quillet-$1-$$" i
    weston --backend="$1-backend.so" --socket="$socket" --config="$E2E_TMP/weston.ini" \
        --width=1280 --height=1024 ${2:+"$2"} >"$E2E_TMP/weston-$1.log" 2>&1 </dev/null &
    WESTON_PID=$!
    E2E_PIDS+=($WESTON_PID)
    for i in $(seq 1 100); do
        [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break
        sleep 0.05
    done
    [[ -S "$XDG_RUNTIME_DIR/$socket" ]] ||
        fail "weston ($1) did not start: $(tail "$E2E_TMP/weston-$1.log")"
    export WAYLAND_DISPLAY=$socket
}

# start_weston_with_keyboard: weston's X11 back end in a private X server, whose keyboard
# weston passes on to the focused Wayland window; xdotool's keys go there.
start_weston_with_keyboard() {
    start_x
    start_weston x11 --use-pixman
    local i win=
    for i in $(seq 1 100); do
        win=$(xdotool search --onlyvisible --class weston 2>/dev/null | head -n1 || true)
        [[ -n "$win" ]] && break
        sleep 0.1
    done
    [[ -n "$win" ]] || fail "no weston window on the X server"
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
    wait_log "$QUILLET_PROBE_LOG" '^ready$' || fail "the text probe did not start"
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

# start_editor NAME [ARG]: the editor on Wayland from $E2E_TMP, its protocol traffic in
# $E2E_TMP/NAME.wl; sets EDITOR_PID.
start_editor() {
    local name=$1
    shift
    (cd "$E2E_TMP" && QT_QPA_PLATFORM=wayland QT_WAYLAND_TEXT_INPUT_PROTOCOL=zwp_text_input_v1 \
        ASAN_OPTIONS=$WAYLAND_ASAN_OPTIONS WAYLAND_DEBUG=client exec "$quillet" "$@" \
        2>"$E2E_TMP/$name.wl") &
    EDITOR_PID=$!
    E2E_PIDS+=($EDITOR_PID)
}

# wait_toplevel NAME CAPTION: the editor mapped a window with that caption and drew into it.
wait_toplevel() {
    local wl="$E2E_TMP/$1.wl" caption=${2//./\\.}
    wait_log "$wl" "xdg_toplevel@[0-9]+\.set_title\(\"$caption\"\)" ||
        fail "$1: no window titled '$2'"
    wait_log "$wl" '-> xdg_surface@[0-9]+\.ack_configure' || fail "$1: never configured"
    wait_log "$wl" '-> wl_surface@[0-9]+\.attach\(wl_buffer@' || fail "$1: nothing drawn"
}

# quiet_editor NAME: the editor printed nothing but its protocol traffic: no warning, no error.
quiet_editor() {
    local noise
    noise=$(grep -vE '^\[ *[0-9]+\.[0-9]+\]|^$' "$E2E_TMP/$1.wl" || true)
    [[ -z "$noise" ]] || fail "$1: the editor printed: $noise"
}

# stop_editor NAME: the editor is still running and ends on SIGTERM, having printed nothing.
stop_editor() {
    kill -0 "$EDITOR_PID" 2>/dev/null || fail "$1: the editor ended by itself"
    kill -TERM "$EDITOR_PID"
    wait_exit "$EDITOR_PID" || fail "$1: the editor did not end on SIGTERM"
    quiet_editor "$1"
}
