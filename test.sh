#!/usr/bin/env bash
# Builds Quillet and runs every test, headless: once in the optimised build, then under
# AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes the file readers and writers.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/install-deps" --test
cd "$here"
for preset in default asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset" "$@"
done
# The readers and writers under libFuzzer, a minute each.
"$here/tests/fuzz/run" 60
