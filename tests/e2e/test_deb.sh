#!/usr/bin/env bash
# The Debian package: CPack builds it from this build tree, lintian finds it clean, it depends
# on the Qt 6 libraries the editor needs, it holds the installed files under /usr, and the
# program unpacked from it into a scratch root starts, shows its window and ends with exit
# code 0.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
build=$(dirname "$1")

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
debs=("$E2E_TMP"/pkg/quillet_*.deb)
[[ ${#debs[@]} == 1 && -f "${debs[0]}" ]] || fail "cpack made no quillet .deb"
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == quillet ]] || fail "the package is not named quillet"
# Debian's own checker finds no error and no warning, and the hardening it looks for (PIE,
# RELRO, BIND_NOW, fortified calls) is all there.
lintian -I --fail-on error,warning "$deb" >"$E2E_TMP/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$E2E_TMP/lintian.log" || cat "$E2E_TMP/lintian.log")"
# Calls are fortified only where the optimiser runs: not in the debug build (the sanitizers').
unhardened='hardening-no-'
if grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$build/CMakeCache.txt"; then
    unhardened='hardening-no-(pie|relro|bindnow)'
fi
if grep -E "$unhardened" "$E2E_TMP/lintian.log"; then
    fail "the program is not hardened"
fi
[[ $(dpkg-deb -f "$deb" Homepage) == https://* ]] || fail "the package has no homepage"
depends=$(dpkg-deb -f "$deb" Depends)
# Widgets and PrintSupport come from the libraries the program links; the SVG icon engine
# is a plugin and the spooler's library is loaded at the first job, so both are named by hand.
for lib in libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 libqt6svg6 libcups2; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Every dependency is a package this system knows.
for name in $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<<"$depends"); do
    apt-cache show "$name" >/dev/null 2>&1 || fail "Depends names an unknown package: $name"
done

root="$E2E_TMP/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
for f in usr/bin/quillet usr/share/applications/quillet.desktop \
    usr/share/icons/hicolor/48x48/apps/quillet.png usr/share/icons/hicolor/scalable/apps/quillet.svg \
    usr/share/metainfo/io.github.quillet.quillet.metainfo.xml usr/share/man/man1/quillet.1.gz \
    usr/share/doc/quillet/LICENSE usr/share/doc/quillet/copyright \
    usr/share/doc/quillet/changelog.gz; do
    [[ -s "$root/$f" ]] || fail "the package lacks /$f"
done
# The about text goes with the program's data when the tree has it.
if [[ -f "$here/../../About Quillet.txt" ]]; then
    cmp "$here/../../About Quillet.txt" "$root/usr/share/quillet/About Quillet.txt" ||
        fail "the package lacks /usr/share/quillet/About Quillet.txt"
fi
# The man page was written for the package's prefix, not the build's.
zgrep -qF '/usr/share/quillet/About' "$root/usr/share/man/man1/quillet.1.gz" ||
    fail "the packaged man page does not name /usr/share/quillet"
# Every library the unpacked program needs is found on this system.
if ldd "$root/usr/bin/quillet" | grep -q 'not found'; then
    fail "the packaged program lacks libraries: $(ldd "$root/usr/bin/quillet" | grep 'not found')"
fi

start_x
fresh_config
cd "$E2E_TMP"
"$root/usr/bin/quillet" &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window "Quillet v1.0") || fail "the packaged program shows no window"
activate "$win"
close_without_saving "$pid"
wait_exit "$pid" || fail "the packaged program did not end after Alt+F4"
[[ "$EXIT_CODE" == 0 ]] || fail "exit code $EXIT_CODE, expected 0"
echo "PASS"
