#!/usr/bin/env bash
# The settings folder is quillet's whatever the executable is called: a copy of the binary
# named `editor` writes its first-run settings to quillet/user.reg, and a link named `editor`
# reads the user's settings from there. No other folder appears.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")

start_x
fresh_config
hive="$XDG_CONFIG_HOME/quillet/user.reg"
cd "$E2E_TMP"

# run_as PROGRAM [BOUNDS]: starts PROGRAM, checks the window is at BOUNDS when given, and
# closes it; the settings folder then holds quillet's folder alone.
run_as() {
    local program=$1 bounds=${2:-} pid win folders
    "$program" &
    pid=$!
    E2E_PIDS+=($pid)
    win=$(wait_window "Quillet v1.0") || fail "$program shows no window"
    activate "$win"
    [[ -z "$bounds" ]] || wait_bounds "$win" "$bounds"
    close_without_saving "$pid"
    wait_exit "$pid" || fail "$program did not end after Alt+F4"
    [[ "$EXIT_CODE" == 0 ]] || fail "$program: exit code $EXIT_CODE, expected 0"
    folders=$(ls -A "$XDG_CONFIG_HOME")
    [[ "$folders" == quillet ]] || fail "$program: the settings folder holds '$folders'"
}

# 1. A copy named editor, first run: the defaults go to quillet's hive.
mkdir -p copy link
cp "$quillet" copy/editor
run_as copy/editor
[[ -f "$hive" ]] || fail "the copy wrote no hive at $hive"
grep -q '^"WordWrap"=dword:00000001' "$hive" || fail "the copy's hive lacks the defaults"

# 2. A link named editor reads the user's settings there: the window comes back where the
# hive says.
sed -i -e 's/^"Window_Top"=.*/"Window_Top"=dword:000000c8/' \
    -e 's/^"Window_Left"=.*/"Window_Left"=dword:0000012c/' \
    -e 's/^"Window_Width"=.*/"Window_Width"=dword:00000258/' \
    -e 's/^"Window_Height"=.*/"Window_Height"=dword:000001c2/' "$hive"
ln -s "$quillet" link/editor
run_as link/editor "300 200 600 450"
echo "PASS"
