#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: every file a desktop expects is there, the desktop
# entry and the AppStream metainfo pass their validators, the man page names the installed
# folders, the installed program starts, shows its window and ends with exit code 0, and its
# about box falls back on the installed about text.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
build=$(dirname "$1")

prefix="$E2E_TMP/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"

share="$prefix/share"
for f in bin/quillet share/applications/quillet.desktop \
    share/icons/hicolor/scalable/apps/quillet.svg \
    share/metainfo/io.github.quillet.quillet.metainfo.xml \
    share/man/man1/quillet.1.gz share/doc/quillet/LICENSE share/doc/quillet/copyright \
    share/doc/quillet/changelog.gz; do
    [[ -s "$prefix/$f" ]] || fail "not installed: $f"
done
[[ -x "$prefix/bin/quillet" ]] || fail "bin/quillet is not executable"
for size in 16 32 48; do
    png="$share/icons/hicolor/${size}x${size}/apps/quillet.png"
    [[ -s "$png" ]] || fail "no ${size}x${size} icon"
    got=$(identify -format '%wx%h' "$png") || fail "the ${size}x${size} icon is no picture"
    [[ "$got" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
    # Drawn, not blank: the picture has more than one colour.
    colours=$(identify -format '%k' "$png")
    ((colours > 2)) || fail "the ${size}x${size} icon has $colours colours"
done
# The about text is installed with the program's data when the tree has it.
if [[ -f "$here/../../About Quillet.txt" ]]; then
    cmp "$here/../../About Quillet.txt" "$share/quillet/About Quillet.txt" ||
        fail "About Quillet.txt is not installed in share/quillet"
fi

desktop="$share/applications/quillet.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects quillet.desktop"
for line in 'Exec=quillet %f' 'MimeType=text/plain;' 'Categories=Utility;TextEditor;' \
    'Icon=quillet' 'Type=Application'; do
    grep -qxF "$line" "$desktop" || fail "quillet.desktop lacks '$line'"
done
appstreamcli validate --no-net --strict "$share/metainfo/io.github.quillet.quillet.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"
# The tree as a whole: the metainfo's launchable names the installed desktop entry.
appstreamcli validate-tree --no-net --strict "$prefix" || fail "appstreamcli rejects the tree"

man=$(MANWIDTH=200 man -l "$share/man/man1/quillet.1.gz" 2>/dev/null | col -b) ||
    fail "the man page does not format"
grep -qF '$XDG_CONFIG_HOME/quillet/user.reg' <<<"$man" || fail "the man page lacks the hive"
grep -qF '~/.config/quillet/user.reg' <<<"$man" || fail "the man page lacks the default hive"
grep -qF 'About Quillet.txt' <<<"$man" || fail "the man page lacks the about file"
grep -qF 'current folder' <<<"$man" || fail "the man page does not say where the about file is read"
grep -qF "$share/quillet/About Quillet.txt" <<<"$man" ||
    fail "the man page does not name the installed about file under this prefix"

# The installed program runs.
start_x
fresh_config
cd "$E2E_TMP"
"$prefix/bin/quillet" &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "Quillet v1.0") || fail "the installed program shows no window"
activate "$win"

# about_text: chooses About and prints the text the box shows (copied from its memo), or
# fails when the box does not open. The box keeps its focus between showings, so the memo
# and OK are clicked, at their places in the box's fixed layout.
about_text() {
    local box
    activate "$win"
    keys alt+q a
    box=$(wait_window About 10) || fail "no about box"
    activate "$box"
    xdotool mousemove --window "$box" 100 150 click 1
    keys ctrl+a ctrl+c
    sleep 0.3
    # xclip -o ends once it has the text; it keeps no selection of its own.
    xclip -o -selection clipboard
    xdotool mousemove --window "$box" 148 264 click 1
    sleep 0.5
    if xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1; then
        fail "OK did not close the about box"
    fi
}

# The about text: the current folder's copy first, else the installed one; the error only
# when neither is there.
about="$share/quillet/About Quillet.txt"
mkdir -p "$share/quillet"
printf 'installed copy' >"$about"
[[ $(about_text) == "installed copy" ]] || fail "the about box does not show the installed copy"
printf 'local copy' >"About Quillet.txt"
[[ $(about_text) == "local copy" ]] || fail "the about box does not show the current folder's copy"
rm "About Quillet.txt" "$about"
activate "$win"
keys alt+q a
box=$(wait_window Quillet 10) || fail "no error box when neither about text is there"
activate "$box"
keys Return
sleep 0.3
xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1 && fail "the about box opened with no text"
activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the installed program did not end after Alt+F4"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS"
