#!/usr/bin/env bash
# The README's install commands build the program and what it installs, and nothing of the
# tests or the benchmarks: the preset they configure is configured here, in a folder of its
# own, and its build holds the program and its icons but no test, no test program and no
# benchmark.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source_dir=$(cd "$here/../.." && pwd)

section=$(sed -n '/^## Installing/,/^## Test it/p' "$source_dir/README.md")
presets=$(grep -oE '^    cmake --preset [A-Za-z0-9_-]+' <<<"$section" | awk '{print $3}' | sort -u)
[[ -n "$presets" ]] || fail "the README's install commands configure no preset"
[[ $(wc -l <<<"$presets") == 1 ]] || fail "the install commands use several presets: $presets"
# Each build command builds that preset's build.
while read -r command; do
    [[ "$command" == "cmake --build --preset $presets" ]] ||
        fail "an install command builds something else: $command"
done < <(grep -oE '^    cmake --build.*' <<<"$section" | sed 's/^ *//')

build="$E2E_TMP/build"
cmake -S "$source_dir" --preset "$presets" -B "$build" >"$E2E_TMP/configure.log" 2>&1 ||
    fail "cmake --preset $presets failed: $(cat "$E2E_TMP/configure.log")"
targets=$(ninja -C "$build" -t targets all | sed 's/:.*//')
for wanted in quillet quillet_icons; do
    grep -qxF "$wanted" <<<"$targets" || fail "the install build lacks $wanted"
done
if extra=$(grep -E '(^|/)(test_|bench_|fault_|fuzz_)[^/]*$|quillet_test_support|settings_saver' \
    <<<"$targets"); then
    fail "the install build makes tests or benchmarks: $(head -n5 <<<"$extra")"
fi
tests=$(ctest --test-dir "$build" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
[[ "${tests:-0}" == 0 ]] || fail "the install build registers $tests tests"
echo "PASS"
