#!/usr/bin/env bash
# The settings through the real binary under X with a fresh settings folder: the first start
# writes the defaults; a hidden toolbar stays hidden, unchecked, over a restart; the window's
# outer frame is where the hive says, and the hive holds where it was at the close; a stored
# size larger than the screen comes up inside it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

start_x
fresh_config
hive="$XDG_CONFIG_HOME/quillet/user.reg"
cd "$E2E_TMP"

# hive_dword NAME: the value of a REG_DWORD in the hive, in decimal.
hive_dword() {
    local hex
    hex=$(grep -a "^\"$1\"=dword:" "$hive" | head -n1 | sed 's/.*dword://')
    [[ -n "$hex" ]] || fail "no $1 in the hive"
    echo $((16#$hex))
}

start_editor() {
    "$quillet" &
    pid=$!
    E2E_PIDS+=($pid)
    win=$(wait_window "Quillet v1.0") || fail "no window titled 'Quillet v1.0'"
    activate "$win"
}

close_editor() {
    close_without_saving "$pid"
    wait_exit "$pid" || fail "the editor did not end after Alt+F4"
    [[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
}

# The settings menu, third item (Font..., BackColor..., then Toolbar).
toggle_toolbar() {
    keys alt+q
    sleep 0.3
    keys Down Down Return
    sleep 0.3
}

# 1. The first start writes the fourteen defaults, in order.
start_editor
[[ -f "$hive" ]] || fail "no hive at $hive"
expected='[HKEY_CURRENT_USER\Software\Quillet]
"Window_Top"=dword:00000083
"Window_Left"=dword:000000ae
"Window_Width"=dword:000001f4
"Window_Height"=dword:00000203
"BackColor"=dword:00808000
"Font"="MS Sans Serif"
"FontSize"=dword:0000000c
"FontColor"=dword:00000000
"ToolBar"=dword:00000001
"StatusBar"=dword:00000001
"IconToggle"=dword:00000001
"DefaultEditor"=dword:00000000
"Snap"=dword:00000001
"WordWrap"=dword:00000001'
got=$(sed -n '/^\[HKEY_CURRENT_USER\\Software\\Quillet\]$/,$p' "$hive")
[[ "$got" == "$expected" ]] || fail "hive after the first start:
$got"
# Its outer frame at Left 174, Top 131, 500 by 515.
wait_bounds "$win" "174 131 500 515"

# 2. Hide the toolbar and close: the hive says so, and holds where the window was.
toggle_toolbar
xdotool windowmove "$win" 260 90
sleep 0.5
bounds=$(outer_bounds "$win")
close_editor
[[ $(hive_dword ToolBar) == 0 ]] || fail "ToolBar not stored as hidden"
stored="$(hive_dword Window_Left) $(hive_dword Window_Top) $(hive_dword Window_Width) $(hive_dword Window_Height)"
[[ "$stored" == "$bounds" ]] || fail "hive holds bounds '$stored', the window was at '$bounds'"

# 3. Stored bounds of our own are where the window comes back.
sed -i -e 's/^"Window_Top"=.*/"Window_Top"=dword:000000c8/' \
    -e 's/^"Window_Left"=.*/"Window_Left"=dword:0000012c/' \
    -e 's/^"Window_Width"=.*/"Window_Width"=dword:00000258/' \
    -e 's/^"Window_Height"=.*/"Window_Height"=dword:000001c2/' "$hive"
start_editor
wait_bounds "$win" "300 200 600 450"
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && screenshot "$QUILLET_SCREENSHOT"
# The toolbar came back hidden with its item unchecked: the toggle decides on the check
# mark, so choosing it now shows the toolbar.
toggle_toolbar
close_editor
[[ $(hive_dword ToolBar) == 1 ]] || fail "the Toolbar item was checked after the restart"
stored="$(hive_dword Window_Left) $(hive_dword Window_Top) $(hive_dword Window_Width) $(hive_dword Window_Height)"
[[ "$stored" == "300 200 600 450" ]] || fail "bounds came back as '$stored'"

# 4. The largest size a hive can hold comes up inside the screen (1280x1024), not growing
# without end.
sed -i -e 's/^"Window_Width"=.*/"Window_Width"=dword:7fffffff/' \
    -e 's/^"Window_Height"=.*/"Window_Height"=dword:7fffffff/' "$hive"
start_editor
sleep 1
read -r l t w h <<<"$(outer_bounds "$win")"
((l >= 0 && t >= 0 && l + w <= 1280 && t + h <= 1024 && w > 0 && h > 0)) ||
    fail "a stored size of 0x7fffffff came up at '$l $t $w $h', not inside the screen"
kill -0 "$pid" || fail "the editor ended with a stored size of 0x7fffffff"
close_editor
echo "PASS"
