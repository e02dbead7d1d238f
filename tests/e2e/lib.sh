# Shared by the end-to-end tests: a private X server with a window manager, and helpers to
# drive the real editor binary with xdotool. Source it; it cleans up after itself.
set -euo pipefail

E2E_TMP=$(mktemp -d)
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_large_file_test BINARY: what each test of a file too large to read whole starts with:
# skipped under AddressSanitizer, an X server, fresh settings, a folder of its own to work in,
# and `limit`, the address space the editor is run with (prlimit --as): under it the editor
# reads whole no file over 128 MiB.
start_large_file_test() {
    skip_under_address_sanitizer "$1"
    start_x
    fresh_config
    mkdir -p "$E2E_TMP/work"
    cd "$E2E_TMP/work"
    limit=$((1 << 30))
}

# start_limited BINARY [ARGUMENT...]: starts the editor under the address-space limit of
# start_large_file_test, in the background, as PID (stopped at the test's end).
start_limited() {
    prlimit --as=$limit "$@" &
    PID=$!
    E2E_PIDS+=($PID)
}

# skip_under_address_sanitizer BINARY: ends the test as skipped (77) for a binary built with
# AddressSanitizer, whose shadow memory no limit on the address space leaves room for.
skip_under_address_sanitizer() {
    if ldd "$1" 2>/dev/null | grep -q libasan; then
        echo "SKIP: a limit on the address space cannot apply under AddressSanitizer"
        exit 77
    fi
}

# Starts Xvfb on a free display, and openbox so that Alt+F4 and window frames are real.
# Xvfb picks the display itself (-displayfd), so tests running side by side never share one.
start_x() {
    local i n=""
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_TMP/display" \
        >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    for i in $(seq 1 400); do
        n=$(head -n1 "$E2E_TMP/display" 2>/dev/null || true)
        [[ -n "$n" ]] && break
        sleep 0.05
    done
    [[ -n "$n" ]] || fail "no X server could be started"
    export DISPLAY=":$n"
    xdpyinfo >/dev/null 2>&1 || fail "the X server on $DISPLAY does not answer"
    # Windows mapped before the window manager runs get no frame and no Alt+F4: wait until
    # openbox has announced itself on the root window (up to 20 s: a loaded machine is slow).
    # One that has not by then, or has ended, is started once more.
    local attempt wm
    for attempt in 1 2; do
        openbox --sm-disable >>"$E2E_TMP/openbox.log" 2>&1 &
        wm=$!
        E2E_PIDS+=($wm)
        for i in $(seq 1 400); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.05
        done
        kill "$wm" 2>/dev/null || true
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
        cat "$E2E_TMP/openbox.log" >&2
        fail "openbox did not start on $DISPLAY"
    }
    sleep 0.2
    unset QT_QPA_PLATFORM
    export QT_QPA_PLATFORM=xcb
}

# A fresh settings folder for each test run.
fresh_config() {
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    export XDG_STATE_HOME="$E2E_TMP/state"
    mkdir -p "$XDG_CONFIG_HOME"
}

# wait_window NAME [SECONDS]: prints the id of the first visible window whose title is NAME.
wait_window() {
    local name=$1 limit=${2:-20} i id
    for i in $(seq 1 $((limit * 10))); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_exit PID [SECONDS]: waits for the editor to end and sets EXIT_CODE. Call it directly,
# never inside $(...): only this shell can collect its child's exit code. Fails when the
# process is still running after SECONDS.
wait_exit() {
    local pid=$1 limit=${2:-20} i state
    for i in $(seq 1 $((limit * 10))); do
        state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
        if [[ -z "$state" || "$state" == Z* ]]; then
            EXIT_CODE=0
            wait "$pid" || EXIT_CODE=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_bytes FILE EXPECTED_FILE: waits until FILE holds exactly the bytes of EXPECTED_FILE.
wait_bytes() {
    local i
    for i in $(seq 1 100); do
        cmp -s "$1" "$2" && return 0
        sleep 0.1
    done
    echo "--- $1:" >&2
    od -c "$1" >&2 || true
    echo "--- expected:" >&2
    od -c "$2" >&2
    return 1
}

# activate WIN: gives the window the focus and waits until the window manager says it has it.
activate() {
    local win=$1 i
    for i in $(seq 1 50); do
        xdotool windowactivate "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null || true
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$win" ]] && { sleep 0.1; return 0; }
        sleep 0.1
    done
    fail "window $win never became active"
}

# close_without_saving PID: Alt+F4 in the editor's window. When the editor has the focus, the
# Alt key goes down in it first and marks the document modified, and the close asks whether to
# save: the answer is No. Returns once the question is answered or the editor has ended.
# A window just activated on a busy machine may not have the keyboard yet and lose the keys:
# with neither a question nor an end after five seconds, Alt+F4 is pressed again.
close_without_saving() {
    local pid=$1 i state box
    keys alt+F4
    for i in $(seq 1 200); do
        box=$(xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null | head -n1 || true)
        if [[ -n "$box" ]]; then
            activate "$box"
            keys alt+n
            return 0
        fi
        state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
        [[ -z "$state" || "$state" == Z* ]] && return 0
        ((i % 50 == 0)) && keys alt+F4
        sleep 0.1
    done
}

# outer_bounds WIN: "left top width height" of the window's outer frame, as X shows it.
outer_bounds() {
    local win=$1 info x y w h ext l r t b
    info=$(xwininfo -id "$win")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    ext=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r l r t b <<<"${ext:-0,0,0,0}"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# wait_bounds WIN "L T W H": waits until the outer frame is there (the window manager frames
# the window a little after it shows); fails with what X shows.
wait_bounds() {
    local win=$1 want=$2 got i
    for i in $(seq 1 50); do
        got=$(outer_bounds "$win")
        [[ "$got" == "$want" ]] && return 0
        sleep 0.1
    done
    fail "window at '$got', expected '$want'"
}

# Sends keys to whatever window has the focus, the way a keyboard does.
keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 30 "$1"; }

screenshot() { import -window root "$1"; }
